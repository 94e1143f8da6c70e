#pragma once
// The offline daily challenge without a window, played as its screen plays it: the day's road
// drawn from the date, "Ready" 3 2 1, the clock running while the player writes for a number of
// seconds before pressing play (or forcing the start with an empty program when it runs out
// first), the run judged by the tracker, and the award rules against the store. Used by
// `voltrix-sim challenge` and its tests.
#include <string>

namespace voltrix {

struct ChallengeOptions {
  /// The local calendar date, "YYYY-MM-DD".
  std::string date;
  /// The program written, "type,amount,time,programType:" per command; may be empty.
  std::string program;
  /// The vehicle: its name (any case) or catalogue number; empty for the day's road's own
  /// reference vehicle. A road that imposes a vehicle uses that one.
  std::string vehicle;
  /// Real seconds of writing between the start of the clock and play (0 or more).
  float writeSeconds = 10.0f;
  /// Preference store read and written; empty for a scratch store removed afterwards.
  std::string prefsFile;
  /// Play again the same day, through the try-again button and its rewarded advert.
  bool retry = false;
  /// Content folder; empty for the game's own.
  std::string contentFolder;
};

struct ChallengeReport {
  /// Empty when played; otherwise one sentence naming what is wrong.
  std::string error;
  /// The challenge's identifier ("5:3") and the seed of its day.
  std::string challenge;
  int seed = 0;
  std::string pack;
  std::string packName;
  int road = 0;
  std::string roadName;
  std::string vehicleName;
  /// "complete" or "DNF".
  std::string outcome;
  /// As the result screen shows them: "54.20s" or "DNF", "7" or "DNF".
  std::string time;
  std::string commands;
  /// The challenge's whole clock, seconds (the base time and the road's extension).
  int clockSeconds = 0;
  /// The clock ran out before play: the empty program was started.
  bool forcedStart = false;
  int awardsGained = 0;
  int awards = 0;

  bool Ok() const { return error.empty(); }
};

/// Plays the day's challenge.
[[nodiscard]] ChallengeReport PlayDailyChallenge(const ChallengeOptions& options);

/// The report as one JSON object.
std::string ChallengeReportJson(const ChallengeReport& report);

}  // namespace voltrix
