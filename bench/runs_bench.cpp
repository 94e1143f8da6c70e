// What a whole run costs per fixed step against the bare physics underneath it, on every road
// of the packs driven by its reference solution.
//
// GameRun/<pack>/<road>: the road driven by its reference program exactly as `voltrix-sim run`
// drives it (content, level screen, runner, car with raycast wheels, run tracker, award step),
// timed from the run's first simulation step to its last. The time between two steps is
// everything the game does for that step: the frames around it, the runner, the physics layer,
// the wheels, the level scripts and the tracker's watch.
//
// RawBullet/<contacts>/<pack>/<road>: the same road's static triangles (every collider without a
// body, boxes as their twelve triangles) in one btDiscreteDynamicsWorld, with one box of the
// car's mass and size riding on four btCollisionWorld::rayTest springs at the car's wheel
// mounts. Its horizontal motion follows the path the game's car took, so it meets the same
// triangles the car met; the springs and gravity carry it up and down. "default" keeps Bullet's
// default contact generation (with the layer's sorted pairs, inner-edge correction and solver
// iterations): the figure the game's step is held against. "clipped" switches on Bullet's
// face-clipping contacts (its SAT path), to show what those would cost.
//
// All are Google Benchmarks with manual time: one iteration is one whole run of the road and its
// time is the span of its steps, so "Time" reads as microseconds per run. The counter
// us_per_step is the figure to compare. After the benchmarks a table gives, per road, the
// median game step, the median raw one with default contacts and their ratio, then the median of
// the ratios over all roads (goal: at most 2) and the median game step over all roads.
//
// Under callgrind only the timed spans are counted (run it with --collect-atstart=no): a game
// run's from its first step to its last and a raw world's steps. Instructions per step are the
// figure that holds still on a machine whose clock others share.
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VOLTRIX_COUNT_SPAN() CALLGRIND_TOGGLE_COLLECT
#else
#define VOLTRIX_COUNT_SPAN() static_cast<void>(0)
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/raw_bullet.h"
#include "content/content_loader.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "runs/car_code.h"
#include "runs/headless_run.h"
#include "simulation/vehicle_controller.h"

namespace {

using namespace voltrix;
using namespace voltrix::bench;
using Clock = std::chrono::steady_clock;

// Fewer steps than this and the run says too little about the cost of a step.
constexpr int kLeastSteps = 100;

// What the raw world needs to know of the game's run, taken at its first step.
struct Captured {
  std::vector<float> vertices;  // world-space x, y, z of the road's triangles
  std::vector<int> indices;
  float mass = 0.0f;
  glm::vec3 boxSize{1.0f};
  glm::vec3 boxCentre{0.0f};  // in the body's own axes
  std::array<glm::vec3, 4> mounts{};
  float springLength = 0.0f, spring = 0.0f, damp = 0.0f;
  int solverIterations = 6;
  float fixedStep = 0.02f;
  glm::vec3 startPosition{0.0f};
  glm::quat startRotation{1, 0, 0, 0};
  /// The car's position and heading after each step, for the raw box to follow.
  std::vector<glm::vec3> path;
  std::vector<glm::quat> headings;
};

// One reference run and what was measured of it.
struct BenchRoad {
  std::string pack, name, vehicle, program;
  Captured captured;
  std::string outcome;  // how the latest game run ended, for the label
  std::vector<double> gameMicros, defaultMicros, clippedMicros;
};

std::vector<BenchRoad> roads;

void AddTriangles(Captured& captured, const Mesh& mesh, const glm::mat4& toWorld) {
  const int base = static_cast<int>(captured.vertices.size() / 3);
  for (const glm::vec3& p : mesh.positions) {
    const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1.0f));
    captured.vertices.insert(captured.vertices.end(), {w.x, w.y, w.z});
  }
  for (const auto& subMesh : mesh.subMeshes)
    for (const std::uint32_t index : subMesh) captured.indices.push_back(base + static_cast<int>(index));
}

Mesh BoxTriangles(const glm::vec3& centre, const glm::vec3& size) {
  Mesh box;
  const glm::vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i)
    box.positions.push_back(centre + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  box.subMeshes[0] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  return box;
}

