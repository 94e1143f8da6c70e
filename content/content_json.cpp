/*
 * Turns content JSON text into checked values and writes documents back as text. A file's text
 * goes through Parse, and the getters that take a key then reach the document through Member,
 * which notes each name asked for under the address of its object. CheckFields comes last and
 * compares the whole tree with those notes, so the parsed root must stay in place, unchanged, from
 * Parse until then. In the other direction, Write walks a document recursively and hands its
 * fractional numbers to AppendNumber.
 */
#include "content/content_json.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace voltrix {

using json = nlohmann::json;

// The status is asked with an error code, so a path that cannot be examined does not throw: its
// status counts as not existing and ends as "cannot be read".
ContentFileRead ReadContentFile(const std::filesystem::path& path) {
  std::error_code problem;
  const std::filesystem::file_status status = std::filesystem::status(path, problem);
  if (std::filesystem::is_directory(status)) return {false, {}, path.string() + ": is a folder, not a file"};
  if (!std::filesystem::exists(status)) return {false, {}, path.string() + ": cannot be read"};
  // Checked before opening: opening a FIFO would wait for a writer for ever.
  if (!std::filesystem::is_regular_file(status)) return {false, {}, path.string() + ": is not a regular file"};
  // Binary mode keeps the bytes as they are on disk, so the byte offset of a parse error counts
  // the same characters as the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, {}, path.string() + ": cannot be read"};
  std::ostringstream text;
  // For an empty file this sets the fail bit of `text`, which is not tested: the result is ok with
  // an empty text, and Parse then refuses it as not valid JSON.
  text << in.rdbuf();
  if (in.bad()) return {false, {}, path.string() + ": cannot be read"};
  return {true, text.str(), {}};
}

// Later problems are dropped because they are often consequences of the first, such as a range
// check on a fallback.
void ContentReader::Fail(const std::string& path, const std::string& problem) {
  if (error.empty()) error = file + ": " + path + ": " + problem;
}

bool ContentReader::Parse(const std::string& text, json& root) {
  // What was asked of another file's objects means nothing here (and their addresses may be
  // reused by this file's).
  asked.clear();
  named.clear();
  described.clear();
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // The line and column of the byte the parser stopped at.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') ++line, column = 1;
      else ++column;
    }
    Fail("(top)", "not valid JSON (line " + std::to_string(line) + ", column " + std::to_string(column) + ")");
    return false;
  }
  if (!root.is_object()) {
    Fail("(top)", "expected an object");
    return false;
  }
  return true;
}

// `v` must already be known to be a whole number. 9223372036854775808 (2 to the 63rd) comes back
// as 9223372036854775807, still far outside an int, so the callers' range checks refuse it instead
// of seeing a negative number.
std::int64_t WideInteger(const nlohmann::json& v) {
  // Positive numbers parse as unsigned; one beyond the signed range is as out of range as any.
  if (v.is_number_unsigned())
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(),
                                                              std::numeric_limits<std::int64_t>::max()));
  return v.get<std::int64_t>();
}

// The returned pointer leads into the caller's document and is good only as long as that document
// is not changed.
const json* ContentReader::Member(const json& o, const std::string& base, const char* key, bool required) {
  if (Failed()) return nullptr;
  if (!o.is_object()) {
    // `base` ends in a dot ("roads[0].") so that keys can be appended; the dot is cut off when the
    // object itself is at fault.
    Fail(base.empty() ? "(top)" : base.substr(0, base.size() - 1), "expected an object");
    return nullptr;
  }
  // Noted before the lookup, so that an optional field counts as known even in an object that
  // lacks it and can be offered as the nearest name for a misspelt one.
  asked[&o].insert(key);
  const auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(base + key, "missing");
    return nullptr;
  }
  return &*it;
}

