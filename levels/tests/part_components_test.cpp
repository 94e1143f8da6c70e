// The level screen hands every moving part of its templates to the builder registered for its
// kind, in an order that lets one behaviour refer to another, and hands the runner and the
// roads to theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "levels/level_content.h"
#include "levels/part_components.h"
#include "levels/tests/temp_store.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {
namespace {

// Registers a recording builder for each mechanism kind, composes a level screen from the game's
// content, and checks which parts reached which builder, under which owner and in what order. The
// recorders write through three file-level pointers, which the fixture aims at its own vectors
// while it lives and nulls when it ends. Composing happens in the fixture's constructor, so test
// bodies mostly inspect what has already been recorded. Two fixture-free tests at the end cover
// the car decorator registry and the hierarchy search on a bare engine.
struct Call {
  std::string kind, part, owner;
};

// What the registered builders saw; null while no test listens (the registry outlives tests).
std::vector<Call>* calls = nullptr;
// Parts already handed to a builder, to check a stopper's platform came first.
std::vector<const GameObject*>* built = nullptr;
// Gets one entry for each stopper built: the platform's name if that platform had already been
// handed over, otherwise "(not yet built)".
std::vector<std::string>* stopperPlatformsSeen = nullptr;

void RegisterRecorders() {
  for (const std::string& kind : kMechanismKinds)
    RegisterPartBuilder(kind, [kind](GameObject& part, GameObject& owner, const MechanismContent& m, const PartLinks& links) {
      // This one test guards all three pointers, so they must be set and cleared together.
      if (!calls) return;
      EXPECT_NE(links.content, nullptr);
      EXPECT_NE(links.screen, nullptr);
      calls->push_back({kind, part.name, owner.name});
      if (kind == "elevatorStopper") {
        // The stopper names its platform by text, so the lookup starts at the owning template. A
        // name that is not found counts as not yet built.
        GameObject* platform = FindInHierarchy(owner, m.elevator);
        const bool first = platform && std::find(built->begin(), built->end(), platform) != built->end();
        stopperPlatformsSeen->push_back(first ? m.elevator : "(not yet built)");
      }
      // Added after the stopper check, so a part counts as built only for calls that come later.
      built->push_back(&part);
    });
}

class PartComponentsTest : public ::testing::Test {
 protected:
  // Content is loaded once and shared by the suite, so a test that wants to change it must work on
  // a copy.
  static void SetUpTestSuite() {
    GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = new GameContent(std::move(*read.content));
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }
  // The pointers and recorders have to be in place before ComposeLevelScreen, because the builders
  // run inside it and a recorder with a null target drops the call.
  PartComponentsTest() {
    calls = &recorded;
    built = &builtParts;
    stopperPlatformsSeen = &platforms;
    RegisterRecorders();
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
    screen = ComposeLevelScreen(*content);
  }
  // The recorders stay registered after this fixture, so nulling the pointers turns them into
  // no-ops before the vectors they point at are destroyed.
  ~PartComponentsTest() override {
    calls = nullptr;
    built = nullptr;
    stopperPlatformsSeen = nullptr;
  }
  // Keeps the recorded order, so the first entry is the first part of that kind that was built.
  std::vector<Call> Of(const std::string& kind) const {
    std::vector<Call> out;
    for (const Call& c : recorded)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  static GameContent* content;
  std::vector<Call> recorded;
  std::vector<const GameObject*> builtParts;
  std::vector<std::string> platforms;
  TempStore store;
  Engine engine;
  // Members are destroyed in reverse order: the screen goes before the engine, and the engine
  // before the store.
  LevelScreen screen;
};

GameContent* PartComponentsTest::content = nullptr;

TEST_F(PartComponentsTest, EveryMechanismReachesItsBuilderOnceWithItsPartAndTemplate) {
  // One call per mechanism of the content, however deep its part lies.
  std::size_t expected = 0;
  // A std::function rather than a plain lambda, since it has to call itself by name to reach
  // nested children.
  const std::function<void(const std::vector<PrimitiveContent>&)> count = [&](const std::vector<PrimitiveContent>& parts) {
    for (const PrimitiveContent& p : parts) {
      expected += p.mechanisms.size();
      count(p.children);
    }
  };
  for (const PieceContent& p : content->pieces) count(p.parts);
  for (const AccessoryContent& a : content->accessories) count(a.parts);
  EXPECT_EQ(recorded.size(), expected);
  ASSERT_EQ(screen.mechanisms.size(), expected);

  const std::vector<Call> lifts = Of("elevator");
  ASSERT_FALSE(lifts.empty());
  EXPECT_EQ(lifts[0].part, "Platform");
  EXPECT_EQ(lifts[0].owner, "Lift");
  // A hung part three levels down still names the piece it belongs to.
  bool hammer = false;
  for (const Call& c : Of("joint")) hammer = hammer || (c.part == "Hammer 1" && c.owner == "Hammer Run");
  EXPECT_TRUE(hammer);
  for (const Call& c : Of("enemySpawner")) EXPECT_EQ(c.owner, "Getaway Start");
}

TEST_F(PartComponentsTest, AStopperIsBuiltAfterThePlatformItHolds) {
  // Kind by kind, not part by part: even listed first, the stopper finds its platform built.
  GameContent reordered = *content;
  for (PieceContent& piece : reordered.pieces) {
    if (piece.name != "Lift") continue;
    auto& parts = piece.parts;
    const auto stopper = std::find_if(parts.begin(), parts.end(), [](const PrimitiveContent& p) {
      return !p.mechanisms.empty() && p.mechanisms[0].kind == "elevatorStopper";
    });
    ASSERT_NE(stopper, parts.end());
    // Moves the stopper to the front and shifts the parts before it back by one: platform, other,
    // stopper becomes stopper, platform, other.
    std::rotate(parts.begin(), stopper, stopper + 1);
  }
  // The constructor's own composition has already filled this list, so it is emptied to judge only
  // the reordered content.
  platforms.clear();
  ComposeLevelScreen(reordered);
  ASSERT_FALSE(platforms.empty());
  for (const std::string& seen : platforms) EXPECT_EQ(seen, "Platform");
}

TEST_F(PartComponentsTest, PartsGetTheBodiesLayersAndInvisibleTriggersTheyDescribe) {
  GameObject* lift = nullptr;
  for (const Handle<TrackPiece>& piece : screen.builder->trackPieces)
    if (piece && piece->gameObject().name == "Lift") lift = &piece->gameObject();
  ASSERT_NE(lift, nullptr);
  GameObject* platform = FindInHierarchy(*lift, "Platform");
  GameObject* zone = FindInHierarchy(*lift, "Ride Zone");
  ASSERT_TRUE(platform && zone);
  const RigidBody* body = platform->GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic);
  // As a child of the platform, the zone moves along with it.
  EXPECT_EQ(zone->transform().Parent(), &platform->transform());
  EXPECT_EQ(zone->Layer(), 8);
  const BoxCollider* trigger = zone->GetComponent<BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->isTrigger);
  EXPECT_EQ(zone->GetComponent<MeshRenderer>(), nullptr) << "an empty part draws nothing";
  // Templates stay switched off: nothing of a catalogue acts until a road copy of it does.
  EXPECT_FALSE(lift->ActiveSelf());
}