// The road (static colliders of the run's scene) and the car's body, springs and mounts.
void Capture(Captured& captured, const VehicleController2& car) {
  captured = Captured{};
  const RigidBody* body = car.thisRigid.Get();
  const Transform& pose = body->transform();
  captured.mass = body->mass;
  captured.solverIterations = std::max(6, body->solverIterations);
  captured.springLength = car.springLength;
  captured.spring = car.spring;
  captured.damp = car.damp;
  captured.startPosition = pose.Position();
  captured.startRotation = pose.Rotation();
  for (std::size_t i = 0; i < 4 && i < car.wheelPositions.size(); ++i)
    if (const Transform* mount = car.wheelPositions[i].Get())
      captured.mounts[i] = pose.InverseTransformPoint(mount->Position());

  Bounds carBounds;
  bool first = true;
  for (GameObject* root : body->gameObject().GetScene()->RootObjects()) {
    for (Collider* collider : root->GetComponentsInChildren<Collider>()) {
      if (collider->isTrigger) continue;
      if (collider->AttachedRigidbody() == body) {
        const Bounds b = collider->WorldBounds();
        if (first) {
          carBounds = b;
          first = false;
        } else {
          carBounds.Encapsulate(b);
        }
        continue;
      }
      if (collider->AttachedRigidbody()) continue;  // loose bodies (crates, barrels) are not the road
      const glm::mat4 toWorld = collider->transform().LocalToWorldMatrix();
      if (const auto* mesh = dynamic_cast<const MeshCollider*>(collider); mesh && mesh->sharedMesh)
        AddTriangles(captured, *mesh->sharedMesh, toWorld);
      else if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
        AddTriangles(captured, BoxTriangles(box->center, box->size), toWorld);
    }
  }
  captured.boxSize = carBounds.Size();
  captured.boxCentre = pose.InverseTransformPoint(carBounds.Center());
}

struct GameTiming {
  /// Microseconds from the run's first step to its last, over the steps between; negative
  /// when the run was refused or too short to measure.
  double perStep = -1.0;
  int steps = 0;
};

// One game run, timed; or, with `capture`, the run that records the road, the car and its path
// (its time is not kept: reading the scene's colliders in the middle of a step is work no real
// run does).
GameTiming TimedGameRun(BenchRoad& road, bool capture) {
  RunOptions options;
  options.pack = road.pack;
  options.road = road.name;
  options.vehicle = road.vehicle;
  options.program = road.program;
  options.frameEvery = 0.02f;  // every step: the timestamps and the path
  Captured& captured = road.captured;
  Clock::time_point firstStep, lastStep;
  int calls = 0;
  options.onFrame = [&](const glm::vec3& position, const glm::quat& rotation, float) {
    if (calls == 0 && capture) {
      for (GameObject* o : FindGameObjectsWithTag("CarCode"))
        if (const CarCode* code = o->GetComponent<CarCode>())
          if (const VehicleController2* car = code->controller.Get(); car && car->thisRigid) {
            Capture(captured, *car);
            captured.fixedStep = code->fixedTimestep;
          }
    }
    if (capture) {
      captured.path.push_back(position);
      captured.headings.push_back(rotation);
    }
    ++calls;
    lastStep = Clock::now();
    if (calls == 1) firstStep = lastStep;
    // Counted from the first step to the last, as timed; the run that records is left out.
    if (!capture && (calls == 1 || calls == static_cast<int>(captured.path.size()))) VOLTRIX_COUNT_SPAN();
  };
  const RunReport report = RunRoad(options);
  road.outcome = report.Ok() ? report.outcome : report.error;
  if (!report.Ok() || calls < kLeastSteps) return {};
  return {std::chrono::duration<double, std::micro>(lastStep - firstStep).count() / (calls - 1), calls};
}

// ---------------------------------------------------------------------------------------------
// The raw world.

