// voltrix-sim render-demo OUT.png: the reference demo scene drawn to a picture.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "app/sim_offscreen.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/render/demo_scene.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"

namespace voltrix::app {

namespace {

// Draws the demo scene to a PNG without loading game content. The parsed options reach
// RunRenderDemo through a shared RenderDemoArguments. It opens the offscreen renderer, builds the
// scene under a short-lived Engine, steps it a fixed number of frames and takes the picture. Only
// then are the engine and the renderer let go and the file written.
struct RenderDemoArguments {
  std::string out;
  int width = 1280;
  int height = 720;
  std::string quality = "High";
};

int RunRenderDemo(const CLI::App& command, const RenderDemoArguments& args) {
  Offscreen view = OpenOffscreen("render-demo", args.width, args.height, args.quality);
  if (!view.Ok()) return Fail(command, view.error);

  // Declared outside the block because the picture must outlive the engine, which ends at the
  // closing brace, ahead of the renderer's reset.
  Image image;
  {
    Engine engine;
    // The preset is set before the scene is built and before a frame runs, so both happen under
    // the chosen quality.
    QualitySettings::ApplyPreset(QualitySettings::PresetIndex(args.quality));
    BuildDemoScene();
    // A fifth of a second in: the sparks and the dust are in flight.
    HeadlessDriver(engine, 60.0f).RunFrames(12);
    image = view.renderer->RenderImage(args.width, args.height);
  }
  view.renderer.reset();
  if (ImageStatus written = WritePngFile(image, args.out); !written.Ok())
    return Fail(command, written.error);
  std::printf("wrote %s (%d x %d)\n", args.out.c_str(), image.width, image.height);
  return kOk;
}

std::function<int()> SetupRenderDemo(CLI::App& command) {
  auto args = std::make_shared<RenderDemoArguments>();
  command.add_option("OUT", args->out, "PNG file to write")->required();
  command.add_option("--width", args->width, "picture width in pixels")
      ->check(CLI::Range(16, 8192));
  command.add_option("--height", args->height, "picture height in pixels")
      ->check(CLI::Range(16, 8192));
  command.add_option("--quality", args->quality, "render quality: Low, Medium or High")
      ->check(CLI::IsMember({"Low", "Medium", "High"}));
  return [&command, args] { return RunRenderDemo(command, *args); };
}

const SimCommandRegistration kRenderDemo{
    {"render-demo", "draws the reference demo scene to a PNG picture", SetupRenderDemo}};

}  // namespace

}  // namespace voltrix::app
