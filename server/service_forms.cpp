/*
 * Turns a posted form body into named fields, and those fields into typed requests whose values
 * are within the service's limits. The body is split and unescaped first; the two request readers
 * then pick their fields from the resulting map by name. Each reader stops at the first problem,
 * so a result carries either a request or a refusal, never both. Missing fields and unreadable
 * numbers are refused with 400, while names, times and programs that break a rule get 422.
 */
#include "server/service_forms.h"

#include <cmath>

#include "platform/util/number_text.h"
#include "programs/program_text.h"

namespace voltrix::server {

namespace {

// Both letter cases count, so "a" and "A" give 10; -1 tells the caller that the escape is broken.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" is a space and "%XX" a byte; anything else after a "%" is a broken escape.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // The bounds are tested before each read, so a text ending in "%" or "%4" is refused instead
      // of being read past its end.
      const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      // "%2B" gives 2 * 16 + 11 = 43, a plus sign. It goes straight to the output, so it is not
      // turned into a space as a bare "+" is.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Refusal Malformed(std::string reason) { return {400, std::move(reason)}; }
Refusal Unacceptable(std::string reason) { return {422, std::move(reason)}; }

// The decoded code points of valid UTF-8 (shortest forms only, no surrogates), or empty.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  // The lead byte's high bits give the sequence length and its low bits the first part of the code
  // point. The index moves on by whole sequences, which is why the loop header has no step.
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      length = 1, point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, point = lead & 0x07;
    } else {
      // A continuation byte in lead position (0x80 to 0xBF) and any lead from 0xF8 up end here.
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xE9.
      point = (point << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, the smallest code point that needs that many bytes. C0 AF
    // decodes to 0x2F, which is below 0x80 and so refused as an overlong form.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return std::nullopt;
    out += point;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Null means the field is absent; "road=" is present and gives an empty string. The pointer leads
// into the form, so the form must outlive it.
const std::string* Field(const FormFields& form, std::string_view name) {
  const auto found = form.find(name);
  return found == form.end() ? nullptr : &found->second;
}

}  // namespace

// Splitting comes before unescaping, so "%26" and "%3D" inside a value stay data. After a refusal
// the fields may already hold earlier pairs, so look at the refusal first.
FormRead ReadUrlEncodedForm(std::string_view body) {
  FormRead read;
  if (body.empty()) return read;
  for (std::string_view pair : SplitText(body, '&')) {
    // "a=1&&b=2" and a closing "&" carry nothing; tolerated as browsers send them.
    if (pair.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives "a" the value "b=c", and a piece without any "="
    // is a name with an empty value.
    const std::size_t equals = pair.find('=');
    const std::optional<std::string> name = Unescape(pair.substr(0, equals));
    const std::optional<std::string> value =
        Unescape(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!name || !value) return read.refusal = Malformed("the form has a broken %-escape"), read;
    if (name->empty()) return read.refusal = Malformed("the form has a field without a name"), read;
    // Names are compared after unescaping, so "road" and "ro%61d" in one body count as the same
    // field given twice.
    if (!read.fields.emplace(*name, *value).second)
      return read.refusal = Malformed("the form gives the field " + *name + " twice"), read;
  }
  return read;
}

std::optional<std::string> NameProblem(std::string_view name) {
  const std::optional<std::u32string> points = DecodeUtf8(name);
  if (!points) return "userName is not valid UTF-8 text";
  if (points->empty()) return "userName is empty";
  // The limit counts code points, not bytes: 24 two-byte letters take 48 bytes and still pass.
  if (points->size() > static_cast<std::size_t>(kMaxNameCharacters))
    return "userName has more than " + std::to_string(kMaxNameCharacters) + " characters";
  for (const char32_t c : *points) {
    // Covers the control ranges below 0x20 and from 0x7F to 0x9F, plus the Unicode line and
    // paragraph separators.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
      return "userName holds a control character";
    if (c == ';' || c == ':') return "userName may not hold \";\" or \":\"";
  }
  return std::nullopt;
}

OpponentRequestRead ReadOpponentRequest(const FormFields& form) {
  OpponentRequestRead read;
  const std::string* road = Field(form, "road");
  const std::string* type = Field(form, "vehicleType");
  if (!road) return read.refusal = Malformed("the field road is missing"), read;
  if (!type) return read.refusal = Malformed("the field vehicleType is missing"), read;
  const std::optional<int> vehicleType = ParseInt(*type);
  if (!vehicleType) return read.refusal = Malformed("vehicleType is not a whole number"), read;
  OpponentRequest request{*road, *vehicleType, {}};
  // Leaving the field out keeps the name empty, but sending it empty is refused, because the name
  // check does not accept an empty name.
  if (const std::string* name = Field(form, "userName")) {
    if (std::optional<std::string> problem = NameProblem(*name))
      return read.refusal = Unacceptable(*problem), read;
    request.userName = *name;
  }
  read.request = std::move(request);
  return read;
}

UploadRequestRead ReadUploadRequest(const FormFields& form) {
  UploadRequestRead read;
  // All seven fields are checked up front, so the lookups below can be dereferenced without a null
  // test.
  for (const char* name : {"road", "userName", "vehicle", "vehicleType", "totalTime", "runTime", "program"})
    if (!Field(form, name)) return read.refusal = Malformed(std::string("the field ") + name + " is missing"), read;
  UploadRequest request;
  request.road = *Field(form, "road");
  request.userName = *Field(form, "userName");
  if (std::optional<std::string> problem = NameProblem(request.userName))
    return read.refusal = Unacceptable(*problem), read;

  const std::optional<int> vehicle = ParseInt(*Field(form, "vehicle"));
  if (!vehicle) return read.refusal = Malformed("vehicle is not a whole number"), read;
  const std::optional<int> vehicleType = ParseInt(*Field(form, "vehicleType"));
  if (!vehicleType) return read.refusal = Malformed("vehicleType is not a whole number"), read;
  request.vehicle = *vehicle;
  request.vehicleType = *vehicleType;

  // ParseFloat takes finite decimals only: "inf", "nan" and "1e99" are no times.
  const std::optional<float> total = ParseFloat(*Field(form, "totalTime"));
  if (!total) return read.refusal = Malformed("totalTime is not a finite decimal number"), read;
  const std::optional<float> run = ParseFloat(*Field(form, "runTime"));
  if (!run) return read.refusal = Malformed("runTime is not a finite decimal number"), read;
  // The run time must be tested before the total, which is then only compared with it: a total of
  // at least runTime is above 0 as well. Equal times pass.
  if (!(*run > 0.0f) || *run > kMaxRunTime)
    return read.refusal = Unacceptable("runTime must be above 0 and at most 600 seconds"), read;
  if (*total > kMaxTotalTime)
    return read.refusal = Unacceptable("totalTime must be at most 86400 seconds"), read;
  if (*total < *run) return read.refusal = Unacceptable("totalTime is less than runTime"), read;
  request.totalTime = *total;
  request.runTime = *run;

  request.program = *Field(form, "program");
  // The text is read only up to a bound: a 16 KB body holds at most a few thousand pieces.
  const ProgramRead program = ReadProgram(request.program);
  // A read error is reported before the command counts are looked at, and names the piece where
  // reading failed.
  if (program.error)
    return read.refusal = Unacceptable("program does not read: piece " + std::to_string(program.error->piece) +
                                       " " + program.error->reason),
           read;
  if (program.commands.empty()) return read.refusal = Unacceptable("program has no commands"), read;
  // Exactly 64 commands pass; 65 are refused.
  if (program.commands.size() > static_cast<std::size_t>(kMaxCommands))
    return read.refusal = Unacceptable("program has more than " + std::to_string(kMaxCommands) + " commands"), read;
  request.commands = program.commands;
  // The request is set only here, after the last check, so no refusal leaves a partly filled one
  // behind.
  read.request = std::move(request);
  return read;
}

}  // namespace voltrix::server
