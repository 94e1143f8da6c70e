#pragma once
// Golden values of the reference runs: for every road of the packs, the number of fixed steps
// its reference solution plays and a hash of the car's state at the last of them. A change to
// the physics, the car or a road that moves any reference run by a bit changes its golden, so
// the tests see it; a deliberate change pins the new values again (`voltrix-sim
// pin-references`). The goldens live beside the packs in their own file, which the game itself
// never reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_loader.h"

namespace voltrix {

/// What one reference run pins.
struct ReferenceGolden {
  std::string pack;  // the pack's object name
  std::string road;  // the road's name
  /// Fixed steps simulated while the program played.
  int steps = 0;
  /// FNV-1a of the bits of the car's position and rotation after its last step, as 16 hex
  /// digits.
  std::string state;

  bool operator==(const ReferenceGolden&) const = default;
};

/// A reference run as played for its golden, with how it ended.
struct ReferencePlay {
  ReferenceGolden golden;
  /// Empty when the run was simulated; otherwise why it could not be.
  std::string error;
  std::string outcome;  // "complete", "failed" or "timeout"
  float time = 0.0f;    // the run's timer, seconds of simulated time
  bool allAwards = false;
};

/// The goldens file beside the packs of a content folder.
std::filesystem::path ReferenceGoldensFile(const std::filesystem::path& contentFolder = ContentFolder());

/// Plays the reference solution of a road of the content's packs as `voltrix-sim run` does
/// (60 frames per second, a scratch store) and takes its golden.
[[nodiscard]] ReferencePlay PlayReference(const PackContent& pack, const RoadContent& road,
                                          const std::filesystem::path& contentFolder = {});

/// Reads a goldens file; on failure `error` names the file and what is wrong with it.
struct ReferenceGoldensRead {
  std::vector<ReferenceGolden> goldens;  // in the file's order
  std::string error;
};
[[nodiscard]] ReferenceGoldensRead ReadReferenceGoldens(const std::filesystem::path& file);

/// The goldens as the file holds them: packs and their roads in the given order.
std::string ReferenceGoldensJson(const std::vector<ReferenceGolden>& goldens);

/// Sets the time goal of one road in the pack file that holds it, touching nothing else of the
/// file; false with `error` set when the file holds no such road.
[[nodiscard]] bool SetRoadGoalTime(const std::filesystem::path& packFile, const std::string& road,
                                   float goalTime, std::string& error);

}  // namespace voltrix
