// Cost of one headless frame of the engine loop with a busy scene: 1,000 active components
// with FixedUpdate and Update, and 1,000 routines waiting on game time.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace {

using namespace voltrix;

struct Busy : Component {
  float value = 0;
  void FixedUpdate() override { value += 1.0f; }
  void Update() override { value *= 0.5f; }
};

Routine LongWait(float seconds) { co_await WaitSeconds(seconds); }

void HeadlessFrame(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 1000; ++i) {
    GameObject* o = GameObject::Create("busy");
    Busy* busy = o->AddComponent<Busy>();
    busy->StartRoutine(LongWait(1e9f));
  }
  // One fixed step per frame: 50 frames per second of 0.02 s steps.
  HeadlessDriver driver(engine, 50.0f);
  driver.RunFrames(2);
  for (auto _ : state) driver.RunFrames(1);
  state.counters["fixedSteps/frame"] =
      benchmark::Counter(static_cast<double>(Time::FixedStepCount()) / Time::FrameCount());
}
BENCHMARK(HeadlessFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
