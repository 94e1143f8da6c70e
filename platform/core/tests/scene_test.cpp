/*
 * Exercises scenes: which one an object belongs to, what unloading and reloading destroy and when,
 * and how worlds are attached. New objects go to the active scene unless they are given a parent,
 * whose scene they then join. Unloading hides a scene and its objects at once, while their handles
 * stay set until the frame ends. Tests therefore check the state both before and after running a
 * frame.
 */
#include "fixture.h"

namespace voltrix::test {
namespace {

// starts is shared by all instances and so counts across a reload, while updates begins at zero
// with each new component.
struct Counter : Component {
  VOLTRIX_COMPONENT(Counter)
  static inline int starts = 0;
  int updates = 0;
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};

TEST_F(EngineTest, UnloadedSceneObjectsAreNeverUpdatedAgainAndGoByTheEndOfTheFrame) {
  Scene* sim = SceneManager::Create("Simulation0");
  SceneManager::SetActive(sim);
  GameObject* car = GameObject::Create("car");
  // Switching the active scene back doesn't move the car, which stays in the scene it was created
  // in.
  SceneManager::SetActive(SceneManager::Main());
  Counter* counter = car->AddComponent<Counter>();
  EXPECT_EQ(car->GetScene(), sim);
  Frames(2);
  EXPECT_EQ(counter->updates, 2);
  Handle<GameObject> handle(car);
  Handle<Scene> simHandle(sim);
  AsyncOperation unload = SceneManager::UnloadAsync(sim);
  EXPECT_FALSE(unload.IsDone());
  EXPECT_FALSE(SceneManager::IsValid(simHandle));
  EXPECT_EQ(Find("car"), nullptr);
  EXPECT_EQ(counter->updates, 2);
  Frames(1);
  EXPECT_TRUE(unload.IsDone());
  EXPECT_FALSE(handle);
  EXPECT_FALSE(simHandle);
}

TEST_F(EngineTest, ObjectsJoinTheSceneOfTheirParentAndMoveBetweenScenes) {
  Scene* a = SceneManager::Create("a");
  GameObject* root = GameObject::Create("root");
  SceneManager::MoveToScene(*root, *a);
  GameObject* child = GameObject::Create("child", &root->transform());
  EXPECT_EQ(child->GetScene(), a);
  GameObject* other = GameObject::Create("other");
  EXPECT_EQ(other->GetScene(), SceneManager::Main());
  child->transform().SetParent(&other->transform());
  EXPECT_EQ(child->GetScene(), SceneManager::Main());
  // The child left scene a along with its parent, so only root remains there.
  EXPECT_EQ(a->RootObjects(), std::vector<GameObject*>{root});
}

TEST_F(EngineTest, AdditiveLoadBuildsARegisteredSceneUnderItsName) {
  SceneManager::Register("Multiplayer", [](Scene&) { GameObject::Create("opponent")->tag = "MultiplayerCar"; });
  EXPECT_EQ(SceneManager::LoadAdditive("Nowhere"), nullptr);
  Scene* mp = SceneManager::LoadAdditive("Multiplayer");
  ASSERT_NE(mp, nullptr);
  EXPECT_EQ(SceneManager::ByName("Multiplayer"), mp);
  // The builder doesn't say where its object goes; it still lands in the scene being loaded, and
  // the active scene is a different one afterwards.
  EXPECT_EQ(FindWithTag("MultiplayerCar")->GetScene(), mp);
  EXPECT_NE(SceneManager::Active(), mp);
}

TEST_F(EngineTest, ReloadRestartsEveryComponentAndKeepsPersistentObjects) {
  int builds = 0;
  // Holds builds by reference, so that variable has to live as long as the builder may run.
  SceneManager::Register("Main", [&builds](Scene&) {
    ++builds;
    GameObject::Create("menu")->AddComponent<Counter>();
  });
  SceneManager::LoadMain("Main");
  GameObject* music = GameObject::Create("music");
  music->tag = "Music";
  SceneManager::DontDestroyOnLoad(*music);
  Handle<GameObject> oldMenu(Find("menu"));
  // The count is static and may hold starts from earlier tests in the same process.
  Counter::starts = 0;
  Frames(2);
  EXPECT_EQ(Counter::starts, 1);
  SceneManager::ReloadMain();
  EXPECT_TRUE(oldMenu);  // not before the frame ends
  Frames(1);
  EXPECT_FALSE(oldMenu);
  EXPECT_EQ(builds, 2);
  GameObject* newMenu = Find("menu");
  ASSERT_NE(newMenu, nullptr);
  // The reload took place at the end of that frame, so the new menu exists but has had no Start or
  // Update yet.
  EXPECT_EQ(newMenu->GetComponent<Counter>()->updates, 0);
  Frames(1);
  EXPECT_EQ(Counter::starts, 2);
  EXPECT_EQ(FindWithTag("Music"), music);
  // One 0.02 s frame has passed since the reload; the time before it isn't counted.
  EXPECT_FLOAT_EQ(Time::TimeSinceLevelLoad(), 0.02f);
}

struct TestWorld : SceneWorld {};

TEST_F(EngineTest, AWorldFactoryGivesWorldsToEveryScene) {
  Scene* early = SceneManager::Create("early");
  EXPECT_EQ(early->World(), nullptr);
  SceneManager::SetWorldFactory([](Scene&) { return std::make_unique<TestWorld>(); });
  // The factory also reaches scenes that existed before it was set.
  EXPECT_NE(early->World(), nullptr);
  EXPECT_NE(SceneManager::Main()->World(), nullptr);
  EXPECT_NE(SceneManager::Create("late")->World(), nullptr);
}

TEST_F(EngineTest, SceneNamesMayRepeatWhileTheOldOneUnloads) {
  Scene* first = SceneManager::Create("Sim0");
  SceneManager::UnloadAsync(first);
  Scene* second = SceneManager::Create("Sim0");
  // Both scenes exist until the frame ends, but the lookup already skips the unloading one.
  EXPECT_EQ(SceneManager::ByName("Sim0"), second);
  Frames(1);
  EXPECT_EQ(SceneManager::ByName("Sim0"), second);
}

}  // namespace
}  // namespace voltrix::test