// A tiny number is not refused here: 1e-50 becomes 0 as a float, and Positive then rejects it.
// 1e39 is finite as a double but not as a float, and fails below.
float ContentReader::NumberOf(const json& v, const std::string& path) {
  if (Failed()) return 0.0f;
  if (!v.is_number()) {
    Fail(path, "expected a number");
    return 0.0f;
  }
  // The game reads floats: a number beyond the float range is as unusable as an infinity.
  const double wide = v.get<double>();
  const float value = static_cast<float>(wide);
  if (!std::isfinite(wide) || !std::isfinite(value)) {
    Fail(path, "must be a finite number");
    return 0.0f;
  }
  return value;
}

float ContentReader::Number(const json& o, const std::string& base, const char* key, float fallback,
                            bool required) {
  const json* v = Member(o, base, key, required);
  if (!v) return fallback;
  const float value = NumberOf(*v, base + key);
  return Failed() ? fallback : value;
}

// The check covers the fallback too, so an optional field needs a fallback above 0 or its absence
// becomes a problem. The negated comparison would also catch a fallback that is not a number.
float ContentReader::Positive(const json& o, const std::string& base, const char* key, float fallback,
                              bool required) {
  const float value = Number(o, base, key, fallback, required);
  if (!Failed() && !(value > 0.0f)) Fail(base + key, "must be above 0");
  return value;
}

float ContentReader::NotNegative(const json& o, const std::string& base, const char* key, float fallback,
                                 bool required) {
  const float value = Number(o, base, key, fallback, required);
  if (!Failed() && value < 0.0f) Fail(base + key, "must not be below 0");
  return value;
}

float ContentReader::Negative(const json& o, const std::string& base, const char* key, const char* why) {
  return Checked(o, base, key, [](float v) { return v < 0.0f; }, why);
}

int ContentReader::Integer(const json& o, const std::string& base, const char* key, int fallback, bool required) {
  return IntegerIn(o, base, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fallback,
                   required);
}

// A number written 3.0 is parsed as fractional and refused, even though its value is whole. The
// fallback is returned as given, without a check against the bounds.
int ContentReader::IntegerIn(const json& o, const std::string& base, const char* key, int least, int most,
                             int fallback, bool required) {
  const json* v = Member(o, base, key, required);
  if (!v) return fallback;
  if (!v->is_number_integer()) {
    Fail(base + key, "expected a whole number");
    return fallback;
  }
  // Compared wide, so a huge number is refused as such instead of wrapping into range.
  const std::int64_t wide = WideInteger(*v);
  // 4294967299 cut down to 32 bits would be 3 and pass for most ranges; compared as 64 bits it is
  // refused.
  const bool fits = wide >= least && wide <= most;
  if (!fits) {
    if (least == std::numeric_limits<int>::min() && most == std::numeric_limits<int>::max())
      Fail(base + key, "is too large for a whole number of the game");
    else if (most == std::numeric_limits<int>::max())
      Fail(base + key, "must be a whole number from " + std::to_string(least) + " up to " + std::to_string(most));
    else
      Fail(base + key, "must be a whole number from " + std::to_string(least) + " to " + std::to_string(most));
    return fallback;
  }
  return static_cast<int>(wide);
}

bool ContentReader::Bool(const json& o, const std::string& base, const char* key) {
  const json* v = Member(o, base, key, true);
  if (!v) return false;
  if (!v->is_boolean()) {
    Fail(base + key, "expected true or false");
    return false;
  }
  return v->get<bool>();
}

// The fallback stands in for an absent field only. A field that is present with another type is
// still a problem, so "true" in quotes does not quietly become the fallback.
bool ContentReader::Bool(const json& o, const std::string& base, const char* key, bool fallback) {
  const json* v = Member(o, base, key, false);
  if (!v) return fallback;
  if (!v->is_boolean()) {
    Fail(base + key, "expected true or false");
    return fallback;
  }
  return v->get<bool>();
}

