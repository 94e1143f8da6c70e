/*
 * Turns what a designer types into stored program text, and turns such text back into words. The
 * first non-blank character picks the reading: a digit, minus or point means stored text for
 * ReadProgram, and anything else means a command list that is split and parsed here. Both paths
 * fill the same list, so one check, EditorCommandProblem, covers them before WriteProgram produces
 * the result. The first problem found ends the reading with error set and text left empty.
 * CommandListOf applies the same check and hands its input back unchanged when a command fails it.
 */
#include "levels/typed_program.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "programs/program_text.h"

namespace voltrix {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for most negative values, which
// a plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The whole text must be one finite number: "2x" fails because parsing stops before the x, and
// "inf" parses but fails isfinite. out may already be overwritten when this returns false.
bool ReadFloat(std::string_view text, float& out) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && problem == std::errc{} && end == text.data() + text.size() && std::isfinite(out);
}

// The strength percentages the editor offers, and their amounts.
constexpr int kPercents[] = {33, 66, 100};
float AmountOf(const CommandTypeContent& type, int percent) {
  if (percent == 33) return StrengthLow(type.maxStrength);
  if (percent == 66) return StrengthMid(type.maxStrength);
  return type.maxStrength;
}

std::string Ordinal(int n) { return "command " + std::to_string(n); }

// Whether `command` is one the editor makes; the reason it is not, or empty.
std::string EditorCommandProblem(const CarProgram& command, const ProgramContent& programs) {
  if (command.programType < 0 || command.programType >= static_cast<int>(programs.programTypes.size()))
    return "names no command type";
  const CommandTypeContent& type = programs.programTypes[static_cast<std::size_t>(command.programType)];
  // Amounts are compared exactly, which works for typed words because their amount comes from the
  // same AmountOf call.
  bool amountOk = command.amount == type.maxStrength;
  if (type.hasStrength)
    for (int percent : kPercents) amountOk = amountOk || command.amount == AmountOf(type, percent);
  if (command.type != type.type || !amountOk) return "is not one the editor can make with \"" + type.name + "\"";
  // Written as a negation so that a NaN time is refused too.
  if (!(command.time > 0.0f) || command.time > programs.maxTime)
    return "lasts outside 0.." + FormatProgramNumber(programs.maxTime) + " s";
  return {};
}

std::vector<std::string> Words(std::string_view item) {
  std::vector<std::string> words;
  std::istringstream in{std::string(item)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

TypedProgram ReadTypedProgram(std::string_view typed, const ProgramContent& programs) {
  TypedProgram out;
  const auto first = typed.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    out.error = "the program has no command";
    return out;
  }
  CarProgramList commands;
  const char lead = typed[first];
  if (std::isdigit(static_cast<unsigned char>(lead)) || lead == '-' || lead == '.') {
    std::string text(typed.substr(first));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const ProgramRead read = ReadProgram(text);
    if (read.error) {
      out.error = read.error->Describe();
      return out;
    }
    commands = read.commands;
  } else {
    std::vector<std::string_view> items;
    std::size_t begin = 0;
    // i runs one past the last character so that the final item needs no separator: "a,b" gives
    // "a" at i = 1 and "b" at i = 3.
    for (std::size_t i = 0; i <= typed.size(); ++i) {
      if (i == typed.size() || typed[i] == ',' || typed[i] == ';' || typed[i] == '\n') {
        items.push_back(typed.substr(begin, i - begin));
        begin = i + 1;
      }
    }
    for (std::string_view item : items) {
      const std::vector<std::string> words = Words(item);
      if (words.empty()) continue;
      // Blank items are skipped above, so n counts commands: in "Forward 2,,Left 1" the Left item
      // is command 2.
      const int n = static_cast<int>(commands.size()) + 1;
      // The item holds at least one word here, so the search finds a character; npos would make
      // substr throw.
      const std::string quoted = "\"" + std::string(item.substr(item.find_first_not_of(" \t\r"))) + "\"";
      int typeIndex = -1;
      for (std::size_t t = 0; t < programs.programTypes.size(); ++t)
        if (Lower(programs.programTypes[t].name) == Lower(words[0])) typeIndex = static_cast<int>(t);
      if (typeIndex < 0) {
        std::string names;
        for (const CommandTypeContent& t : programs.programTypes) names += (names.empty() ? "" : ", ") + t.name;
        out.error = Ordinal(n) + " " + quoted + ": no command type \"" + words[0] + "\" (" + names + ")";
        return out;
      }
      const CommandTypeContent& type = programs.programTypes[static_cast<std::size_t>(typeIndex)];
      int percent = 100;
      std::size_t at = 1;
      if (at < words.size() && words[at].back() == '%') {
        float read = 0.0f;
        const std::string number = words[at].substr(0, words[at].size() - 1);
        if (!ReadFloat(number, read) ||
            std::none_of(std::begin(kPercents), std::end(kPercents), [&](int p) { return static_cast<float>(p) == read; })) {
          out.error = Ordinal(n) + " " + quoted + ": the strength is 33%, 66% or 100%";
          return out;
        }
        if (!type.hasStrength && read != 100.0f) {
          out.error = Ordinal(n) + " " + quoted + ": \"" + type.name + "\" has no strength to choose";
          return out;
        }
        percent = static_cast<int>(read);
        ++at;
      }
      float seconds = 0.0f;
      std::string time = at < words.size() ? words[at] : std::string();
      if (!time.empty() && (time.back() == 's' || time.back() == 'S')) time.pop_back();
      // Exactly one word must remain after the optional strength. "Left 66% 0.5" has at = 2 and 3
      // words and passes; "Left 2 s" has at = 1 and 3 words and fails. Zero or negative seconds
      // pass here and are refused by the check below.
      if (at + 1 != words.size() || !ReadFloat(time, seconds)) {
        out.error = Ordinal(n) + " " + quoted + ": expected a type, a strength (33%, 66%, 100%) and seconds";
        return out;
      }
      commands.push_back({type.type, AmountOf(type, percent), seconds, typeIndex});
    }
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (std::string problem = EditorCommandProblem(commands[i], programs); !problem.empty()) {
      out.error = Ordinal(static_cast<int>(i) + 1) + " " + problem;
      return out;
    }
  }
  // Reached by input such as ",;", which is not blank but holds no command.
  if (commands.empty()) {
    out.error = "the program has no command";
    return out;
  }
  out.text = WriteProgram(commands);
  out.commands = static_cast<int>(commands.size());
  return out;
}

std::string CommandListOf(std::string_view programText, const ProgramContent& programs) {
  const ProgramRead read = ReadProgram(programText);
  if (read.error) return std::string(programText);
  std::string out;
  for (const CarProgram& c : read.commands) {
    if (!EditorCommandProblem(c, programs).empty()) return std::string(programText);
    const CommandTypeContent& type = programs.programTypes[static_cast<std::size_t>(c.programType)];
    std::string item = type.name;
    // The check above ensures that one percentage matches. The break keeps the item to a single
    // one, the lowest, should two give equal amounts.
    if (type.hasStrength)
      for (int percent : kPercents)
        if (c.amount == AmountOf(type, percent)) {
          item += " " + std::to_string(percent) + "%";
          break;
        }
    item += " " + FormatProgramNumber(c.time) + "s";
    out += (out.empty() ? "" : ", ") + item;
  }
  return out;
}

}  // namespace voltrix