struct RawRun {
  const Captured& captured;
  RawRoadWorld raw;
  btDiscreteDynamicsWorld& world = raw.world;
  btCollisionDispatcher& dispatcher = raw.dispatcher;
  std::unique_ptr<btBoxShape> boxShape;
  std::unique_ptr<btCompoundShape> bodyShape;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  std::size_t step = 0;
  glm::vec3 position{0.0f};
  int grounded = 0;  // wheel rays that hit, over the whole run
  long touching = 0;  // steps that ended with the box touching the road

  /// `clippedContacts`: Bullet's face-clipping contacts (its SAT path), or its default
  /// contact generation.
  RawRun(const Captured& road, bool clippedContacts)
      : captured(road), raw(road.vertices, road.indices, clippedContacts, road.solverIterations) {
    boxShape = std::make_unique<btBoxShape>(Bt(captured.boxSize * 0.5f));
    boxShape->initializePolyhedralFeatures();
    bodyShape = std::make_unique<btCompoundShape>();
    bodyShape->addChildShape(btTransform(btQuaternion::getIdentity(), Bt(captured.boxCentre)), boxShape.get());
    btVector3 inertia;
    bodyShape->calculateLocalInertia(captured.mass, inertia);
    const glm::quat& q = captured.startRotation;
    motion = std::make_unique<btDefaultMotionState>(
        btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(captured.startPosition)));
    body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(captured.mass, motion.get(), bodyShape.get(), inertia));
    body->setFriction(0.6f);
    // The car never sleeps while its program drives it.
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
  }

  void Step() {
    const float dt = captured.fixedStep;
    const btTransform& pose = body->getWorldTransform();
    const glm::vec3 up = Glm(pose.getBasis().getColumn(1));
    for (const glm::vec3& mount : captured.mounts) {
      const btVector3 origin = pose * Bt(mount);
      const btVector3 to = origin - Bt(up) * captured.springLength;
      btCollisionWorld::ClosestRayResultCallback ray(origin, to);
      ray.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
      world.rayTest(origin, to, ray);
      if (!ray.hasHit()) continue;
      ++grounded;
      const btVector3 offset = origin - body->getCenterOfMassPosition();
      const float compression = 1.0f - ray.m_closestHitFraction;
      const float upSpeed = glm::dot(Glm(body->getVelocityInLocalPoint(offset)), up);
      const float force = std::max(0.0f, captured.spring * compression - captured.damp * upSpeed);
      body->applyForce(ray.m_hitNormalWorld * force, ray.m_hitPointWorld - body->getCenterOfMassPosition());
    }
    // Along the car's path: the horizontal velocity that reaches its next position, and the
    // turn that reaches its heading; up and down are the springs' and gravity's.
    if (step + 1 < captured.path.size()) {
      const glm::vec3 here = Glm(pose.getOrigin());
      const glm::vec3 next = captured.path[step + 1];
      const btVector3 v = body->getLinearVelocity();
      body->setLinearVelocity(btVector3((next.x - here.x) / dt, v.y(), (next.z - here.z) / dt));
      const btQuaternion now = pose.getRotation();
      const glm::quat want = captured.headings[step + 1];
      const glm::quat turn = glm::quat(want.w, want.x, want.y, want.z) *
                             glm::inverse(glm::quat(now.w(), now.x(), now.y(), now.z()));
      const float angle = glm::angle(turn);
      const glm::vec3 axis = angle > 1e-5f ? glm::axis(turn) : glm::vec3(0, 1, 0);
      const float wrapped = angle > glm::pi<float>() ? angle - 2.0f * glm::pi<float>() : angle;
      body->setAngularVelocity(Bt(axis * (wrapped / dt)));
    }
    world.stepSimulation(dt, 0, dt);
    ++step;
    // What the game reads back every step to draw and judge the car.
    position = Glm(body->getWorldTransform().getOrigin());
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
      if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) {
        ++touching;
        break;
      }
  }
};