std::string ContentReader::Text(const json& o, const std::string& base, const char* key,
                                const std::string& fallback, bool required) {
  const json* v = Member(o, base, key, required);
  if (!v) return fallback;
  if (!v->is_string()) {
    Fail(base + key, "expected a text");
    return fallback;
  }
  return v->get<std::string>();
}

std::string ContentReader::Name(const json& o, const std::string& base, const char* key) {
  std::string value = Text(o, base, key);
  if (!Failed() && value.empty()) Fail(base + key, "must not be empty");
  return value;
}

// White is returned on failure merely as a value to carry on with; the recorded problem is what
// counts.
glm::vec4 ContentReader::Colour(const json& value, const std::string& path) {
  if (Failed()) return glm::vec4(1.0f);
  if (!value.is_array() || value.size() != 4) {
    Fail(path, "expected a colour of four numbers (red, green, blue, alpha)");
    return glm::vec4(1.0f);
  }
  glm::vec4 colour;
  for (int i = 0; i < 4; ++i) {
    const json& part = value[static_cast<std::size_t>(i)];
    // Tested as doubles before narrowing, so a value slightly above 1 cannot round down to 1 and
    // slip through.
    if (!part.is_number() || !(part.get<double>() >= 0.0 && part.get<double>() <= 1.0)) {
      Fail(path + "[" + std::to_string(i) + "]", "expected a number from 0 to 1");
      return glm::vec4(1.0f);
    }
    colour[i] = part.get<float>();
  }
  return colour;
}

glm::vec4 ContentReader::Colour(const json& o, const std::string& base, const char* key, glm::vec4 fallback,
                                bool required) {
  const json* v = Member(o, base, key, required);
  return v ? Colour(*v, base + key) : fallback;
}

const json* ContentReader::Array(const json& o, const std::string& base, const char* key, bool required,
                                 bool nonEmpty) {
  const json* v = Member(o, base, key, required);
  if (!v) return nullptr;
  if (!v->is_array()) {
    Fail(base + key, "expected a list");
    return nullptr;
  }
  // An empty list that is not allowed gives null as well, because Fail has just made Failed()
  // true.
  if (nonEmpty && v->empty()) Fail(base + key, "must not be empty");
  return Failed() ? nullptr : v;
}

// Entries may be lists as well as objects, since a curve's points are written as pairs; what an
// entry holds is left to the caller.
const json* ContentReader::List(const json& o, const std::string& base, const char* key, std::size_t least) {
  const json* v = Member(o, base, key);
  if (!v) return nullptr;
  if (!v->is_array() || v->size() < least) {
    Fail(base + key, "expected a list of at least " + std::to_string(least) + " entries");
    return nullptr;
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    if (!(*v)[i].is_object() && !(*v)[i].is_array()) {
      Fail(base + key + "[" + std::to_string(i) + "]", "expected an object");
      return nullptr;
    }
  }
  return v;
}

const json* ContentReader::Object(const json& o, const std::string& base, const char* key, bool required) {
  const json* v = Member(o, base, key, required);
  if (v && !v->is_object()) {
    Fail(base + key, "expected an object");
    return nullptr;
  }
  return v;
}

void ContentReader::CheckFields(const json& root) { CheckFieldsAt(root, ""); }

