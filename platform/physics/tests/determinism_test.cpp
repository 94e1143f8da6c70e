// Determinism: worlds built alike and stepped alike end bit-identical.
#include <cstring>

#include "platform/core/maths.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

// A small level in the active scene: a bumpy road, things dropped on it, a pendulum, a kinematic
// sweeper, and a "car" held up and pushed by ray-cast wheel forces, like the game's vehicles.
struct Playground {
  // State() reads the objects in this order, so two levels match only if they were filled in the
  // same order. The sweeper and the car are in it too, but not the road, the walls or the car's
  // child hull.
  std::vector<GameObject*> moving;
  RigidBody* car = nullptr;
  RigidBody* sweeper = nullptr;
  PhysicsWorld* world = nullptr;

  explicit Playground(Scene& scene) {
    SceneManager::SetActive(&scene);
    world = PhysicsWorld::Of(scene);
    for (int piece = 0; piece < 3; ++piece) {
      // The pieces cover z from -12 to -4, -4 to 4 and 4 to 12, in quads 2 m square.
      auto mesh = Grid(-8, float(piece) * 8 - 12, 8, float(piece) * 8 - 4, 0, 8, 4);
      // Height depends on x and z alone, so the vertices two pieces share at z = -4 or z = 4 get
      // the same height and the road has no step there.
      for (glm::vec3& p : mesh->positions) p.y = 0.3f * std::sin(p.x * 0.7f) * std::cos(p.z * 0.5f);
      GameObject* road = GameObject::Create("Road");
      road->AddComponent<MeshCollider>()->sharedMesh = mesh;
    }
    // Walls all round.
    for (const auto& [center, size] : {std::pair{glm::vec3(0, 1, 12.5f), glm::vec3(18, 2, 1)},
                                       std::pair{glm::vec3(0, 1, -12.5f), glm::vec3(18, 2, 1)},
                                       std::pair{glm::vec3(8.5f, 1, 0), glm::vec3(1, 2, 26)},
                                       std::pair{glm::vec3(-8.5f, 1, 0), glm::vec3(1, 2, 26)}}) {
      GameObject* wall = GameObject::Create("Wall");
      wall->transform().SetPosition(center);
      wall->AddComponent<BoxCollider>()->size = size;
    }
    for (int i = 0; i < 5; ++i) {
      GameObject* box = GameObject::Create("Box");
      // Box 3, for example, starts at (1.1, 5, -4): each box is 1 m higher than the last, so they
      // land one after another.
      box->transform().SetPosition({float(i) * 1.7f - 4, 2 + float(i), float(i % 2) * 2 - 6});
      box->transform().SetRotation(QuatFromEuler({float(i) * 17, float(i) * 31, float(i) * 7}));
      box->AddComponent<BoxCollider>()->size = {0.6f + 0.1f * float(i), 0.5f, 0.8f};
      box->AddComponent<RigidBody>()->mass = 1 + float(i);
      moving.push_back(box);
    }
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({1, 4, 2});
    ball->AddComponent<SphereCollider>()->radius = 0.4f;
    ball->AddComponent<RigidBody>();
    moving.push_back(ball);
    GameObject* pill = GameObject::Create("Pill");
    pill->transform().SetPosition({-2, 3, 3});
    pill->transform().SetRotation(QuatFromEuler({40, 0, 20}));
    pill->AddComponent<CapsuleCollider>()->direction = 2;
    pill->AddComponent<RigidBody>()->collisionDetectionMode =
        CollisionDetectionMode::ContinuousDynamic;
    moving.push_back(pill);
    GameObject* bob = GameObject::Create("Bob");
    bob->transform().SetPosition({4, 3, 0});
    bob->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    bob->AddComponent<RigidBody>();
    auto* rope = bob->AddComponent<ConfigurableJoint>();
    // The bob is unrotated at (4, 3, 0), so its anchor stands at (2.5, 4, 0). With no connected
    // body it hangs from the world, and starting off to one side makes it swing.
    rope->anchor = {-1.5f, 1, 0};
    rope->xMotion = rope->yMotion = rope->zMotion = JointMotion::Locked;
    moving.push_back(bob);
    GameObject* sweeperObject = GameObject::Create("Sweeper");
    sweeperObject->transform().SetPosition({-8, 0.6f, -2});
    sweeperObject->AddComponent<BoxCollider>()->size = {0.5f, 1, 4};
    sweeper = sweeperObject->AddComponent<RigidBody>();
    sweeper->isKinematic = true;
    moving.push_back(sweeperObject);
    GameObject* carObject = GameObject::Create("Car");
    carObject->transform().SetPosition({-3, 1, -4});
    car = carObject->AddComponent<RigidBody>();
    car->mass = 1200;
    GameObject* hull = GameObject::Create("Col", &carObject->transform());
    hull->AddComponent<MeshCollider>()->sharedMesh = BoxMesh({1.8f, 0.6f, 4});
    // Drive() masks out layer 8, so the wheel rays, which start within the hull, pass the car by.
    // The hull is a separate object and gets the layer itself.
    carObject->SetLayer(8);
    hull->SetLayer(8);
    moving.push_back(carObject);
  }

