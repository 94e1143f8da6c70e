// Cost of one physics step through the engine's physics layer against the same scene on raw
// Bullet: a 1,200 kg box riding on four ray-cast springs along a road of 40 triangle-mesh
// pieces (800 triangles), four ray casts and four forces at points per step, as the game's cars.
// Both sides use the same Bullet settings (joined road shape with inner-edge correction, clipped
// face contacts, sorted pairs, 6 iterations), so the ratio is what the layer itself costs:
// keeping transforms and bodies in step, contact events, and the ray and force calls.
//
// Prints, per variant, the median microseconds per step over several fresh runs, and the line
//   physics layer/raw ratio: X
// with X the median of the per-run ratios. The goal is X <= 1.15.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/raw_bullet.h"
#include "platform/core/engine.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace {

using namespace voltrix;
using namespace voltrix::bench;
using Clock = std::chrono::steady_clock;

constexpr int kPieces = 40;
constexpr int kColumns = 2, kRows = 5;  // 20 triangles a piece
constexpr float kPieceLength = 10, kRoadWidth = 8;
constexpr float kStep = 0.02f;
constexpr float kMass = 1200;
constexpr glm::vec3 kBoxSize{1.8f, 1.0f, 4.2f};
constexpr float kSpringLength = 1.2f, kSpring = 40000, kDamper = 4000, kDrive = 1500;
constexpr float kTopSpeed = 9;  // m/s: the run stays on the 400 m road
constexpr int kWarmUp = 50, kMeasured = 1500, kRuns = 15;
const glm::vec3 kMounts[4] = {
    {-0.8f, -0.2f, 1.8f}, {0.8f, -0.2f, 1.8f}, {-0.8f, -0.2f, -1.8f}, {0.8f, -0.2f, -1.8f}};

// The road's height: a gentle climb with a slow wave, shared by both variants.
float RoadHeight(float x, float z) { return 0.02f * z + 0.15f * std::sin(z * 0.15f) + 0.01f * x; }

// One road piece, in its own space (its object sits at the piece's start).
std::shared_ptr<Mesh> Piece(int index) {
  auto mesh = std::make_shared<Mesh>();
  const float z0 = float(index) * kPieceLength;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      const float x = -kRoadWidth / 2 + kRoadWidth * float(c) / kColumns;
      const float z = kPieceLength * float(r) / kRows;
      mesh->positions.push_back({x, RoadHeight(x, z0 + z), z});
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const std::uint32_t i = std::uint32_t(r * (kColumns + 1) + c);
      const std::uint32_t right = i + 1, up = i + kColumns + 1, diagonal = up + 1;
      mesh->subMeshes[0].insert(mesh->subMeshes[0].end(), {i, up, right, right, up, diagonal});
    }
  return mesh;
}

glm::vec3 StartPosition() { return {0, RoadHeight(0, 5) + 1.3f, 5}; }

// The spring, damper and drive of one wheel, from its ray: the same formula on both sides.
glm::vec3 WheelForce(float distance, const glm::vec3& normal, const glm::vec3& pointVelocity,
                     const glm::vec3& up, const glm::vec3& forward) {
  const float compression = kSpringLength - distance;
  const float spring =
      std::max(0.0f, kSpring * compression - kDamper * glm::dot(pointVelocity, up));
  // Drive up to the top speed, as a car's throttle does.
  const float drive = glm::dot(pointVelocity, forward) < kTopSpeed ? kDrive : 0.0f;
  return normal * spring + forward * drive;
}

// ---------------------------------------------------------------------------------------------
// Through the layer.

struct LayerRun {
  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
  RigidBody* body = nullptr;
  std::vector<std::shared_ptr<Mesh>> meshes;

  explicit LayerRun(int run) {
    scene = SceneManager::Create("Run" + std::to_string(run));
    SceneManager::SetActive(scene);
    world = PhysicsWorld::Of(*scene);
    GameObject* road = GameObject::Create("Road");
    for (int i = 0; i < kPieces; ++i) {
      GameObject* piece = GameObject::Create("Piece", &road->transform());
      piece->transform().SetPosition({0, 0, float(i) * kPieceLength});
      meshes.push_back(Piece(i));
      piece->AddComponent<MeshCollider>()->sharedMesh = meshes.back();
    }
    GameObject* box = GameObject::Create("Box");
    box->transform().SetPosition(StartPosition());
    box->AddComponent<BoxCollider>()->size = kBoxSize;
    box->SetLayer(8);
    body = box->AddComponent<RigidBody>();
    body->mass = kMass;
  }

  void Step() {
    const Transform& t = body->transform();
    const glm::vec3 up = t.Up(), forward = t.Forward();
    for (const glm::vec3& mount : kMounts) {
      const glm::vec3 origin = t.TransformPoint(mount);
      const auto hit = world->Raycast(origin, -up, kSpringLength, ~(1 << 8), QueryTriggers::Ignore);
      if (!hit) continue;
      body->AddForceAtPosition(
          WheelForce(hit->distance, hit->normal, body->GetPointVelocity(origin), up, forward),
          hit->point);
    }
    Physics::Simulate(*world, kStep);
  }

