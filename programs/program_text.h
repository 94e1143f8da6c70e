#pragma once
// The text forms of programs and solutions, as stored on the device and exchanged with the
// multiplayer service. Numbers never depend on the process locale.
//
// Program text: per command "type,amount,time,programType:" (every command ends with ":").
// Solution record: "vehicle;commands;time;program" with the time in two decimals.
// A road's solutions: records joined with "_".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/car_program.h"

namespace voltrix {

/// Why a read stopped.
struct TextReadError {
  /// 1-based number of the piece that stopped the read, counting only non-empty pieces.
  int piece = 0;
  /// The piece's text.
  std::string text;
  /// What is wrong with it ("has 2 fields, needs 4", "field 2 (amount) is not a number").
  std::string reason;
  /// One sentence for logs and reports: `piece 2 "2,0.5": has 2 fields, needs 4`.
  std::string Describe() const;
};

/// The program text of `program` (the empty text for an empty program).
std::string WriteProgram(const CarProgramList& program);

/// The general number form used in program text: at most 7 significant digits, "." as the
/// separator, exponent form below 0.0001 and from 10 000 000 ("3", "2.5", "0.33", "1E-05").
std::string FormatProgramNumber(float value);

/// What a program read gives: the commands read, and the error that stopped it, if any.
struct ProgramRead {
  /// Commands read before any error, in text order.
  CarProgramList commands;
  std::optional<TextReadError> error;
};

/// Reads program text: split at ":", skip empty pieces, split each piece at ","; fields are
/// type (integer), amount, time (decimals), programType (integer); further fields are ignored.
/// Stops at the first piece with fewer than four fields or a field that is not a number; the
/// commands before it are kept. No range checks: an unknown type drives nothing.
[[nodiscard]] ProgramRead ReadProgram(std::string_view text);

/// The fields of one solution record, as read.
struct SolutionRecord {
  std::string vehicle;
  int commands = 0;
  /// Run time in seconds, as read back from its two-decimal text.
  float time = 0.0f;
  std::string program;
};

/// A solution record: vehicle name, command count, time in two decimals, program text, joined
/// with ";". Vehicle names must contain neither ";" nor "_".
std::string WriteSolutionRecord(std::string_view vehicle, int commands, float time,
                                std::string_view programText);

/// The auto-save record of a road's last started program: vehicle, ";-;-;", program text. It is
/// never stored as a solution and never read for numbers.
std::string AutoSaveRecord(std::string_view vehicle, std::string_view programText);

/// True for an auto-save record (its command field is "-").
bool IsAutoSaveRecord(std::string_view record);

/// Field `index` (1-based) of a record split at ";", or empty when the record has fewer fields.
std::optional<std::string_view> RecordField(std::string_view record, int index);

/// Reads a solution record: four fields, field 2 an integer and field 3 a decimal; further
/// fields are ignored. The error names the field that stopped it.
struct SolutionRead {
  std::optional<SolutionRecord> record;
  std::optional<TextReadError> error;
};
[[nodiscard]] SolutionRead ReadSolutionRecord(std::string_view record);

/// Splits a road's stored solutions at "_". The empty text, and a text whose first piece is
/// empty (it begins with "_"), hold no records; otherwise every piece is one record.
std::vector<std::string> SplitSolutions(std::string_view stored);

/// Joins records with "_" between them (none before the first or after the last).
std::string JoinSolutions(const std::vector<std::string>& records);

/// Splits `text` at every `separator`, keeping empty pieces ("a::b" gives "a", "", "b").
std::vector<std::string_view> SplitText(std::string_view text, char separator);

}  // namespace voltrix
