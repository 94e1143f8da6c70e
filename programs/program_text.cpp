/*
 * Converts programs and solution records to text and back. The readers here are built on
 * SplitText, whose views point into the caller's text; ReadProgram, ReadSolutionRecord and
 * SplitSolutions return copies, while RecordField returns a view that is valid only as long as the
 * record is. A bad text comes back as a TextReadError value, not as an exception.
 */
#include "programs/program_text.h"

#include "platform/util/number_text.h"

namespace voltrix {

namespace {

TextReadError PieceError(int piece, std::string_view text, std::string reason) {
  return TextReadError{piece, std::string(text), std::move(reason)};
}

std::string FieldCountReason(std::size_t count) {
  return "has " + std::to_string(count) + (count == 1 ? " field" : " fields") + ", needs 4";
}

}  // namespace

std::string TextReadError::Describe() const {
  return "piece " + std::to_string(piece) + " \"" + text + "\": " + reason;
}

// Gives at least one piece even for the empty text, which yields one empty piece. Callers rely on
// this: an empty record counts as 1 field, and front() on the result is valid.
std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string FormatProgramNumber(float value) { return FormatGeneral(value); }

std::string WriteProgram(const CarProgramList& program) {
  std::string text;
  for (const CarProgram& command : program) {
    text += std::to_string(command.type);
    text += ',';
    text += FormatProgramNumber(command.amount);
    text += ',';
    text += FormatProgramNumber(command.time);
    text += ',';
    text += std::to_string(command.programType);
    text += ':';
  }
  return text;
}

ProgramRead ReadProgram(std::string_view text) {
  ProgramRead read;
  int pieceNumber = 0;
  for (std::string_view piece : SplitText(text, ':')) {
    // The closing ":" of the last command, a missing one and doubled ones all read alike.
    if (piece.empty()) continue;
    // Counted after the skip, so in "0,1,3,0::5:" the piece "5" is number 2, not 3.
    ++pieceNumber;
    const std::vector<std::string_view> fields = SplitText(piece, ',');
    // Must come before the parsing below, which indexes up to fields[3].
    if (fields.size() < 4) {
      read.error = PieceError(pieceNumber, piece, FieldCountReason(fields.size()));
      return read;
    }
    const std::optional<int> type = ParseInt(fields[0]);
    const std::optional<float> amount = ParseFloat(fields[1]);
    const std::optional<float> time = ParseFloat(fields[2]);
    const std::optional<int> programType = ParseInt(fields[3]);
    // The first bad field from the left names the error, even when several are bad. Once `bad` is
    // null, all four optionals hold values and can be dereferenced.
    const char* bad = !type         ? "field 1 (type) is not an integer"
                      : !amount     ? "field 2 (amount) is not a number"
                      : !time       ? "field 3 (time) is not a number"
                      : !programType ? "field 4 (programType) is not an integer"
                                     : nullptr;
    if (bad) {
      read.error = PieceError(pieceNumber, piece, bad);
      return read;
    }
    read.commands.push_back(CarProgram{*type, *amount, *time, *programType});
  }
  return read;
}

std::string WriteSolutionRecord(std::string_view vehicle, int commands, float time,
                                std::string_view programText) {
  std::string record(vehicle);
  record += ';';
  record += std::to_string(commands);
  record += ';';
  record += FormatFixed2(time);
  record += ';';
  // Goes in as given. A ";" inside it would end field 4 early on reading, because the readers
  // split at every ";"; WriteProgram itself adds only "," and ":" as separators.
  record += programText;
  return record;
}

std::string AutoSaveRecord(std::string_view vehicle, std::string_view programText) {
  std::string record(vehicle);
  // The "-" in field 2 marks the record for IsAutoSaveRecord and also makes ReadSolutionRecord
  // refuse it, as it is not an integer.
  record += ";-;-;";
  record += programText;
  return record;
}

std::optional<std::string_view> RecordField(std::string_view record, int index) {
  const std::vector<std::string_view> fields = SplitText(record, ';');
  // Testing index < 1 first keeps a negative index from turning into a huge unsigned one.
  if (index < 1 || static_cast<std::size_t>(index) > fields.size()) return std::nullopt;
  return fields[static_cast<std::size_t>(index - 1)];
}

// A record with a single field gives an empty optional here, which is unequal to "-", so the
// answer is false.
bool IsAutoSaveRecord(std::string_view record) { return RecordField(record, 2) == "-"; }

SolutionRead ReadSolutionRecord(std::string_view record) {
  SolutionRead read;
  const std::vector<std::string_view> fields = SplitText(record, ';');
  if (fields.size() < 4) {
    read.error = PieceError(1, record, FieldCountReason(fields.size()));
    return read;
  }
  const std::optional<int> commands = ParseInt(fields[1]);
  const std::optional<float> time = ParseFloat(fields[2]);
  // From here on exactly one of `record` and `error` gets set.
  if (!commands) {
    read.error = PieceError(1, record, "field 2 (commands) is not an integer");
  } else if (!time) {
    read.error = PieceError(1, record, "field 3 (time) is not a number");
  } else {
    read.record = SolutionRecord{std::string(fields[0]), *commands, *time, std::string(fields[3])};
  }
  return read;
}

std::vector<std::string> SplitSolutions(std::string_view stored) {
  std::vector<std::string> records;
  const std::vector<std::string_view> pieces = SplitText(stored, '_');
  if (pieces.front().empty()) return records;
  for (std::string_view piece : pieces) records.emplace_back(piece);
  return records;
}

// SplitSolutions gives the same list back only if no record contains "_" and the first one is not
// empty.
std::string JoinSolutions(const std::vector<std::string>& records) {
  std::string joined;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) joined += '_';
    joined += records[i];
  }
  return joined;
}

}  // namespace voltrix
