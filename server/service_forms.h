#pragma once
// The web services' wire forms: what the game posts and what it reads back. Pure, locale-free
// functions; every refusal is one sentence that names the field and never repeats its value, so
// it can go to the log and to the client as it stands.
//
// Requests are HTTP POSTs of form fields, `application/x-www-form-urlencoded`
// ("road=First%20Drive&vehicleType=3") or `multipart/form-data`.
//
// The replies are the game's own texts (online/online_wire.h): "n;id" for /daily,
// "name;vehicle;totalTime;runTime;program" or the empty text for /opponent; /upload answers "ok".
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "programs/car_program.h"

namespace voltrix::server {

/// The fields of a form, by name.
using FormFields = std::map<std::string, std::string, std::less<>>;

/// A request that was refused: the HTTP status and one line saying why.
struct Refusal {
  int status = 400;
  std::string reason;
};

/// A form read, or why it could not be read.
struct FormRead {
  FormFields fields;
  std::optional<Refusal> refusal;
};

/// Reads an urlencoded body: pairs joined with "&", name and value split at the first "=",
/// "+" for a space and "%XX" escapes. A bad escape, a field given twice or an empty field
/// name makes the body malformed (400). The empty body is the empty form.
[[nodiscard]] FormRead ReadUrlEncodedForm(std::string_view body);

/// Field caps: a race name of 1 to 24 characters, a program of at most 64 commands.
inline constexpr int kMaxNameCharacters = 24;
inline constexpr int kMaxCommands = 64;
/// The longest run time and total time an upload may claim, seconds.
inline constexpr float kMaxRunTime = 600.0f;
inline constexpr float kMaxTotalTime = 86400.0f;

/// Why `name` may not be a race name, or empty when it may: valid UTF-8, 1 to 24 characters,
/// none of them a control character, ";" or ":" (a ";" would break every opponent reply that
/// carries the name).
std::optional<std::string> NameProblem(std::string_view name);

/// The opponent request: "road" and "vehicleType", and our own optional "userName" (the
/// requester, whose own runs are not offered).
struct OpponentRequest {
  std::string road;
  int vehicleType = 0;
  std::string userName;
};
struct OpponentRequestRead {
  std::optional<OpponentRequest> request;
  std::optional<Refusal> refusal;
};
[[nodiscard]] OpponentRequestRead ReadOpponentRequest(const FormFields& form);

/// The upload as posted: every field present, numbers read, the name and the program text
/// within their caps. Whether the road, vehicle and program are the game's is the verifier's.
struct UploadRequest {
  std::string road;
  std::string userName;
  int vehicle = 0;
  int vehicleType = 0;
  float totalTime = 0.0f;
  float runTime = 0.0f;
  /// The program text as posted, and its commands.
  std::string program;
  CarProgramList commands;
};
struct UploadRequestRead {
  std::optional<UploadRequest> request;
  std::optional<Refusal> refusal;
};
[[nodiscard]] UploadRequestRead ReadUploadRequest(const FormFields& form);

}  // namespace voltrix::server