// Objects are matched by address, so `o` must be the very node the loader read, not a copy. An
// object the loader never asked anything of has no known names, and its first field is refused.
void ContentReader::CheckFieldsAt(const json& o, const std::string& path) {
  if (Failed()) return;
  if (o.is_array()) {
    for (std::size_t i = 0; i < o.size() && !Failed(); ++i) CheckFieldsAt(o[i], path + "[" + std::to_string(i) + "]");
    return;
  }
  if (!o.is_object()) return;
  // Only the keys of such an object are free. The loop still descends into its values, whose own
  // fields are checked as usual.
  const bool free = named.count(&o) > 0;
  const auto fields = asked.find(&o);
  static const std::set<std::string> kNone;
  const std::set<std::string>& known = fields != asked.end() ? fields->second : kNone;
  for (auto it = o.begin(); it != o.end() && !Failed(); ++it) {
    const std::string at = (path.empty() ? "" : path + ".") + it.key();
    if (!free && !known.count(it.key())) {
      const std::string nearest = NearestName(it.key(), known);
      const auto what = described.find(&o);
      Fail(at, (what != described.end() ? "is not a field of " + what->second : std::string("unknown field")) +
                   (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
      return;
    }
    CheckFieldsAt(it.value(), at);
  }
}

// Case is ignored for the comparison, but the name is returned in its own spelling. Candidates
// come in sorted order and only a smaller distance replaces the best, so the first of equals wins.
std::string NearestName(const std::string& name, const std::set<std::string>& known) {
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string a = lower(name);
  std::string best;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  for (const std::string& candidate : known) {
    const std::string b = lower(candidate);
    // Edit distance (insertions, deletions, substitutions), one row at a time.
    std::vector<std::size_t> row(b.size() + 1);
    // Turning an empty text into the first j letters takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        // `row[j]` still holds the previous row's value here. It is saved because the next column
        // needs it as its diagonal once this column is overwritten.
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[b.size()] < bestDistance) {
      bestDistance = row[b.size()];
      best = candidate;
    }
  }
  // Close means fewer edits than half the longer name: a stray letter, a dropped suffix.
  const std::size_t longer = std::max(a.size(), best.size());
  // "size" is two edits from "sides", and 4 < 5, so it is suggested; "rise" is two edits from
  // "rate", and 4 < 4 fails, so nothing is.
  return !best.empty() && bestDistance * 2 < longer ? best : std::string();
}

namespace {

// A very large value such as 1e+20 is already marked as fractional by its "e" and gets no ".0"; a
// plain "9" becomes "9.0".
void AppendNumber(std::string& out, double value) {
  char text[64];
  const float narrow = static_cast<float>(value);
  // A value that is a float exactly (everything the game wrote) takes the float's shortest form,
  // so 7.4f is "7.4" and not its double expansion.
  const auto [end, problem] = static_cast<double>(narrow) == value
                                  ? std::to_chars(text, text + sizeof text, narrow)
                                  : std::to_chars(text, text + sizeof text, value);
  std::string written(text, problem == std::errc{} ? end : text);
  // A fractional number stays one when whole, so a reread keeps it apart from whole numbers.
  if (written.find_first_of(".eE") == std::string::npos) written += ".0";
  out += written;
}

// Appends `v` without a line break after it and without indenting its first line, since the caller
// has already placed the cursor behind a key or an indent. `depth` is the indent of the closing
// bracket; the contents sit one deeper.
void Write(std::string& out, const nlohmann::ordered_json& v, int depth) {
  const auto indent = [&](int d) { out.append(static_cast<std::size_t>(d), ' '); };
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        // The key goes through the library's own dump, which adds the quotes and escapes what
        // needs escaping.
        out += nlohmann::ordered_json(it.key()).dump() + ": ";
        Write(out, it.value(), depth + 1);
      }
      out += "\n";
      indent(depth);
      out += "}";
      return;
    }
    case nlohmann::ordered_json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ",\n";
        indent(depth + 1);
        Write(out, v[i], depth + 1);
      }
      out += "\n";
      indent(depth);
      out += "]";
      return;
    }
    case nlohmann::ordered_json::value_t::number_float: AppendNumber(out, v.get<double>()); return;
    default: out += v.dump(); return;
  }
}

}  // namespace

std::string WriteContentJson(const nlohmann::ordered_json& document) {
  std::string out;
  Write(out, document, 0);
  return out + "\n";
}

// Widening a float to a double is exact, so AppendNumber finds that the value fits a float and
// writes the short form. Being stored as fractional, 9 is written "9.0".
nlohmann::ordered_json ContentNumber(float value) { return static_cast<double>(value); }

}  // namespace voltrix
