// Contact and trigger callbacks: what they carry, who hears them, in which order, and what a
// callback may do.
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

using ContactTest = PhysicsTest;

TEST_F(ContactTest, LandingImpulseIsTheMomentumTheFloorTookAway) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  const float mass = 3.0f;
  GameObject* box = Box("Box", {0, 2, 0}, {1, 1, 1}, mass);
  auto* log = box->AddComponent<ContactLog>();
  auto* body = box->GetComponent<RigidBody>();
  bool landed = false;
  for (int i = 0; i < 100 && !landed; ++i) {
    const glm::vec3 before = body->Velocity();
    Step();
    const ContactLog::Entry* enter = log->First("CollisionEnter");
    if (!enter) continue;
    landed = true;
    // Momentum: m (v1 - v0) = m g dt + J.
    const glm::vec3 taken = mass * (body->Velocity() - before - glm::vec3(0, -9.81f, 0) * kStep);
    EXPECT_GT(enter->impulse.y, 0.5f * mass * -before.y) << "a real landing, not a graze";
    EXPECT_NEAR(enter->impulse.y, taken.y, 0.02f * std::abs(taken.y));
    EXPECT_NEAR(enter->relativeVelocity.y, -before.y, 1e-4f) << "the floor comes at the box";
    EXPECT_NEAR(enter->firstNormal.y, 1.0f, 1e-3f) << "normals point toward the receiver";
    ASSERT_EQ(floorLog->Count("CollisionEnter"), 1);
    const ContactLog::Entry* seen = floorLog->First("CollisionEnter");
    EXPECT_EQ(seen->other, "Box");
    EXPECT_FLOAT_EQ(seen->impulse.y, -enter->impulse.y);
    EXPECT_FLOAT_EQ(seen->relativeVelocity.y, before.y);
    EXPECT_EQ(seen->points, enter->points);
  }
  ASSERT_TRUE(landed);
  Step(5);
  EXPECT_GE(log->Count("CollisionStay"), 5);
  EXPECT_EQ(log->Count("CollisionExit"), 0);
  // Lifting the box off ends the contact.
  box->transform().SetPosition({0, 5, 0});
  Step();
  EXPECT_EQ(log->Count("CollisionExit"), 1);
  EXPECT_EQ(floorLog->Count("CollisionExit"), 1);
}

TEST_F(ContactTest, ABodyPassingThroughATriggerGetsOneEnterAndOneExit) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 2, 2});
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* ball = Sphere("Ball", {-3, 0, 0}, 0.25f, 1.0f);
  auto* body = ball->GetComponent<RigidBody>();
  body->useGravity = false;
  body->SetVelocity({5, 0, 0});
  auto* log = ball->AddComponent<ContactLog>();
  Step(80);  // 8 m: in and out again
  EXPECT_EQ(log->Count("TriggerEnter"), 1);
  EXPECT_EQ(log->Count("TriggerExit"), 1);
  EXPECT_GT(log->Count("TriggerStay"), 3);
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
  EXPECT_EQ(zoneLog->First("TriggerEnter")->other, "Ball");
  EXPECT_EQ(log->Count("CollisionEnter"), 0) << "triggers push nothing";
  EXPECT_NEAR(body->Velocity().x, 5.0f, 1e-4f);
  // Enter comes before stay, stay before exit.
  EXPECT_EQ(log->entries.front().kind, "TriggerEnter");
  EXPECT_EQ(log->entries.back().kind, "TriggerExit");
}