  float Z() const { return body->transform().Position().z; }

  ~LayerRun() {
    SceneManager::UnloadAsync(scene);
    Engine::Get().FinishSceneUnloads();
  }
};

// ---------------------------------------------------------------------------------------------
// On raw Bullet, set up as the layer sets it up.

// The road's triangles, laid end to end as the layer's pieces are; made once.
struct Triangles {
  std::vector<float> vertices;
  std::vector<int> indices;
};
const Triangles& RoadTriangles() {
  static const Triangles road = [] {
  std::vector<float> vertices;
  std::vector<int> indices;
  for (int i = 0; i < kPieces; ++i) {
    const auto piece = Piece(i);
    const int base = int(vertices.size() / 3);
    for (const glm::vec3& p : piece->positions)
      vertices.insert(vertices.end(), {p.x, p.y, p.z + float(i) * kPieceLength});
    for (std::uint32_t index : piece->subMeshes[0]) indices.push_back(base + int(index));
  }
  return Triangles{std::move(vertices), std::move(indices)};
  }();
  return road;
}

struct RawRun {
  RawRoadWorld raw{RoadTriangles().vertices, RoadTriangles().indices, true, 6};
  btDiscreteDynamicsWorld& world = raw.world;
  std::unique_ptr<btBoxShape> boxShape;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};

  RawRun() {
    boxShape = std::make_unique<btBoxShape>(Bt(kBoxSize * 0.5f));
    boxShape->initializePolyhedralFeatures();
    btVector3 inertia;
    boxShape->calculateLocalInertia(kMass, inertia);
    motion = std::make_unique<btDefaultMotionState>(
        btTransform(btQuaternion::getIdentity(), Bt(StartPosition())));
    body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(kMass, motion.get(), boxShape.get(), inertia));
    body->setFriction(0.6f);
    // The layer's default angular drag of 0.05 per second, in Bullet's terms for this step.
    body->setDamping(0, float(1 - std::pow(1 + kStep * 0.05, -1.0 / kStep)));
    body->setSleepingThresholds(0.05f, 0.05f);
    world.addRigidBody(body.get());
  }

  void Step() {
    const btTransform& pose = body->getWorldTransform();
    const glm::vec3 up = Glm(pose.getBasis().getColumn(1)),
                    forward = Glm(pose.getBasis().getColumn(2));
    for (const glm::vec3& mount : kMounts) {
      const btVector3 origin = pose * Bt(mount);
      const btVector3 to = origin - Bt(up) * kSpringLength;
      btCollisionWorld::ClosestRayResultCallback ray(origin, to);
      ray.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
      world.rayTest(origin, to, ray);
      if (!ray.hasHit()) continue;
      const btVector3 offset = origin - body->getCenterOfMassPosition();
      const glm::vec3 force =
          WheelForce(ray.m_closestHitFraction * kSpringLength, Glm(ray.m_hitNormalWorld),
                     Glm(body->getVelocityInLocalPoint(offset)), up, forward);
      body->applyForce(Bt(force), ray.m_hitPointWorld - body->getCenterOfMassPosition());
    }
    world.stepSimulation(kStep, 0, kStep);
    // What the game would read back to draw and judge the box.
    const btTransform& after = body->getWorldTransform();
    position = Glm(after.getOrigin());
    const btQuaternion q = after.getRotation();
    rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
  }

  float Z() const { return position.z; }
};

template <class Run>
double MicrosecondsPerStep(Run& run) {
  for (int i = 0; i < kWarmUp; ++i) run.Step();
  const auto start = Clock::now();
  for (int i = 0; i < kMeasured; ++i) run.Step();
  const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
  return spent.count() / kMeasured;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int main() {
  Engine engine;
  Physics::Install(engine);
  Physics::SetAutoSimulation(false);
  std::vector<double> layer, raw, ratios;
  float layerZ = 0, rawZ = 0;
  for (int run = 0; run < kRuns; ++run) {
    double layerCost = 0, rawCost = 0;
    // Alternate which goes first, so neither always runs on a warmer machine.
    for (int half = 0; half < 2; ++half) {
      if ((half == 0) == (run % 2 == 0)) {
        LayerRun l(run);
        layerCost = MicrosecondsPerStep(l);
        layerZ = l.Z();
      } else {
        const RawContactHook hook;
        RawRun r;
        rawCost = MicrosecondsPerStep(r);
        rawZ = r.Z();
      }
    }
    layer.push_back(layerCost);
    raw.push_back(rawCost);
    ratios.push_back(layerCost / rawCost);
  }
  std::printf("steps per run: %d, runs: %d\n", kMeasured, kRuns);
  std::printf("layer: %.3f us/step (box reached z = %.1f m)\n", Median(layer), layerZ);
  std::printf("raw:   %.3f us/step (box reached z = %.1f m)\n", Median(raw), rawZ);
  std::printf("physics layer/raw ratio: %.3f\n", Median(ratios));
  return 0;
}
