// voltrix: the game in a window. For now it shows the reference demo scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/cli.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/demo_scene.h"
#include "platform/render/image.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace {

struct GameArguments {
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  int fps = 0;
  long frames = 0;
  std::string screenshot;
  std::string quality = "High";
};

// Runs frames until the window closes (or `frames` have run), pacing them to the target frame
// rate when one is set; vsync paces them otherwise.
void RunLoop(voltrix::Engine& engine, voltrix::Window& window, long frames) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::time_point deadline = last;
  float dt = 1.0f / 60.0f;
  for (long frame = 0; window.PollEvents(); ++frame) {
    engine.Frame(dt);
    window.Swap();
    if (frames > 0 && frame + 1 >= frames) break;
    if (const int fps = voltrix::Time::TargetFrameRate(); fps > 0) {
      const auto period =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      deadline += period;
      // A long stall is not made up for by racing afterwards.
      if (Clock::now() > deadline + period) deadline = Clock::now();
      std::this_thread::sleep_until(deadline);
    }
    const Clock::time_point now = Clock::now();
    // A frame of real time, capped so a stall (a dragged window) does not jump the game.
    dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.25f);
    last = now;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace voltrix;
  using namespace voltrix::app;
  GameArguments args;
  CLI::App cli("Voltrix: program a car, then watch it drive.", "voltrix");
  cli.add_flag("--fullscreen", args.fullscreen, "full screen at the desktop's resolution");
  cli.add_option("--width", args.width, "window width in pixels")->check(CLI::Range(64, 16384));
  cli.add_option("--height", args.height, "window height in pixels")->check(CLI::Range(64, 16384));
  cli.add_option("--fps", args.fps, "target frame rate instead of vsync")
      ->check(CLI::Range(1, 1000));
  cli.add_option("--frames", args.frames, "quit after this many frames")
      ->check(CLI::Range(1L, 1000000000L));
  cli.add_option("--screenshot", args.screenshot, "write the last frame to this PNG file");
  cli.add_option("--quality", args.quality, "render quality: Low, Medium or High")
      ->check(CLI::IsMember({"Low", "Medium", "High"}));
  if (const int code = Parse(cli, argc, argv); code >= 0) return code;

  if (!Window::DisplayAvailable())
    return Fail(cli, "no display to open the window on (DISPLAY is not set)");
  WindowOptions options;
  options.width = args.width;
  options.height = args.height;
  options.fullscreen = args.fullscreen;
  options.vsync = args.fps == 0;
  WindowResult opened = Window::Open(options);
  if (!opened.window) return Fail(cli, opened.error);
  Window& window = *opened.window;
  RendererResult made = Renderer::Create(window);
  if (!made.renderer) return Fail(cli, made.error);
  QualitySettings::Set(*QualitySettings::Preset(args.quality));

  Image last;
  {
    Engine engine;
    // With vsync the display paces the frames; --fps asks for a rate of our own.
    Time::SetTargetFrameRate(args.fps);
    made.renderer->Attach(engine);
    DemoSceneOptions demo;
    demo.orbitCamera = true;
    demo.repeatEffects = true;
    BuildDemoScene(demo);
    RunLoop(engine, window, args.frames);
    if (!args.screenshot.empty()) last = made.renderer->CaptureScreen(1);
  }
  made.renderer.reset();
  if (!args.screenshot.empty()) {
    if (ImageStatus written = WritePngFile(last, args.screenshot); !written.Ok())
      return Fail(cli, written.error);
  }
  return kOk;
}
