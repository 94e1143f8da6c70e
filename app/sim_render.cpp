// voltrix-sim render --pack P --road R OUT.png: a road built as the level screen builds a newly
// chosen road, revealed and framed by the framing camera, drawn to a picture.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "app/sim_offscreen.h"
#include "content/content_loader.h"
#include "levels/level_report.h"
#include "mechanics/mechanism_parts.h"
#include "platform/render/renderer.h"

namespace voltrix::app {

namespace {

// Draws one road of the content to a PNG from the command line. SetupRender binds the options to a
// shared RenderArguments and returns the action that uses them once parsing is done. That action,
// RunRender, goes through content, offscreen renderer, picture and file in this order. The first
// step that fails ends the command through Fail with that step's own error.
struct RenderArguments {
  std::string out;
  int pack = 0;
  int road = 0;
  int width = 1280;
  int height = 720;
  std::string quality = "High";
  std::string content;
};

int RunRender(const CLI::App& command, const RenderArguments& args) {
  // An empty folder name stands for "--content not given" and selects the default content.
  const GameContentRead read = args.content.empty() ? LoadGameContent() : LoadGameContent(args.content);
  if (!read.content) return Fail(command, read.error);
  Offscreen view = OpenOffscreen("render", args.width, args.height, args.quality);
  if (!view.Ok()) return Fail(command, view.error);

  // The road's moving parts are shown as the level screen shows them.
  RegisterMechanismParts();
  RoadPicture picture = RenderRoad(*read.content, args.pack, args.road, *view.renderer, args.width, args.height);
  // The picture is held in memory by now, so the renderer can go before the file is written.
  view.renderer.reset();
  if (!picture.error.empty()) return Fail(command, picture.error);
  if (ImageStatus written = WritePngFile(picture.image, args.out); !written.Ok())
    return Fail(command, written.error);
  std::printf("wrote %s (%d x %d)\n", args.out.c_str(), picture.image.width, picture.image.height);
  return kOk;
}

std::function<int()> SetupRender(CLI::App& command) {
  // Parsing writes into this object after SetupRender has returned, and the action reads it later
  // still, hence the shared ownership.
  auto args = std::make_shared<RenderArguments>();
  command.add_option("OUT", args->out, "PNG file to write")->required();
  command.add_option("--pack", args->pack, "pack index (from 0)")->required();
  command.add_option("--road", args->road, "road index in the pack (from 0)")->required();
  command.add_option("--width", args->width, "picture width in pixels")->check(CLI::Range(16, 8192));
  command.add_option("--height", args->height, "picture height in pixels")->check(CLI::Range(16, 8192));
  command.add_option("--quality", args->quality, "render quality: Low, Medium or High")
      ->check(CLI::IsMember({"Low", "Medium", "High"}));
  command.add_option("--content", args->content, "content folder (the shipped content by default)")
      ->check(CLI::ExistingDirectory);
  // The command is captured by reference and must outlive the action; the arguments are kept alive
  // by the copied pointer.
  return [&command, args] { return RunRender(command, *args); };
}

const SimCommandRegistration kRender{
    {"render", "draws a road as the level screen shows it to a PNG picture", SetupRender}};

}  // namespace

}  // namespace voltrix::app
