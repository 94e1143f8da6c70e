// voltrix-sim drive: one vehicle of the catalogue drives one program on the flat proving
// ground, through the game's own runner; prints the outcome as JSON, optionally writes the
// per-step trace and a picture of the car at the end.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "app/sim_offscreen.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "runs/proving_ground.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::app {

namespace {

// The defaults hold for each option left out; view, width and height matter only when picture
// names a file.
struct DriveArguments {
  std::string vehicle;
  std::string program;
  float seconds = 10.0f;
  float frameRate = 60.0f;
  float timeScale = 1.0f;
  std::string trace;
  std::string picture;
  std::string view = "chase";
  int width = 1280;
  int height = 720;
};

// Places a camera and a sun around the car: behind and above it ("chase"), or in front of its
// right side at a three-quarter angle ("showcase").
void FrameCar(GameObject& car, const std::string& view) {
  const Transform& t = car.transform();
  // The nose direction is flattened to the ground, so a car pitched or rolled at the end does not
  // tilt the view. right is forward turned a quarter: forward (0, 0, 1) gives (1, 0, 0).
  const glm::vec3 forward = glm::normalize(glm::vec3(t.Forward().x, 0.0f, t.Forward().z));
  const glm::vec3 right(forward.z, 0.0f, -forward.x);
  const glm::vec3 centre = t.Position() + glm::vec3(0.0f, 0.7f, 0.0f);
  GameObject* cameraObject = GameObject::Create("DriveCamera");
  cameraObject->tag = "MainCamera";
  if (view == "showcase") {
    // 5.2 ahead and 4.2 to the right puts the camera about 39 degrees off the nose, 1.9 above the
    // point it looks at.
    cameraObject->transform().SetPosition(centre + forward * 5.2f + right * 4.2f + glm::vec3(0, 1.9f, 0));
  } else {
    cameraObject->transform().SetPosition(centre - forward * 8.5f + glm::vec3(0, 4.0f, 0));
  }
  cameraObject->transform().LookAt(centre);
  Camera* camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = view == "showcase" ? 40.0f : 50.0f;
  GameObject* sun = GameObject::Create("DriveSun");
  sun->transform().SetLocalRotation(QuatFromEuler({50, 30, 0}));
  sun->AddComponent<Light>();
}

int RunDrive(const CLI::App& command, const DriveArguments& args) {
  DriveOptions options;
  options.vehicle = args.vehicle;
  options.program = args.program;
  options.seconds = args.seconds;
  options.frameRate = args.frameRate;
  options.timeScale = args.timeScale;

  // Both are declared outside the if because atEnd keeps references to them and has to find them
  // alive during the drive below.
  Offscreen view;
  Image image;
  if (!args.picture.empty()) {
    // Opened before the drive, so a missing display fails at once and not after the whole
    // simulation.
    view = OpenOffscreen("drive --picture", args.width, args.height);
    if (!view.Ok()) return Fail(command, view.error);
    options.atEnd = [&](GameObject& car, VehicleController2&) {
      FrameCar(car, args.view);
      image = view.renderer->RenderImage(args.width, args.height);
    };
  }

  const DriveReport report = RunProvingGround(options);
  // Drawing is over once the drive returns; the window follows at the end of the function, after
  // its renderer. Without a picture this does nothing.
  view.renderer.reset();
  if (!report.Ok()) {
    std::fprintf(stderr, "voltrix-sim: %s\n", report.error.c_str());
    // Broken content is a failure, the same in every command; anything else was an option.
    return report.brokenContent ? kFailed : kBadArguments;
  }
  if (!args.trace.empty()) {
    std::ofstream out(args.trace, std::ios::binary);
    out << DriveTraceCsv(report);
    // A file that did not open leaves the stream failed, so this one test covers opening, writing
    // and flushing.
    if (!out.flush()) return Fail(command, "cannot write the trace to " + args.trace);
  }
  if (!args.picture.empty()) {
    if (ImageStatus written = WritePngFile(image, args.picture); !written.Ok())
      return Fail(command, written.error);
  }
  // Printed last, so standard output carries a report only when the trace and picture asked for
  // were written.
  std::printf("%s\n", DriveReportJson(report).c_str());
  return kOk;
}

std::function<int()> SetupDrive(CLI::App& command) {
  // CLI11 keeps references to these fields and fills them at parsing, after this function has
  // returned, so the returned function shares ownership to keep them alive.
  auto args = std::make_shared<DriveArguments>();
  command.add_option("--vehicle", args->vehicle, "vehicle name or number in the catalogue")->required();
  command.add_option("--program", args->program, "program text, \"type,amount,time,programType:\" per command")
      ->required();
  command.add_option("--seconds", args->seconds, "seconds of simulation to record")
      ->check(CLI::Range(0.02f, 3600.0f));
  command.add_option("--frame-rate", args->frameRate, "frames per second of the loop")
      ->check(CLI::Range(1.0f, 1000.0f));
  command.add_option("--time-scale", args->timeScale, "game time scale (fast-forward)")
      ->check(CLI::Range(0.05f, 100.0f));
  command.add_option("--trace", args->trace, "CSV file for one row per fixed step");
  command.add_option("--picture", args->picture, "PNG file: the car at the end of the drive");
  // FrameCar treats whatever is not "showcase" as chase, so a misspelt view has to be turned away
  // here.
  command.add_option("--view", args->view, "picture view: chase or showcase")
      ->check(CLI::IsMember({"chase", "showcase"}));
  command.add_option("--width", args->width, "picture width in pixels")->check(CLI::Range(16, 8192));
  command.add_option("--height", args->height, "picture height in pixels")->check(CLI::Range(16, 8192));
  // command is held by reference: main's app owns it and outlives the call.
  return [&command, args] { return RunDrive(command, *args); };
}

const SimCommandRegistration kDrive{
    {"drive", "drives a program with a vehicle on the flat proving ground and prints the outcome", SetupDrive}};

}  // namespace

}  // namespace voltrix::app
