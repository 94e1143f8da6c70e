#include "programs/program_report.h"

#include <nlohmann/json.hpp>

#include "programs/program_text.h"

namespace voltrix {

namespace {
// Player text may hold any bytes; invalid UTF-8 becomes U+FFFD rather than failing the report.
std::string JsonString(const std::string& value) {
  return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string ProgramReport(std::string_view text) {
  const ProgramRead read = ReadProgram(text);
  std::string out = "{\"commands\": [";
  for (std::size_t i = 0; i < read.commands.size(); ++i) {
    const CarProgram& c = read.commands[i];
    if (i > 0) out += ", ";
    // The general form never yields NaN or infinities here: the reader accepts finite numbers
    // only, and its exponent form ("1E-05") is valid JSON.
    out += "{\"type\":" + std::to_string(c.type) + ",\"amount\":" + FormatProgramNumber(c.amount) +
           ",\"time\":" + FormatProgramNumber(c.time) +
           ",\"programType\":" + std::to_string(c.programType) + "}";
  }
  out += "], \"text\": " + JsonString(WriteProgram(read.commands));
  out += ", \"error\": " + (read.error ? JsonString(read.error->Describe()) : std::string("null"));
  out += "}";
  return out;
}

}  // namespace voltrix
