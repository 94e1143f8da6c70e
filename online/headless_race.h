#pragma once
// A race without a window, as the game plays one: the opponent asked of the opponent service for
// the road and vehicle class, the opponent's recorded program replayed by a second car in a race
// scene of its own beside the player's run, the player's total (writing plus running) against the
// opponent's, the best race total kept and uploaded, the award and the tally. Used by
// `voltrix-sim race` and by the tests that race against a real server.
#include <string>

#include "online/online_wire.h"

namespace voltrix {

/// What to race.
struct RaceOptions {
  /// Pack, road and vehicle, as `voltrix-sim run` names them.
  std::string pack;
  std::string road;
  std::string vehicle;
  /// The player's program text.
  std::string program;
  /// Seconds the player spent writing the program before PLAY: the start of the race clock.
  float writeSeconds = 0.0f;
  /// The services' address ("http://127.0.0.1:8080"); /opponent and /upload are under it.
  std::string serverUrl;
  /// The player's store; empty for a scratch store removed afterwards.
  std::string prefsFile;
  /// The race name; empty for the stored "UserName", or a new "Player" name.
  std::string name;
  /// Content folder; empty for the game's own.
  std::string contentFolder;
  /// Run time after which an undecided run ends as a timeout, seconds of simulated time.
  float maxSeconds = 120.0f;
  /// Seconds to wait for each service before giving up.
  double timeoutSeconds = 10.0;
};

/// How a race went.
struct RaceReport {
  /// Bad options: one sentence, nothing raced.
  std::string error;
  /// The race could not start: the message the player would see ("Error Finding Player: ...").
  std::string raceError;
  /// The opponent raced (the built-in "Free Win" one when the service has no run).
  OpponentRun opponent;
  bool freeWin = false;
  /// The road and vehicle as the run took them.
  std::string pack;
  std::string roadName;
  int vehicle = 0;
  int vehicleType = 0;
  std::string userName;
  /// The player's run: "complete", "failed" or "timeout"; its run time and the total.
  std::string outcome;
  float runTime = 0.0f;
  float total = 0.0f;
  /// The player's total was strictly below the opponent's.
  bool won = false;
  /// The total was the player's best on the road, and the upload of it was accepted.
  bool personalBest = false;
  bool uploaded = false;
  /// Why the upload was not accepted (the service's line or the network's), empty otherwise.
  std::string uploadError;
  int awardsGained = 0;
  /// The store after the race.
  int awards = 0;
  int wins = 0;
  int losses = 0;
  /// What the opponent's replay did beside the run: whether its car appeared, and the seconds
  /// it had simulated when the run ended.
  bool opponentSpawned = false;
  float opponentReplayed = 0.0f;
  /// The race's result reached the store.
  bool saved = true;
  std::string saveError;

  bool Ok() const { return error.empty() && raceError.empty(); }
};

/// Races. Bad options set `error`; a race that cannot start sets `raceError`.
[[nodiscard]] RaceReport RunRace(const RaceOptions& options);

/// The report as one JSON object.
std::string RaceReportJson(const RaceReport& report);

}  // namespace voltrix
