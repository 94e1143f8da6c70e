/*
 * Drives one program with one vehicle over flat ground, without a display, and reports what the
 * car did. RunProvingGround checks options and content first, then sets up an engine of its own
 * with a runner, a scene creator, a template car and a DriveRecorder, and runs frames until enough
 * steps are recorded or a frame limit is reached. The recorder writes straight into the report
 * that is returned. The last two functions turn such a report into JSON or CSV text.
 */
#include "runs/proving_ground.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "content/program_content.h"
#include "content/vehicle_content.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skid_marks.h"
#include "runs/car_code.h"
#include "runs/program_setup.h"
#include "programs/program_text.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"

namespace voltrix {

namespace {

// Records the car after every step of the runner: it is made after the runner, so its fixed
// update follows the runner's within each step.
class DriveRecorder final : public Component {
 public:
  VOLTRIX_COMPONENT(DriveRecorder)
  CarCode* runner = nullptr;
  // Must be set whenever `runner` is, since FixedUpdate tests only `runner` before using it.
  DriveReport* report = nullptr;
  int wanted = 0;

  void FixedUpdate() override {
    // Steps of the start-up are not counted: recording begins once the program is running and the
    // car is spawned.
    if (!runner || !runner->playProgram || !runner->spawned) return;
    // One frame can hold several fixed steps, so the run may go on past the target; the surplus is
    // left out and the trace never exceeds `wanted` entries.
    if (report->steps >= wanted) return;
    const VehicleController2* car = runner->controller.Get();
    const RigidBody* body = car ? car->thisRigid.Get() : nullptr;
    if (!body) return;
    DriveStep step;
    step.step = report->steps + 1;
    // Multiplied from the step number rather than summed, so rounding errors do not pile up: step
    // 50 at a fixed step of 0.02 gives 1 second.
    step.time = static_cast<float>(step.step) * report->fixedStep;
    step.position = body->Position();
    step.velocity = body->Velocity();
    step.yaw = EulerFromQuat(body->Rotation()).y;
    step.grounded = car->grounded;
    step.magnitude = car->magnitude;
    step.averageSkid = car->averageSkid;
    // The path length is the sum of straight pieces between recorded positions, so the first step
    // adds nothing.
    if (!report->trace.empty()) report->distance += glm::length(step.position - report->trace.back().position);
    report->maxSpeed = std::max(report->maxSpeed, glm::length(step.velocity));
    report->trace.push_back(step);
    report->steps = step.step;
  }
};


std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which plain char can give for
  // non-ASCII bytes; hence the detour through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The catalogue entry named (any case) or numbered by `wanted`; -1 when none is.
int FindVehicle(const VehicleContent& content, const std::string& wanted) {
  // Names are tried before numbers, so a vehicle whose name is made of digits is found by that
  // name. Among equal names the first entry wins.
  for (std::size_t i = 0; i < content.vehicles.size(); ++i)
    if (Lower(content.vehicles[i].name) == Lower(wanted)) return static_cast<int>(i);
  int number = -1;
  const auto [end, problem] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
  // The whole text must be a number within the catalogue. With five vehicles "3" gives 3, while
  // "3x" leaves a rest unread and "5" is out of range, so both give -1.
  if (problem == std::errc{} && end == wanted.data() + wanted.size() && number >= 0 &&
      number < static_cast<int>(content.vehicles.size()))
    return number;
  return -1;
}

std::string VehicleNames(const VehicleContent& content) {
  std::string names;
  for (const VehicleEntryContent& entry : content.vehicles) names += (names.empty() ? "" : ", ") + entry.name;
  return names;
}

// The flat ground: static triangles, as the roads are, so the wheels meet the same kind of
// surface here as in a level; with lane lines to see motion by.
void BuildGround(Scene& scene) {
  GameObject* ground = GameObject::Create("ProvingGround");
  ground->tag = "Ground";
  MeshCollider* surface = ground->AddComponent<MeshCollider>();
  // The collision surface is five times as wide as the drawn plane below, so a car that leaves the
  // visible ground still has something to drive on.
  surface->sharedMesh = std::make_shared<const Mesh>(PlaneMesh({2000.0f, 2000.0f}, {1, 1}));
  ground->AddComponent<MeshFilter>(std::make_shared<const Mesh>(PlaneMesh({400.0f, 400.0f}, {1, 1})));
  ground->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{Material::Create("lit", {0.42f, 0.5f, 0.38f, 1.0f})});
  ground->GetComponent<MeshRenderer>()->castShadows = false;
  // Lane lines every 10 units, so the pictures show speed and direction.
  const MaterialPtr paint = Material::Create("lit", {0.86f, 0.86f, 0.8f, 1.0f});
  // Makes 21 lines each way, from -100 to 100 units, lifted 0.01 above the ground so that paint
  // and ground do not compete for the same depth.
  for (int i = -10; i <= 10; ++i) {
    GameObject* line = GameObject::Create("Line", &ground->transform());
    line->AddComponent<MeshFilter>(std::make_shared<const Mesh>(
        PlaneMesh({0.15f, 400.0f}, {1, 1}, {static_cast<float>(i) * 10.0f, 0.01f, 0.0f})));
    line->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint})->castShadows = false;
    GameObject* cross = GameObject::Create("Line", &ground->transform());
    cross->AddComponent<MeshFilter>(std::make_shared<const Mesh>(
        PlaneMesh({400.0f, 0.15f}, {1, 1}, {0.0f, 0.01f, static_cast<float>(i) * 10.0f})));
    cross->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint})->castShadows = false;
  }
  // The lines are children of the ground, so moving the root takes them along.
  SceneManager::MoveToScene(*ground, scene);
}