TEST_F(ContactTest, ATriggerOnABodyReportsToTheChildAndTheBody) {
  Box("Post", {0, 0, 0}, {0.5f, 3, 0.5f});
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({-3, 0, 0});
  auto* body = car->AddComponent<RigidBody>();
  body->useGravity = false;
  GameObject* sensor = Box("Sensor", {-3, 0, 0}, {1, 1, 1}, 0, &car->transform());
  sensor->GetComponent<BoxCollider>()->isTrigger = true;
  auto* carLog = car->AddComponent<ContactLog>();
  auto* sensorLog = sensor->AddComponent<ContactLog>();
  body->SetVelocity({5, 0, 0});
  Step(80);
  EXPECT_EQ(sensorLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(carLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(carLog->Count("TriggerExit"), 1);
  EXPECT_EQ(carLog->First("TriggerEnter")->other, "Post");
  EXPECT_GT(car->transform().Position().x, 3.0f) << "the post never stopped it";
}

TEST_F(ContactTest, ACompoundChildsContactReachesTheChildAndTheBody) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({0, 1, 0});
  car->AddComponent<RigidBody>();
  GameObject* col = Box("Col", {0, 1, 0}, {1, 0.5f, 2}, 0, &car->transform());
  auto* carLog = car->AddComponent<ContactLog>();
  auto* colLog = col->AddComponent<ContactLog>();
  Step(60);
  EXPECT_EQ(carLog->Count("CollisionEnter"), 1);
  EXPECT_EQ(colLog->Count("CollisionEnter"), 1);
  EXPECT_EQ(floorLog->Count("CollisionEnter"), 1) << "one pair, heard once on the static side";
  EXPECT_EQ(floorLog->First("CollisionEnter")->other, "Col");
  EXPECT_NEAR(col->transform().Position().y, 0.25f, 0.02f);
}

TEST_F(ContactTest, EventsComeInColliderOrderWhateverBulletsOrder) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  // Dropped from the same height, they land in the same step.
  for (const char* name : {"C", "A", "D", "B"}) {
    const float x = float(name[0] - 'A') * 3.0f - 4.0f;
    Box(name, {x, 1, 0}, {1, 1, 1}, 1.0f);
  }
  Step(40);
  std::vector<std::string> order;
  for (const auto& e : floorLog->entries)
    if (e.kind == "CollisionEnter") order.push_back(e.other);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "D", "B"}));
}

TEST_F(ContactTest, LayersThatDoNotCollidePassThroughEachOther) {
  Physics::SetLayerCollision(3, 4, false);
  EXPECT_FALSE(Physics::GetLayerCollision(4, 3));
  EXPECT_TRUE(Physics::GetLayerCollision(3, 3));
  GameObject* shelf = Box("Shelf", {0, 0, 0}, {4, 0.2f, 4});
  shelf->SetLayer(4);
  GameObject* ghost = Box("Ghost", {0, 1, 0}, {1, 1, 1}, 1.0f);
  ghost->SetLayer(3);
  GameObject* solid = Box("Solid", {0, 1, 1.5f}, {1, 1, 1}, 1.0f);
  Step(60);
  EXPECT_LT(ghost->transform().Position().y, -1.0f);
  EXPECT_NEAR(solid->transform().Position().y, 0.6f, 0.02f);
  // Turning the pair back on applies to bodies already in the world.
  Physics::SetLayerCollision(3, 4, true);
  ghost->transform().SetPosition({0, 1, 0});
  ghost->GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
  Step(60);
  EXPECT_NEAR(ghost->transform().Position().y, 0.6f, 0.02f);
}

TEST_F(ContactTest, ARestingBodyThatFallsAsleepStopsStayingButNeverExits) {
  Floor();
  GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
  auto* log = box->AddComponent<ContactLog>();
  auto* body = box->GetComponent<RigidBody>();
  Step(400);  // Bullet puts still bodies to sleep after two seconds
  ASSERT_TRUE(body->IsSleeping());
  const int stays = log->Count("CollisionStay");
  Step(10);
  EXPECT_EQ(log->Count("CollisionStay"), stays);
  EXPECT_EQ(log->Count("CollisionExit"), 0);
  body->AddForce({0, 0, 1});
  Step();
  EXPECT_EQ(log->Count("CollisionStay"), stays + 1);
}

