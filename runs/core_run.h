#pragma once
// A whole run with the run core alone, for the server's checks of uploaded runs and for tools:
// the road and vehicle of the game's content, a program in; the verdict, the time and, if asked,
// the car after every simulation step out. Nothing is shown and nothing is kept.
#include <vector>

#include "content/content_loader.h"
#include "programs/car_program.h"
#include "runs/program_runner.h"
#include "runs/run_judge.h"

namespace voltrix {

/// What to run.
struct CoreRunInput {
  /// Pack and road numbers (from 0) and the vehicle's number in the catalogue; a road that
  /// imposes a vehicle drives that one whatever is asked.
  int pack = 0;
  int road = 0;
  int vehicle = 0;
  CarProgramList program;
  /// Run time after which an undecided run is given up, seconds of simulated time.
  float maxSeconds = 120.0f;
  /// Frames per second of the loop around the run; it does not change the run.
  float frameRate = 60.0f;
  /// Keep the car after every step in `trace`.
  bool recordTrace = false;
};

/// What the run came to.
struct CoreRunResult {
  /// False when the input names no road or vehicle of the content (nothing was run).
  bool ran = false;
  RunVerdict verdict;
  /// The run was still undecided at `maxSeconds` (its verdict says Running).
  bool timedOut = false;
  /// The vehicle that drove.
  int vehicle = 0;
  std::vector<StepRecord> trace;
};

/// Runs `input` on `content` in an engine of its own on the calling thread, which must have no
/// engine yet, with a store of its own that is thrown away afterwards.
[[nodiscard]] CoreRunResult RunWithCore(const GameContent& content, const CoreRunInput& input);

}  // namespace voltrix
