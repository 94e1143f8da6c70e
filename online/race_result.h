#pragma once
// The end of a race, as the game settles it when the player's run first succeeds: the winner by
// total time (writing plus running), the player's best total on the road, the award and the
// tally, stored as one all-or-nothing change. A race gives no road awards and records no road
// best time or command count.
#include <string>
#include <string_view>

#include "platform/prefs/preference_store.h"

namespace voltrix {

/// What a finished race gave.
struct RaceResult {
  /// The player's total was strictly below the opponent's (a tie is lost).
  bool won = false;
  /// The total beat the road's stored best race total (or none was stored): it is stored now
  /// and is the run to upload.
  bool personalBest = false;
  /// Awards the race added to the total: 1 for a win.
  int awardsGained = 0;
  /// Why the result could not be saved (the store's sentence); empty when it was.
  std::string saveError;
};

/// True when `total` beats `theirTime`: strictly smaller, so a tie is lost.
bool RaceWon(float total, float theirTime);

/// Settles a race on the road named `roadName` that the player finished in `total` seconds
/// against the opponent's `theirTime`: the road's "MultiplayTime" when beaten or unset, and
/// for a win "Awards" + 1 and "MultiplayerWins" + 1, else "MultiplayerLosses" + 1, in one change.
[[nodiscard]] RaceResult SettleRace(PreferenceStore& store, std::string_view roadName, float total,
                                    float theirTime);

}  // namespace voltrix
