/*
 * Turns the text of programs.json into a ProgramContent, or into the sentence of what is wrong
 * with it. LoadProgramContent fetches the text and hands it to ParseProgramContent, which passes
 * one ContentReader through all the field reads. The reader carries the failure, so the fields are
 * read without a check after each one and the outcome is decided once at the end. ContentFolder is
 * separate: it picks the folder at run time.
 */
#include "content/program_content.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "content/content_json.h"

namespace voltrix {

namespace {

using json = nlohmann::json;

// `inner` is the path put before the field names in errors, such as "lamps.brakeLights.". When the
// object can't be had, the default lamp goes back and the caller relies on the reader's state.
LampContent Lamp(ContentReader& r, const json& lamps, const char* key) {
  LampContent lamp;
  const json* value = r.Object(lamps, "lamps.", key);
  if (!value) return lamp;
  const std::string inner = std::string("lamps.") + key + ".";
  lamp.name = r.Text(*value, inner, "name");
  lamp.shader = r.Text(*value, inner, "shader");
  lamp.color = r.Colour(*value, inner, "color");
  lamp.emissionColor = r.Colour(*value, inner, "emissionColor");
  return lamp;
}

}  // namespace

ProgramContentRead ParseProgramContent(const std::string& text, const std::string& file) {
  ContentReader r(file);
  json root;
  // Stops here on text that is not JSON, since `root` would hold nothing to read.
  if (!r.Parse(text, root)) return {std::nullopt, r.Error()};
  ProgramContent content;
  content.fixedStep = r.Positive(root, "", "fixedStep");
  content.maxTime = r.Positive(root, "", "maxTime");
  content.timeIncrement = r.Positive(root, "", "timeIncrement");
  content.turnFlashSpeed = r.Positive(root, "", "turnFlashSpeed");
  content.swapSpeed = r.NotNegative(root, "", "swapSpeed");
  content.noCommandColor = r.Colour(root, "", "noCommandColor");
  content.noCommandIcon = r.Text(root, "", "noCommandIcon");
  if (const json* types = r.Member(root, "", "programTypes")) {
    if (!types->is_array() || types->empty()) {
      r.Fail("programTypes", "expected a list of at least one command type");
    } else {
      // Ends at the first failed entry. A half-read type may still be pushed, but the content is
      // dropped below once the reader has failed.
      for (std::size_t i = 0; i < types->size() && !r.Failed(); ++i) {
        const json& entry = (*types)[i];
        const std::string base = "programTypes[" + std::to_string(i) + "].";
        CommandTypeContent type;
        type.name = r.Text(entry, base, "name");
        type.maxStrength = r.Number(entry, base, "maxStrength");
        type.type = r.Integer(entry, base, "type");
        // Judges the range only of a number that was really read. A 3 in the first entry is
        // refused at "programTypes[0].type".
        if (!r.Failed() && (type.type < 0 || type.type > 2))
          r.Fail(base + "type", "expected 0 (throttle), 1 (steering) or 2 (brake)");
        type.hasStrength = r.Bool(entry, base, "hasStrength");
        type.displayColor = r.Colour(entry, base, "displayColor");
        type.symbol = r.Text(entry, base, "symbol");
        content.programTypes.push_back(std::move(type));
      }
    }
  }
  if (const json* lamps = r.Object(root, "", "lamps")) {
    content.brakeLights = Lamp(r, *lamps, "brakeLights");
    content.rTurnSignal = Lamp(r, *lamps, "rTurnSignal");
    content.lTurnSignal = Lamp(r, *lamps, "lTurnSignal");
  }
  // Has to follow the reads above: it is given the root alone, so the fields that count as known
  // must come from them.
  r.CheckFields(root);
  if (r.Failed()) return {std::nullopt, r.Error()};
  return {std::move(content), {}};
}

ProgramContentRead LoadProgramContent(const std::filesystem::path& file) {
  ContentFileRead read = ReadContentFile(file);
  if (!read.ok) return {std::nullopt, read.error};
  return ParseProgramContent(read.text, file.string());
}

std::filesystem::path ContentFolder() {
  // An installed game keeps its content beside the executable; a build runs from the tree.
  std::error_code problem;
  // The link names the running executable on Linux. Where it can't be read, `problem` is set and
  // the source tree's folder is used.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", problem);
  if (!problem) {
    const std::filesystem::path beside = executable.parent_path() / "content";
    // programs.json is the mark of a real content folder; a "content" folder without it is passed
    // over. With the error code given, a failed lookup counts as no instead of throwing.
    if (std::filesystem::is_regular_file(beside / "programs.json", problem)) return beside;
  }
  return VOLTRIX_CONTENT_DIR;
}

}  // namespace voltrix