  // What the game does between steps: the sweeper's path and the car's four wheels (springs,
  // sideways grip, drive, the front pair steered), as the game's vehicles do it.
  void Drive(long step) {
    // The path depends on the step number alone, so both worlds must be given the same one. It
    // swings 4 m either side of x = 0, once in about 628 steps.
    sweeper->MovePosition({4 * std::sin(float(step) * 0.01f), 0.6f, -2});
    const Transform& body = car->transform();
    const glm::vec3 mounts[4] = {
        {-0.9f, 0, 1.6f}, {0.9f, 0, 1.6f}, {-0.9f, 0, -1.6f}, {0.9f, 0, -1.6f}};
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 origin = body.TransformPoint(mounts[i]);
      const auto hit = world->Raycast(origin, -body.Up(), 1.2f, ~(1 << 8), QueryTriggers::Ignore);
      // A wheel with no ground within 1.2 m gives no support, grip or drive.
      if (!hit) continue;
      const glm::vec3 velocity = car->GetPointVelocity(origin);
      const float compression = 1.2f - hit->distance;
      const float closing = glm::dot(velocity, body.Up());
      // Ground at 0.9 m compresses the spring by 0.3 m, giving 9000 N; rising at 1 m/s lowers that
      // to 6000, sinking at 1 m/s raises it to 12000. The clamp at zero keeps a fast rebound from
      // pulling the car down.
      car->AddForceAtPosition(hit->normal * std::max(0.0f, 30000 * compression - 3000 * closing),
                              hit->point);
      const float steer = i < 2 ? 0.6f : 0.0f;
      const glm::vec3 forward = body.TransformDirection({std::sin(steer), 0, std::cos(steer)});
      const glm::vec3 side = glm::normalize(glm::cross(body.Up(), forward));
      // Grip opposes sideways slip in proportion: 2 m/s gives 3000 N. The sign of side doesn't
      // matter, since it enters twice.
      car->AddForceAtPosition(-side * glm::dot(velocity, side) * 1500.0f, origin);
      // Drive stops once the wheel moves at 3 m/s along its own heading, which bounds the speed
      // the engine can build up.
      if (glm::dot(velocity, forward) < 3) car->AddForceAtPosition(forward * 500.0f, origin);
    }
  }

  // Seven floats for each moving object, position then rotation with w first. Velocities are left
  // out.
  std::vector<float> State() const {
    std::vector<float> out;
    for (GameObject* o : moving) {
      const glm::vec3 p = o->transform().Position();
      const glm::quat q = o->transform().Rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  }
};

// Folds the state into a running hash: pass the previous result back in to cover a whole run. For
// equal input, the xor and the odd multiplier keep two different hashes different, so a divergence
// isn't lost when later states agree.
std::uint64_t Hash(const std::vector<float>& state, std::uint64_t hash) {
  for (float f : state) {
    std::uint32_t bits;
    // Comparing bits rather than values is stricter than ==: 0.0 and -0.0 count as different.
    std::memcpy(&bits, &f, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  }
  return hash;
}

// The two worlds take turns within each step, so anything one leaves behind in shared state could
// show up in the other.
TEST_F(PhysicsTest, TwoWorldsBuiltAlikeEndBitIdenticalAfterTenThousandSteps) {
  Scene* sceneA = SceneManager::Create("A");
  Scene* sceneB = SceneManager::Create("B");
  Playground a(*sceneA);
  Playground b(*sceneB);
  std::uint64_t hashA = 14695981039346656037ull, hashB = hashA;
  long firstDifference = -1;
  for (long step = 0; step < 10000; ++step) {
    a.Drive(step);
    Physics::Simulate(*a.world, kStep);
    b.Drive(step);
    Physics::Simulate(*b.world, kStep);
    hashA = Hash(a.State(), hashA);
    hashB = Hash(b.State(), hashB);
    // Keeps only the earliest differing step, so a failure reports where the worlds parted.
    if (firstDifference < 0 && hashA != hashB) firstDifference = step;
  }
  EXPECT_EQ(firstDifference, -1);
  const std::vector<float> stateA = a.State(), stateB = b.State();
  // Must stop the test on a mismatch, because memcmp below reads stateA's length from both
  // buffers.
  ASSERT_EQ(stateA.size(), stateB.size());
  EXPECT_EQ(std::memcmp(stateA.data(), stateB.data(), stateA.size() * sizeof(float)), 0);
  // The run went somewhere: the car drove off into the wall and kept pushing.
  EXPECT_GT(glm::distance(a.car->transform().Position(), glm::vec3(-3, 1, -4)), 1.0f);
}

}  // namespace
}  // namespace voltrix::test
