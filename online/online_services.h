#pragma once
// Where the game's web services are for this run of the game: turned off (`--offline`, or a
// server of its own that could not start), starting (the game's own server on loopback, made
// ready on a thread of its own so the first frame is not held up), or ready at a base address
// (`--server URL`, or the game's own server once it listens). Read and changed on the main
// thread only; screens ask it each time they are shown, since the state may change after the
// main scene was built.
#include <string>
#include <string_view>

namespace voltrix {

class OnlineServices {
 public:
  enum class State { Off, Starting, Ready };

  /// The daily challenge, opponent, upload and statistics services, under the base address.
  static constexpr const char* kDailyPath = "/daily";
  static constexpr const char* kOpponentPath = "/opponent";
  static constexpr const char* kUploadPath = "/upload";
  static constexpr const char* kStatsPath = "/stats";

  /// What the player is told where online play would be offered while it is off.
  static constexpr const char* kOffNotice = "Online play is off.";

  static State Current();
  /// Online play is off for good in this run; `reason` says why ("started with --offline").
  static void TurnOff(std::string reason);
  /// The game's own server is on its way; its address follows with Ready or the reason with TurnOff.
  static void SetStarting();
  /// The services answer under `baseUrl` ("http://127.0.0.1:8080", no trailing "/").
  static void SetReady(std::string baseUrl);

  static bool IsOff() { return Current() == State::Off; }
  static bool IsReady() { return Current() == State::Ready; }
  /// Why online play is off (empty unless it is).
  static const std::string& OffReason();
  /// The base address (empty unless ready).
  static const std::string& BaseUrl();
  /// The address of the service at `path` (one of the k*Path); empty unless ready.
  static std::string Address(std::string_view path);
  /// The statistics address of one road, its name as the services know it and escaped for a
  /// query ("/stats?road=Sams%20Jump"); empty unless ready.
  static std::string StatsAddress(std::string_view roadName);

  /// Back to the state of a fresh process (tests).
  static void Reset();
};

/// A base address as given on the command line, checked: "http://" or "https://", a host, no
/// query, fragment, space or control character; a trailing "/" is dropped. Empty with `error`
/// set when it cannot be used.
[[nodiscard]] std::string CheckedServerUrl(std::string_view url, std::string& error);

}  // namespace voltrix
