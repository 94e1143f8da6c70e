#pragma once
// The one place where the server re-simulates an uploaded run: the road, the vehicle and the
// program, driven by the game's own run core (its runner and judge, without any screen).
#include <string>

#include "server/server_catalogue.h"

namespace voltrix::server {

/// What an upload claims about its run.
struct RunClaim {
  const CatalogueRoad* road = nullptr;
  int vehicle = 0;
  std::string program;
  /// Seconds of simulated time from the first step to the finish.
  float runTime = 0.0f;
};

/// The verdict on a claim.
struct RunVerdict {
  bool accepted = false;
  /// One sentence when refused ("the program does not finish the road: ...").
  std::string reason;
  /// "complete", "failed" or "timeout", and the run time the simulation gave, seconds.
  std::string outcome;
  float simulatedTime = 0.0f;
};

/// While one lives on a thread, the runs that thread simulates share one engine with the run
/// core composed once (remade after `runsPerEngine` runs), instead of composing it for every run.
/// Each run is still a whole run from the start in a new physics world, with the same verdict
/// and time to the bit as in an engine of its own. For threads that only simulate (the
/// verifying workers): the thread's engine and preference store stay lent while it lives.
class KeptRunBench {
 public:
  explicit KeptRunBench(int runsPerEngine = 256);
  ~KeptRunBench();
  KeptRunBench(const KeptRunBench&) = delete;
  KeptRunBench& operator=(const KeptRunBench&) = delete;

 private:
  int outerRuns;
};

/// Simulates the claim on this thread (with an engine of its own, so several threads may
/// verify at once) and accepts it when the run completes the road with a run time within one
/// fixed step of the claimed one. The simulation stops two steps after the claimed time.
[[nodiscard]] RunVerdict VerifyRun(const Catalogue& catalogue, const RunClaim& claim);

/// Simulates the program on the road with no claimed time (up to `maxSeconds`), as the house
/// runs are made: the verdict is accepted when it completes, with its run time.
[[nodiscard]] RunVerdict SimulateRun(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle,
                                     const std::string& program, float maxSeconds);

}  // namespace voltrix::server