void Number(std::string& out, float value) {
  char buffer[32];
  // std::to_chars ignores the locale, so the decimal mark is a point as JSON and CSV need. The
  // shortest form writes 0.1f as 0.1, and any float fits the buffer.
  const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, problem == std::errc{} ? end : buffer);
}

void Vector(std::string& out, const glm::vec3& v, const char* separator) {
  Number(out, v.x);
  out += separator;
  Number(out, v.y);
  out += separator;
  Number(out, v.z);
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Quotes and backslashes get a backslash before them; control characters are dropped, not
    // escaped, so a tab inside a name simply vanishes.
    if (c == '"' || c == '\\') out += '\\';
    // Without the cast, bytes of non-ASCII letters would count as negative where char is signed
    // and be dropped too.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

DriveReport RunProvingGround(const DriveOptions& options) {
  DriveReport report;
  // Written as a negated comparison so that NaN is refused as well. The comma expression stores
  // the message and then returns the report.
  if (!(options.seconds > 0.0f)) return report.error = "the drive needs more than 0 seconds", report;
  if (!(options.frameRate > 0.0f)) return report.error = "the frame rate must be above 0", report;
  if (!(options.timeScale > 0.0f)) return report.error = "the time scale must be above 0", report;

  const ProgramContentRead programs = LoadProgramContent(ContentFolder() / "programs.json");
  report.brokenContent = !programs.content;
  if (!programs.content) return report.error = programs.error, report;
  const VehicleContentRead vehicles = LoadVehicleContent(ContentFolder() / "vehicles.json");
  // Reached only when the program content was read, so overwriting the flag loses nothing.
  report.brokenContent = !vehicles.content;
  if (!vehicles.content) return report.error = vehicles.error, report;
  const int vehicle = FindVehicle(*vehicles.content, options.vehicle);
  if (vehicle < 0)
    return report.error = "unknown vehicle \"" + options.vehicle + "\" (the catalogue has " +
                          VehicleNames(*vehicles.content) + ")",
           report;
  const ProgramRead program = ReadProgram(options.program);
  if (program.error) return report.error = "bad program text: " + program.error->Describe(), report;
  if (program.commands.empty()) return report.error = "bad program text: it has no commands", report;

  report.vehicle = vehicles.content->vehicles[static_cast<std::size_t>(vehicle)].name;
  report.fixedStep = programs.content->fixedStep;
  report.classMaxSpeed =
      vehicles.content->vehicletypes[static_cast<std::size_t>(vehicles.content->vehicles[static_cast<std::size_t>(vehicle)].type)]
          .maxSpeed;
  // Rounded rather than cut off: 10 seconds at a step of 0.02 gives 500 steps even if the float
  // quotient falls just short of 500.
  const int wanted = static_cast<int>(std::lround(options.seconds / report.fixedStep));

  // Store and preferences are declared outside the inner block, so they outlive the engine, which
  // is destroyed at the end of that block.
  ScratchStore store("drive");
  ScopedPrefs lent(store.Store());
  {
    Engine engine;
    Physics::Install(engine);
    SceneManager::Register("ProvingGroundLevel", [](Scene&) {});
    SceneManager::LoadMain("ProvingGroundLevel");
    // Must come before the runner is activated, because its set-up reads the fixed step once and
    // keeps it.
    Time::SetFixedDeltaTime(report.fixedStep);
    // Enough fixed steps per frame for any fast-forward at any frame rate: none is ever dropped.
    // (The clock belongs to this engine and goes with it.)
    Time::SetMaxFixedStepsPerFrame(1000);

    GameObject* runnerObject = GameObject::Create("CarCode");
    runnerObject->tag = "CarCode";
    runnerObject->SetActive(false);
    CarCode* code = runnerObject->AddComponent<CarCode>();
    ApplyProgramContent(*code, *programs.content);
    SceneCreator* creator = GameObject::Create("SceneCreator")->AddComponent<SceneCreator>();
    GameObject* templateCar = BuildVehicleTemplate(*vehicles.content);
    templateCar->GetComponent<VehicleController2>()->selectedVehicle = vehicle;
    code->sceneCreator = creator;
    // No judge and no track builder are set, so StartUp builds no road and leaves the time scale
    // alone.
    code->vehicle = templateCar;

    DriveRecorder* recorder = GameObject::Create("DriveRecorder")->AddComponent<DriveRecorder>();
    recorder->runner = code;
    recorder->report = &report;
    recorder->wanted = wanted;

    HeadlessDriver driver(engine, options.frameRate);
    runnerObject->SetActive(true);
    driver.RunFrames(2);
    code->carCode = program.commands;
    // Set after the activation, since the runner's set-up calls StopProgram, which puts the scale
    // back to 1.
    Time::SetTimeScale(options.timeScale);
    code->StartProgram();
    // Relies on StartProgram having run StartUp as far as its first wait: the simulation scene
    // then exists already, and the ground is laid before the car spawns.
    if (Scene* scene = creator->scene.Get()) BuildGround(*scene);

    // Generous: the start-up takes about a second of game time, then the drive itself.
    const float gameSeconds = options.seconds + 5.0f;
    // For 10 seconds at 60 frames per second this allows 15 * 60 + 100 = 1000 frames; at time
    // scale 4 each frame covers more game time, and 325 are enough.
    const int frameLimit = static_cast<int>(gameSeconds * options.frameRate / options.timeScale) + 100;
    const bool done = driver.RunUntil([&] { return report.steps >= wanted; }, frameLimit);
    if (!done && report.error.empty()) report.error = "the run did not start";

    // Skid marks and the callback need the live car, so both are dealt with before the block ends
    // and the engine goes.
    if (VehicleController2* car = code->controller.Get()) {
      if (const SkidMarks* marks = car->skidMarkCreator.Get()) report.skidSections = marks->SectionCount();
      if (options.atEnd && code->currentVehicle.Get()) options.atEnd(*code->currentVehicle.Get(), *car);
    }
    Time::SetTimeScale(1.0f);
  }

  // With nothing recorded, the final position, velocity and yaw stay at their zero defaults.
  if (!report.trace.empty()) {
    const DriveStep& last = report.trace.back();
    report.position = last.position;
    report.velocity = last.velocity;
    report.yaw = last.yaw;
  }
  return report;
}

std::string DriveReportJson(const DriveReport& report) {
  std::string out = "{\"vehicle\": " + JsonText(report.vehicle) + ", \"steps\": " + std::to_string(report.steps);
  out += ", \"position\": [";
  Vector(out, report.position, ", ");
  out += "], \"velocity\": [";
  Vector(out, report.velocity, ", ");
  out += "], \"yaw\": ";
  Number(out, report.yaw);
  out += ", \"maxSpeed\": ";
  Number(out, report.maxSpeed);
  out += ", \"distance\": ";
  Number(out, report.distance);
  out += ", \"skidSections\": " + std::to_string(report.skidSections) + "}";
  return out;
}

std::string DriveTraceCsv(const DriveReport& report) {
  std::string out = "step,time,x,y,z,vx,vy,vz,yaw,grounded\n";
  for (const DriveStep& step : report.trace) {
    out += std::to_string(step.step);
    out += ',';
    Number(out, step.time);
    out += ',';
    Vector(out, step.position, ",");
    out += ',';
    Vector(out, step.velocity, ",");
    out += ',';
    Number(out, step.yaw);
    // Grounded is written as 1 or 0 and closes the row, so the column order must match the header
    // line above.
    out += step.grounded ? ",1\n" : ",0\n";
  }
  return out;
}

}  // namespace voltrix
