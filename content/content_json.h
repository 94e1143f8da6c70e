#pragma once
// The one reader and the one writer of the content's JSON files.
//
// Every problem is one line in one form: "<file>: <object path>.<field>: <what is wrong>"
// ("packs/01_pack1.json: roads[2].goalTime: must be above 0"); the top of a file is "(top)". A
// reader keeps the first problem and skips every read after it, so a loader reads straight on
// and looks at Failed() once.
//
// Unknown fields: the reader remembers every field a loader asks an object for (present or
// not), and CheckFields then refuses any other field of any object of the file, naming the
// nearest asked name ("did you mean goalTime?"). So a loader that reads a new field has made it
// known by reading it: there is no second list to keep.
//
// The writer gives one text for one document: keys in the document's order, one value per line
// indented by one space a level, whole numbers as such, fractional numbers in the shortest form
// that reads back to the same float ("7.4", "0.33", "9.0").
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace voltrix {

/// A content file's text, or the line that says why it cannot be read. A folder, a FIFO, a
/// device or anything else that is not a regular file is refused by name before it is opened.
struct ContentFileRead {
  bool ok = false;
  std::string text;
  std::string error;
};
[[nodiscard]] ContentFileRead ReadContentFile(const std::filesystem::path& path);

/// Reads one content file's objects and fields with the checks every loader shares.
class ContentReader {
 public:
  /// The parsed form the loaders read.
  using json = nlohmann::json;

  /// A reader whose problems name `file`.
  explicit ContentReader(std::string file) : file(std::move(file)) {}
  /// The file named in later problems.
  void SetFile(std::string name) { file = std::move(name); }
  /// A problem has been found; every later read gives its fallback.
  bool Failed() const { return !error.empty(); }
  /// The first problem, as one line.
  const std::string& Error() const { return error; }
  /// Records a problem at `path` (object path and field) unless one is already recorded.
  void Fail(const std::string& path, const std::string& problem);

  /// Parses a whole file into `root`; refuses text that is not JSON (with its line and column)
  /// and a top that is not an object. False on failure.
  bool Parse(const std::string& text, json& root);

  /// The field `key` of object `o` at path `base` ("roads[0]."), or null when absent (a
  /// problem when `required`) or when `o` is no object (always a problem).
  const json* Member(const json& o, const std::string& base, const char* key, bool required = true);

  /// A finite number (as a float).
  float Number(const json& o, const std::string& base, const char* key) { return Number(o, base, key, 0.0f); }
  float Number(const json& o, const std::string& base, const char* key, float fallback, bool required = true);
  /// A number above 0.
  float Positive(const json& o, const std::string& base, const char* key) { return Positive(o, base, key, 0.0f); }
  float Positive(const json& o, const std::string& base, const char* key, float fallback, bool required = true);
  /// A number of 0 or more.
  float NotNegative(const json& o, const std::string& base, const char* key) {
    return NotNegative(o, base, key, 0.0f);
  }
  float NotNegative(const json& o, const std::string& base, const char* key, float fallback, bool required = true);
  /// A number below 0; `why` says what the sign is for.
  float Negative(const json& o, const std::string& base, const char* key, const char* why);
  /// A number that `ok` accepts; `rule` says what it must be.
  template <class Check>
  float Checked(const json& o, const std::string& base, const char* key, Check ok, const char* rule) {
    const float value = Number(o, base, key);
    if (!Failed() && !ok(value)) Fail(base + key, rule);
    return value;
  }

  /// A whole number that fits an int.
  int Integer(const json& o, const std::string& base, const char* key) { return Integer(o, base, key, 0); }
  int Integer(const json& o, const std::string& base, const char* key, int fallback, bool required = true);
  /// A whole number from `least` to `most`; the problem names both bounds.
  int IntegerIn(const json& o, const std::string& base, const char* key, int least, int most, int fallback,
                bool required = true);

  /// true or false; the 4-argument form is optional with `fallback`.
  bool Bool(const json& o, const std::string& base, const char* key);
  bool Bool(const json& o, const std::string& base, const char* key, bool fallback);
  /// A text.
  std::string Text(const json& o, const std::string& base, const char* key) { return Text(o, base, key, {}); }
  std::string Text(const json& o, const std::string& base, const char* key, const std::string& fallback,
                   bool required = true);
  /// A text that is not empty.
  std::string Name(const json& o, const std::string& base, const char* key);

  /// N finite numbers.
  template <int N>
  glm::vec<N, float> Vector(const json& o, const std::string& base, const char* key, glm::vec<N, float> fallback,
                            bool required = true) {
    const json* v = Member(o, base, key, required);
    if (!v) return fallback;
    return VectorOf<N>(*v, base + key, fallback);
  }
  /// N finite numbers held by `v` itself, at `path`.
  template <int N>
  glm::vec<N, float> VectorOf(const json& v, const std::string& path, glm::vec<N, float> fallback) {
    if (Failed()) return fallback;
    if (!v.is_array() || v.size() != N) {
      Fail(path, "expected " + std::to_string(N) + " numbers");
      return fallback;
    }
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
      out[i] = NumberOf(v[static_cast<std::size_t>(i)], path + "[" + std::to_string(i) + "]");
      if (Failed()) return fallback;
    }
    return out;
  }
  /// A colour: four numbers from 0 to 1 (red, green, blue, alpha).
  glm::vec4 Colour(const json& value, const std::string& path);
  glm::vec4 Colour(const json& o, const std::string& base, const char* key) {
    return Colour(o, base, key, glm::vec4(1.0f));
  }
  glm::vec4 Colour(const json& o, const std::string& base, const char* key, glm::vec4 fallback, bool required = true);

  /// A list (not empty when `nonEmpty`), or null.
  const json* Array(const json& o, const std::string& base, const char* key, bool required, bool nonEmpty);
  /// A list of at least `least` objects (or lists), or null.
  const json* List(const json& o, const std::string& base, const char* key, std::size_t least);
  /// An object, or null.
  const json* Object(const json& o, const std::string& base, const char* key, bool required = true);
  /// Marks an object whose keys are names chosen by the content (a table of finishes), not fields.
  void NamedEntries(const json& o) { named.insert(&o); }
  /// Names what `o` is in the problem of a field it does not have ("an \"elevator\" mechanism").
  void Describe(const json& o, std::string what) { described[&o] = std::move(what); }

  /// Refuses every field of every object under `root` that the loader did not ask for, with
  /// the nearest asked name. Call once the whole file has been read.
  void CheckFields(const json& root);

  /// A finite number held by `v` itself.
  float NumberOf(const json& v, const std::string& path);

 private:
  void CheckFieldsAt(const json& o, const std::string& path);

  std::string file;
  std::string error;
  // Fields asked of each object, and the objects whose keys are free names.
  std::map<const json*, std::set<std::string>> asked;
  std::set<const json*> named;
  std::map<const json*, std::string> described;
};

/// A whole JSON number as a signed 64-bit value (huge ones stop at its top).
std::int64_t WideInteger(const nlohmann::json& v);

/// The known name nearest to `name` (by edits, ignoring case), or empty when none is close.
std::string NearestName(const std::string& name, const std::set<std::string>& known);

/// The text of a content document (see the top of this file); ends with a line break.
std::string WriteContentJson(const nlohmann::ordered_json& document);

/// A float as the writer puts it into a document: a JSON number that reads back as the same float.
nlohmann::ordered_json ContentNumber(float value);

}  // namespace voltrix
