/*
 * Settles a finished race in the preference store: the road's best total and the win or loss tally
 * are written between BeginChange and Commit, and a failed save is reported in the result.
 */
#include "online/race_result.h"

namespace voltrix {

namespace {
constexpr std::string_view kMultiplayTime = "MultiplayTime";
}  // namespace

bool RaceWon(float total, float theirTime) { return theirTime > total; }

RaceResult SettleRace(PreferenceStore& store, std::string_view roadName, float total, float theirTime) {
  RaceResult result;
  result.won = RaceWon(total, theirTime);
  const std::string bestKey = std::string(roadName) + std::string(kMultiplayTime);
  PreferenceChange change = store.BeginChange();
  // A stored best no race can have given (NaN, zero or below) counts as none.
  const float best = store.GetRecordFloat(bestKey);
  bool written = true;
  // Zero stands for no stored best, and an equal total does not replace one.
  if (best == 0.0f || total < best) {
    result.personalBest = true;
    written = store.SetFloat(bestKey, total) && written;
  }
  if (result.won) {
    result.awardsGained = 1;
    // The store call stands left of `&&`, so it runs even after an earlier write failed.
    written = store.SetInt("Awards", CappedAdd(store.GetInt("Awards"), 1)) && written;
    written = store.SetInt("MultiplayerWins", CappedAdd(store.GetInt("MultiplayerWins"), 1)) && written;
  } else {
    written = store.SetInt("MultiplayerLosses", CappedAdd(store.GetInt("MultiplayerLosses"), 1)) && written;
  }
  const StoreResult saved = change.Commit();
  if (!saved) {
    result.saveError = saved.error.empty() ? store.SaveProblem() : saved.error;
  } else if (!written) {
    // Reached when the commit succeeded although a single write reported failure.
    result.saveError = store.SaveProblem();
  }
  return result;
}

}  // namespace voltrix