// Destroys its own object on its first contact.
class SelfDestruct : public Component {
 public:
  VOLTRIX_COMPONENT(SelfDestruct)
  int contacts = 0;
  void OnCollisionEnter(const Collision&) override {
    ++contacts;
    Destroy(&gameObject());
  }
};

// Deactivates whatever it touches, and explodes into a loose part with a body of its own.
class Breaker : public Component {
 public:
  VOLTRIX_COMPONENT(Breaker)
  void OnCollisionEnter(const Collision& collision) override {
    if (collision.gameObject().name == "Floor") {
      // Like a wreck coming loose: a child leaves and gets a body, the rest deactivates.
      Transform* part = transform().Find("Part");
      if (part) {
        part->SetParent(nullptr, true);
        part->gameObject().AddComponent<RigidBody>()->SetVelocity({0, 5, 0});
      }
      return;
    }
    if (collision.gameObject().name == "Victim") collision.gameObject().SetActive(false);
  }
};

TEST_F(ContactTest, DestroyingOrDeactivatingInsideCallbacksIsSafe) {
  Physics::SetAutoSimulation(true);
  Time::SetTimeScale(8);  // several steps per frame: destruction waits for the end of the frame
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  GameObject* doomed = Box("Doomed", {0, 1, 0}, {1, 1, 1}, 1.0f);
  doomed->AddComponent<SelfDestruct>();
  doomed->AddComponent<ContactLog>();
  GameObject* breaker = Box("Breaker", {3, 1, 0}, {1, 1, 1}, 1.0f);
  breaker->AddComponent<Breaker>();
  Box("Part", {3.75f, 1, 0}, {0.5f, 0.5f, 0.5f}, 0, &breaker->transform());
  GameObject* victim = Box("Victim", {2.8f, 3, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
  victim->AddComponent<ContactLog>();
  HeadlessDriver driver(engine, 50);
  driver.RunFrames(30);
  EXPECT_EQ(Find("Doomed"), nullptr);
  int doomedContacts = 0;
  for (const auto& e : floorLog->entries) doomedContacts += e.other == "Doomed";
  // At any time scale: an object being destroyed leaves the world at the next step.
  EXPECT_EQ(doomedContacts, 1);
  EXPECT_FALSE(Find("Victim")) << "deactivated by the breaker";
  ASSERT_NE(Find("Part"), nullptr);
  EXPECT_NE(Find("Part")->GetComponent<RigidBody>(), nullptr);
  EXPECT_EQ(Find("Part")->transform().Parent(), nullptr);
  driver.RunFrames(30);
  // The world goes on without them.
  const auto hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "Floor");
  Time::SetTimeScale(1);
}

// Takes the whole level away from inside a contact callback.
class LevelEnder : public Component {
 public:
  VOLTRIX_COMPONENT(LevelEnder)
  static inline int calls = 0;
  void OnCollisionEnter(const Collision& collision) override {
    ++calls;
    SceneManager::LoadMain("Menu");  // unloads every other scene, this world with it, at once
    EXPECT_FALSE(collision.collider) << "the floor went with its scene";
  }
};

TEST_F(ContactTest, ACallbackMayEndItsOwnWorld) {
  SceneManager::Register("Menu", [](Scene&) {});
  LevelEnder::calls = 0;
  Floor();
  for (float x : {-2.0f, 0.0f, 2.0f}) {  // three landings in one step: the first ends it all
    GameObject* box = Box("Box", {x, 1, 0}, {1, 1, 1}, 1.0f);
    box->AddComponent<LevelEnder>();
  }
  for (int i = 0; i < 60 && LevelEnder::calls == 0; ++i) Step();
  EXPECT_EQ(LevelEnder::calls, 1);
  EXPECT_EQ(SceneManager::ByName("Sim"), nullptr);
}

}  // namespace
}  // namespace voltrix::test