double TimedRawRun(RawRun& run) {
  const std::size_t steps = run.captured.path.size();
  VOLTRIX_COUNT_SPAN();
  const auto start = Clock::now();
  for (std::size_t i = 0; i < steps; ++i) run.Step();
  VOLTRIX_COUNT_SPAN();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(steps);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void GameRun(benchmark::State& state, BenchRoad* road) {
  if (road->captured.path.empty()) static_cast<void>(TimedGameRun(*road, true));
  for (auto _ : state) {
    const GameTiming timing = TimedGameRun(*road, false);
    if (timing.perStep < 0.0) {
      state.SkipWithError(("the reference run was refused or too short: " + road->outcome).c_str());
      return;
    }
    road->gameMicros.push_back(timing.perStep);
    state.SetIterationTime(timing.perStep * 1e-6 * static_cast<double>(timing.steps));
  }
  state.counters["us_per_step"] = Median(road->gameMicros);
  // A reference that no longer completes its road is still measured, but says so.
  state.SetLabel(road->outcome);
  state.counters["steps"] = static_cast<double>(road->captured.path.size());
  state.counters["triangles"] = static_cast<double>(road->captured.indices.size() / 3);
}

void RawBullet(benchmark::State& state, BenchRoad* road, bool clipped) {
  const Captured& captured = road->captured;
  if (captured.path.empty()) {
    state.SkipWithError("GameRun of this road must run first: it records the road and the car's path");
    return;
  }
  std::vector<double>& micros = clipped ? road->clippedMicros : road->defaultMicros;
  const RawContactHook hook;
  int grounded = 0;
  long touching = 0;
  for (auto _ : state) {
    RawRun run(captured, clipped);
    const double perStep = TimedRawRun(run);
    grounded = run.grounded;
    touching = run.touching;
    micros.push_back(perStep);
    state.SetIterationTime(perStep * 1e-6 * static_cast<double>(captured.path.size()));
  }
  state.counters["us_per_step"] = Median(micros);
  // Most wheel rays should find the road, or the box left it and the comparison means little.
  state.counters["rays_on_road"] =
      static_cast<double>(grounded) / (4.0 * static_cast<double>(captured.path.size()));
  state.counters["box_touching"] = static_cast<double>(touching) / static_cast<double>(captured.path.size());
}

std::string BenchName(const BenchRoad& road) {
  std::string name = road.pack + "/" + road.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const GameContentRead read = LoadGameContent();
  if (!read.content) {
    std::fprintf(stderr, "runs_bench: %s\n", read.error.c_str());
    return 1;
  }
  for (const PackContent& pack : read.content->packs)
    for (const RoadContent& road : pack.roads)
      roads.push_back({pack.objectName, road.name, road.reference.vehicle, road.reference.program, {}, {}, {}, {}, {}});
  // Registered road by road: the game run records what the raw ones replay.
  for (BenchRoad& road : roads) {
    const std::string name = BenchName(road);
    benchmark::RegisterBenchmark(("GameRun/" + name).c_str(), GameRun, &road)
        ->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RawBullet/default/" + name).c_str(), RawBullet, &road, false)
        ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RawBullet/clipped/" + name).c_str(), RawBullet, &road, true)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::vector<double> ratios, gameSteps, defaultSteps;
  std::printf("\n%-6s %-20s %6s %11s %11s %11s %7s\n", "pack", "road", "steps", "game us", "raw us",
              "clipped us", "ratio");
  for (const BenchRoad& road : roads) {
    if (road.gameMicros.empty() || road.defaultMicros.empty()) continue;
    const double game = Median(road.gameMicros), raw = Median(road.defaultMicros);
    ratios.push_back(game / raw);
    gameSteps.push_back(game);
    defaultSteps.push_back(raw);
    std::printf("%-6s %-20s %6zu %11.2f %11.2f %11.2f %7.2f\n", road.pack.c_str(), road.name.c_str(),
                road.captured.path.size(), game, raw, Median(road.clippedMicros), game / raw);
  }
  if (!ratios.empty()) {
    std::printf("roads: %zu; median game step %.2f us, median raw step %.2f us\n", ratios.size(),
                Median(gameSteps), Median(defaultSteps));
    std::printf("game/raw per-step ratio: median %.2f (lowest %.2f, highest %.2f)\n", Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  }
  return 0;
}
