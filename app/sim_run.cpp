// voltrix-sim run: one road of the game's packs, run without a window as the game runs it:
// the road and vehicle selected as the menus would, the program played through the runner,
// and the run judged by the run tracker to its end. Prints the outcome, the awards and the
// progress as JSON.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>

#include "app/cli.h"
#include "app/sim_command.h"
#include "app/sim_offscreen.h"
#include "platform/core/game_object.h"
#include "platform/core/maths.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/util/log.h"
#include "programs/program_text.h"
#include "runs/headless_run.h"

namespace voltrix::app {

namespace {

struct RunArguments {
  RunOptions options;
  std::string programFile;
  bool json = true;
  std::string framesFolder;
  /// Where the picture camera stands in the car's axes (right, up, ahead along its heading),
  /// and how far ahead of the car it looks.
  std::vector<float> cameraOffset{0.0f, 4.5f, -9.0f};
  float lookAhead = 0.0f;
  std::string pathFile;
  int width = 960;
  int height = 540;
};

// Pictures of the run from a camera behind and above the car, looking at it.
class RunPictures {
 public:
  RunPictures(Offscreen view, std::filesystem::path folder, int width, int height, glm::vec3 offset, float lookAhead)
      : view(std::move(view)), folder(std::move(folder)), width(width), height(height), offset(offset),
        lookAhead(lookAhead) {}

  void Take(const glm::vec3& carPosition, const glm::quat& carRotation) {
    if (!cameraObject) {
      // The level screen's own cameras frame the whole road; only the follower draws.
      for (Camera* other : Camera::AllCameras()) other->SetEnabled(false);
      cameraObject = GameObject::Create("RunPictureCamera");
      cameraObject->AddComponent<Camera>()->fieldOfView = 50.0f;
      GameObject* sun = GameObject::Create("RunPictureSun");
      sun->transform().SetLocalRotation(QuatFromEuler({50, 30, 0}));
      sun->AddComponent<Light>();
    }
    glm::vec3 forward = carRotation * glm::vec3(0, 0, 1);
    forward.y = 0.0f;
    forward = glm::length(forward) > 0.01f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
    const glm::vec3 centre = carPosition + glm::vec3(0, 0.7f, 0);
    const glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), forward);
    if (GameObject* camera = cameraObject.Get()) {
      camera->transform().SetPosition(centre + right * offset.x + glm::vec3(0, offset.y, 0) + forward * offset.z);
      camera->transform().LookAt(centre + forward * lookAhead);
    }
    const Image image = view.renderer->RenderImage(width, height);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", ++count);
    if (ImageStatus written = WritePngFile(image, (folder / name).string()); !written.Ok() && error.empty())
      error = written.error;
  }

  std::string error;

 private:
  Offscreen view;
  std::filesystem::path folder;
  int width, height;
  glm::vec3 offset;
  float lookAhead;
  int count = 0;
  Handle<GameObject> cameraObject;
};

// Every problem with the arguments is one line on stderr and exit code 2.
int BadArguments(const std::string& message) {
  std::fprintf(stderr, "voltrix-sim: %s\n", message.c_str());
  return kBadArguments;
}