TEST_F(PartComponentsTest, RunnerLinksReachOnlyTheKindTheyAreFor) {
  std::vector<std::string> linked;
  RegisterRunnerLink("enemySpawner", [&](GameObject& part, GameObject& runner) {
    linked.push_back(part.name + "->" + runner.name);
  });
  GameObject* runner = GameObject::Create("CarCode");
  LinkPartsToRunner(screen, *runner);
  // The link captures a local vector by reference, so it must be replaced before the test returns.
  RegisterRunnerLink("enemySpawner", nullptr);
  // Comparing the whole list also catches a second call or a part of another kind.
  EXPECT_EQ(linked, (std::vector<std::string>{"Getaway Spawner->CarCode"}));
}

TEST_F(PartComponentsTest, RoadBuildersSeeEveryRoadObjectWithItsContent) {
  ASSERT_EQ(screen.roads.size(),
            [&] { std::size_t n = 0; for (const PackContent& p : content->packs) n += p.roads.size(); return n; }());
  int scripted = 0;
  for (const LevelScreen::RoadObject& each : screen.roads) {
    ASSERT_TRUE(each.object);
    // The road's object is the one the level catalogue holds for it.
    const Road* road = each.object->GetComponent<Road>();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->name, each.road.name);
    // has_value adds 0 or 1, so this counts the roads whose scripted car arrived with their
    // content.
    scripted += each.road.scriptedCar.has_value();
  }
  EXPECT_GT(scripted, 0);
}

TEST(PartRegistryTest, CarDecoratorsRunInNameOrderAndAReplacedOneRunsOnce) {
  Engine engine;
  std::vector<std::string> order;
  // Registered in reverse on purpose: "zz-test-first" sorts before "zz-test-second", so the
  // expected order cannot come from registration order. "old" must not appear, because the later
  // registration under the same name takes its place.
  RegisterCarDecorator("zz-test-second", [&](GameObject&, const PartLinks&) { order.push_back("second"); });
  RegisterCarDecorator("zz-test-first", [&](GameObject&, const PartLinks&) { order.push_back("old"); });
  RegisterCarDecorator("zz-test-first", [&](GameObject&, const PartLinks&) { order.push_back("first"); });
  GameObject* car = GameObject::Create("Car");
  DecorateCarTemplate(*car, {});
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  // Both decorators hold a reference to the local order vector, so removing them is also needed to
  // keep the registry free of dangling callbacks.
  RegisterCarDecorator("zz-test-first", nullptr);
  RegisterCarDecorator("zz-test-second", nullptr);
  order.clear();
  DecorateCarTemplate(*car, {});
  EXPECT_TRUE(order.empty()) << "an empty registration removes the decorator";
}

TEST(PartRegistryTest, FindInHierarchyLooksThroughInactiveObjects) {
  Engine engine;
  GameObject* root = GameObject::Create("Root");
  GameObject* hidden = GameObject::Create("Hidden", &root->transform());
  hidden->SetActive(false);
  GameObject* deep = GameObject::Create("Deep", &hidden->transform());
  EXPECT_EQ(FindInHierarchy(*root, "Deep"), deep);
  // The search includes the object it starts from, not just its descendants.
  EXPECT_EQ(FindInHierarchy(*root, "Root"), root);
  EXPECT_EQ(FindInHierarchy(*root, "Nowhere"), nullptr);
}

}  // namespace
}  // namespace voltrix
