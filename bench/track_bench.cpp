// Cost of building a 40-piece road from the shipped catalogue: copying the pieces, supports and
// an accessory, chaining them, combining the road's mesh, laying the floor and the one physics
// step that takes the new colliders in (the build as the road editor runs it, without waits).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "levels/level_content.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"

namespace {

using namespace voltrix;

void BuildFortyPieceRoad(benchmark::State& state) {
  GameContentRead read = LoadGameContent();
  if (!read.content) {
    state.SkipWithError(read.error.c_str());
    return;
  }
  Engine engine;
  Physics::Install(engine);
  Physics::SetAutoSimulation(false);
  PreferenceStore store(std::filesystem::temp_directory_path() / "voltrix-track-bench" / "prefs.db");
  ScopedPrefs lent(store);
  LevelScreen screen = ComposeLevelScreen(*read.content);
  TrackBuilder* builder = screen.builder;
  builder->simpleLoad = true;
  builder->gameObject().SetActive(true);
  HeadlessDriver driver(engine, 60.0f);
  driver.RunFrames(1);

  // A winding road of straights, curves, slopes and walled pieces, with a finish at the end.
  GameObject* roadObject = GameObject::Create("Bench Road", &builder->levelPacks[0]->transform());
  Road* road = roadObject->AddComponent<Road>();
  road->name = "Bench Road";
  const int cycle[] = {0, 3, 0, 2, 4, 5, 15, 18, 15, 17};
  for (int i = 0; i < 40; ++i) road->pieces.push_back(cycle[i % 10]);
  road->accessories.assign(40, -1);
  road->accessories.back() = 0;
  builder->levelPacks[0]->levels.push_back(road);
  builder->selectedPack = 0;
  builder->selectedRoad = static_cast<int>(builder->levelPacks[0]->levels.size()) - 1;

  for (auto _ : state) {
    builder->BuildRoad(SceneManager::Main(), false);
    benchmark::DoNotOptimize(builder->trackParent.Get());
    state.PauseTiming();
    driver.RunFrames(1);  // the previous road goes at the end of the frame
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(builder->loadedPieces.size());
}
BENCHMARK(BuildFortyPieceRoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