int RunOne(RunArguments& args) {
  if (!args.programFile.empty()) {
    if (std::string problem = FileArgumentProblem("--program-file", args.programFile); !problem.empty())
      return BadArguments(problem);
    std::ifstream in(args.programFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return BadArguments("cannot read the program file " + args.programFile);
    args.options.program = text.str();
    // A program file may end with a line break, as editors write it.
    while (!args.options.program.empty() &&
           (args.options.program.back() == '\n' || args.options.program.back() == '\r' ||
            args.options.program.back() == ' '))
      args.options.program.pop_back();
  }
  std::unique_ptr<RunPictures> pictures;
  if (!args.framesFolder.empty()) {
    std::error_code problem;
    std::filesystem::create_directories(args.framesFolder, problem);
    if (problem) return BadArguments("cannot make the frames folder " + args.framesFolder);
    Offscreen view = OpenOffscreen("run --frames", args.width, args.height);
    if (!view.Ok()) return BadArguments(view.error);
    const glm::vec3 offset(args.cameraOffset[0], args.cameraOffset[1], args.cameraOffset[2]);
    pictures = std::make_unique<RunPictures>(std::move(view), args.framesFolder, args.width, args.height, offset,
                                             args.lookAhead);
  }
  // The car's path: one line per picture time, "time x y z qw qx qy qz" (the rotation as a
  // quaternion), numbers in the locale-free general form.
  std::ofstream path;
  if (!args.pathFile.empty()) {
    std::error_code problem;
    if (std::filesystem::is_directory(args.pathFile, problem)) return BadArguments("--path: " + args.pathFile + " is a folder, not a file");
    path.open(args.pathFile, std::ios::binary | std::ios::trunc);
    if (!path) return BadArguments("cannot write the path file " + args.pathFile);
  }
  if (pictures || path.is_open()) {
    args.options.onFrame = [&pictures, &path](const glm::vec3& position, const glm::quat& rotation, float time) {
      if (pictures) pictures->Take(position, rotation);
      if (!path.is_open()) return;
      const float numbers[] = {time, position.x, position.y, position.z, rotation.w, rotation.x, rotation.y, rotation.z};
      std::string line;
      for (float n : numbers) line += (line.empty() ? "" : " ") + FormatProgramNumber(n);
      path << line << '\n';
    };
  }
  // The report speaks for the run: what the store or the run would log (a store it cannot
  // write, a solution not kept) ends in the report's one line instead of scattered warnings.
  Log::SetStderr(false);
  const RunReport report = RunRoad(args.options);
  Log::SetStderr(true);
  if (!report.Ok() && report.brokenContent) {
    std::fprintf(stderr, "voltrix-sim: %s\n", report.error.c_str());
    return kFailed;
  }
  if (!report.Ok()) return BadArguments(report.error);
  if (pictures && !pictures->error.empty()) return BadArguments(pictures->error);
  std::printf("%s\n", RunReportJson(report).c_str());
  if (!report.saved) {
    std::fflush(stdout);
    std::fprintf(stderr, "voltrix-sim: progress not saved: %s\n", report.saveError.c_str());
    return kFailed;
  }
  return kOk;
}

std::function<int()> SetupRun(CLI::App& command) {
  auto args = std::make_shared<RunArguments>();
  RunOptions& o = args->options;
  command.add_option("--pack", o.pack, "pack: object name, shown name or number from 0")->required();
  command.add_option("--road", o.road, "road: name or number in the pack from 0")->required();
  command.add_option("--vehicle", o.vehicle, "vehicle name or number in the catalogue (default: the one chosen in --prefs)");
  CLI::Option* text = command.add_option("--program", o.program, "program text, \"type,amount,time,programType:\" per command");
  CLI::Option* file = command.add_option("--program-file", args->programFile, "file holding the program text");
  text->excludes(file);
  file->excludes(text);
  command.add_option("--time-scale", o.timeScale, "game time scale (fast-forward)")->check(CLI::Range(0.05f, 100.0f));
  command.add_option("--frame-rate", o.frameRate, "frames per second of the loop")->check(CLI::Range(1.0f, 1000.0f));
  command.add_option("--max-seconds", o.maxSeconds, "simulated seconds before the run ends undecided")
      ->check(CLI::Range(0.02f, 3600.0f));
  command.add_option("--prefs", o.prefsFile, "preference store to read and write the progress in");
  command.add_option("--content", o.contentFolder, "content folder (the game's own by default)")
      ->check(CLI::ExistingDirectory);
  command.add_flag("--json", args->json, "print JSON (the only output form)");
  command.add_option("--frames", args->framesFolder, "folder for PNG pictures of the run from a following camera");
  command.add_option("--path", args->pathFile, "file for the car's path: \"time x y z qw qx qy qz\" per picture time");
  command.add_option("--frame-every", o.frameEvery, "seconds of simulated time between pictures")
      ->check(CLI::Range(0.02f, 3600.0f));
  command.add_option("--frames-camera", args->cameraOffset,
                     "where the picture camera stands from the car: right, up, ahead (default 0 4.5 -9)")
      ->expected(3)
      ->delimiter(',');
  command.add_option("--frames-look-ahead", args->lookAhead, "how far ahead of the car the picture camera looks")
      ->check(CLI::Range(-200.0f, 200.0f));
  return [args] {
    if (args->options.program.empty() && args->programFile.empty())
      return BadArguments("one of --program or --program-file is needed");
    return RunOne(*args);
  };
}

const SimCommandRegistration kRun{
    {"run", "runs a program on a road of the packs as the game does and prints the outcome and awards", SetupRun}};

}  // namespace

}  // namespace voltrix::app
