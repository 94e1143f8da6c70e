// Frame time of the demo scene grown to 300 mesh renderers and 50,000 triangles, drawn at
// 1280 × 720 into a hidden window (Xvfb and Mesa's llvmpipe on the build machine). Each frame
// is an engine frame (particles, skid fading) plus drawing, finished on the GPU before the
// clock stops. Goal: a median of at most 16.7 ms at the High preset.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/demo_scene.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace voltrix {
namespace {

struct Context {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::string error;
};

Context& Shared() {
  static Context context = [] {
    Context c;
    if (!Window::DisplayAvailable()) {
      c.error = "no display: run under Xvfb (DISPLAY)";
      return c;
    }
    WindowOptions options;
    options.hidden = true;
    options.width = 1280;
    options.height = 720;
    WindowResult opened = Window::Open(options);
    if (!opened.window) {
      c.error = opened.error;
      return c;
    }
    c.window = std::move(opened.window);
    RendererResult made = Renderer::Create(*c.window);
    if (!made.renderer) {
      c.error = made.error;
      return c;
    }
    c.renderer = std::move(made.renderer);
    return c;
  }();
  return context;
}

// `preset` >= 0 adds that preset's post-processing; `postOnly` keeps `quality` for the rest.
void RunDemoFrames(benchmark::State& state, const RenderQuality& quality, int preset = -1, bool postOnly = false) {
  Context& c = Shared();
  if (!c.renderer) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  QualitySettings::Set(quality);
  state.SetLabel(quality.name);
  {
    Engine engine;
    // A preset comes with its post-processing.
    if (preset >= 0) QualitySettings::ApplyPreset(preset);
    if (postOnly) QualitySettings::Set(quality);
    DemoSceneOptions options;
    options.renderers = getenv("R") ? atoi(getenv("R")) : 300;
    options.triangles = getenv("T") ? atoi(getenv("T")) : 50000;
    options.repeatEffects = true;  // sparks and dust keep coming
    const DemoScene scene = BuildDemoScene(options);
    // Pulled back and up so every added renderer is in view.
    scene.camera->transform().SetPosition({0, 32, -30});
    scene.camera->transform().LookAt({0, 0, 18});
    c.renderer->Attach(engine);
    HeadlessDriver warmUp(engine, 60.0f);
    warmUp.RunFrames(10);
    glFinish();
    std::vector<double> frameMs;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      engine.Frame(1.0f / 60.0f);
      glFinish();
      frameMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["medianMs"] = frameMs[frameMs.size() / 2];
    state.counters["p90Ms"] = frameMs[frameMs.size() * 9 / 10];
    const RenderStats& stats = c.renderer->LastStats();
    state.counters["sceneRenderers"] = scene.renderers;
    state.counters["sceneTriangles"] = static_cast<double>(scene.triangles);
    state.counters["drawnRenderers"] = stats.renderers;
    state.counters["drawnTriangles"] = static_cast<double>(stats.triangles);
    state.counters["drawCalls"] = stats.drawCalls;
    engine.SetDrawHook(nullptr);
  }
}

// The three presets: 0 Low, 1 Medium, 2 High.
void DemoFrame(benchmark::State& state) {
  RunDemoFrames(state, QualitySettings::Presets()[static_cast<std::size_t>(state.range(0))],
                static_cast<int>(state.range(0)));
}

// Where the time goes: MSAA samples, shadows on or off, shadow map size, and the
// post-processing of a preset (-1: none).
void DemoFrameParts(benchmark::State& state) {
  RenderQuality q;
  q.msaaSamples = static_cast<int>(state.range(0));
  q.shadows = state.range(1) != 0;
  q.shadowMapSize = static_cast<int>(state.range(2));
  const int post = state.range(3) >= 0 ? static_cast<int>(state.range(3)) : -1;
  q.name = "msaa " + std::to_string(q.msaaSamples) + (q.shadows ? ", shadows " : ", no shadows ") +
           std::to_string(q.shadowMapSize) +
           (post >= 0 ? ", post " + QualitySettings::PostProfiles()[static_cast<std::size_t>(post)].name : "");
  RunDemoFrames(state, q, post, post >= 0);
}

// The floor: clearing, resolving and finishing an empty 1280 × 720 frame.
void EmptyFrame(benchmark::State& state) {
  Context& c = Shared();
  if (!c.renderer) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  QualitySettings::Set(QualitySettings::Presets()[static_cast<std::size_t>(state.range(0))]);
  Engine engine;
  c.renderer->Attach(engine);
  for (auto _ : state) {
    engine.Frame(1.0f / 60.0f);
    glFinish();
  }
  engine.SetDrawHook(nullptr);
}

BENCHMARK(EmptyFrame)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

BENCHMARK(DemoFrameParts)
    ->Args({0, 0, 1024, -1})
    ->Args({2, 0, 1024, -1})
    ->Args({4, 0, 1024, -1})
    ->Args({0, 1, 1024, -1})
    ->Args({0, 1, 2048, -1})
    ->Args({0, 0, 1024, 1})
    ->Args({0, 0, 1024, 2})
    ->Args({2, 0, 1024, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

BENCHMARK(DemoFrame)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(120)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace voltrix

BENCHMARK_MAIN();
