/*
 * Pins the order and timing of component calls, the moment destroyed objects vanish, and the
 * lookups by name, tag and type. Recorders append to the shared Calls() list, which the fixture
 * empties at the start; the tests run whole frames and compare the list with an exact sequence.
 * Where setup or a first frame adds entries a test doesn't want, it clears the list again before
 * the part it measures. Handles are read before and after a frame, because destruction is marked
 * at once but carried out at the frame's end.
 */
#include "fixture.h"
#include "platform/core/live.h"

namespace voltrix::test {
namespace {

using ::testing::ElementsAre;

// Creates or destroys objects from inside its own Update, so tests can see what the running frame
// does with them.
class Spawner : public Recorder {
 public:
  VOLTRIX_COMPONENT(Spawner)
  using Recorder::Recorder;
  Handle<GameObject> spawned;
  Handle<GameObject> victim;
  void Update() override {
    // Logged before the work below, so "a:Update" stands ahead of the child's Awake and OnEnable
    // in the list.
    Recorder::Update();
    // An empty handle means no child yet. Once it is set, later updates skip this, so one child is
    // made while it lives.
    if (!spawned) {
      GameObject* child = GameObject::Create("child");
      child->AddComponent<Recorder>("child");
      spawned = child;
    }
    // The handle reads null after the frame that frees the victim, so the request is not repeated
    // on later frames.
    if (victim) Destroy(victim.Get());
  }
};

TEST_F(EngineTest, LifecycleRunsInOrderAndNewObjectsWaitForTheNextFrame) {
  GameObject* a = GameObject::Create("a");
  auto* spawner = a->AddComponent<Spawner>("a");
  spawner->recordUpdates = true;
  EXPECT_THAT(Calls(), ElementsAre("a:Awake", "a:OnEnable"));
  Calls().clear();
  Frames(1);
  // The spawned object wakes at once, starts before its first update, which is next frame.
  EXPECT_THAT(Calls(), ElementsAre("a:Start", "a:FixedUpdate", "a:Update", "child:Awake",
                                   "child:OnEnable", "a:LateUpdate"));
  Calls().clear();
  Frames(1);
  // The child's Start comes before the first fixed update of the frame, even that of the older
  // object. Within each pass the order is that of creation: a, then child.
  EXPECT_THAT(Calls(), ElementsAre("child:Start", "a:FixedUpdate", "child:FixedUpdate", "a:Update",
                                   "child:Update", "a:LateUpdate", "child:LateUpdate"));
}

TEST_F(EngineTest, ObjectDestroyedDuringUpdateGetsNoFurtherCallsAndGoesAtFrameEnd) {
  GameObject* a = GameObject::Create("a");
  auto* spawner = a->AddComponent<Spawner>("a");
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Recorder>("b");
  // Gets b's Start out of the way, so the next frame holds just its updates and its end.
  Frames(1);
  Calls().clear();
  Handle<GameObject> bHandle(b);
  spawner->victim = b;
  // Silences a's update entries alone. The child it spawned in the first frame still logs, which
  // is why the list is filtered by label below.
  spawner->recordUpdates = false;
  Frames(1);
  // b updates no more after a's Update asked for its destruction (a comes first in creation).
  std::vector<std::string> bCalls;
  // rfind with position 0 can match at the very start only, so it works as a prefix test.
  for (const auto& c : Calls())
    if (c.rfind("b:", 0) == 0) bCalls.push_back(c);
  // The fixed pass runs before Update, so b still gets that one call. Its Update and LateUpdate
  // are missing because a's Update marked it first.
  EXPECT_THAT(bCalls, ElementsAre("b:FixedUpdate", "b:OnDisable", "b:OnDestroy"));
  EXPECT_FALSE(bHandle);
}

TEST_F(EngineTest, HandleReadsNullOnlyAfterTheFrameEnds) {
  GameObject* o = GameObject::Create("o");
  Recorder* r = o->AddComponent<Recorder>();
  Handle<GameObject> object(o);
  Handle<Recorder> component(r);
  Destroy(o);
  // Destroy has only marked the object, so the handle still resolves and o may still be
  // dereferenced on the next line.
  EXPECT_TRUE(object);
  EXPECT_TRUE(o->IsBeingDestroyed());
  Frames(1);
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_EQ(object.Get(), nullptr);
  // A new object may reuse the slot; the old handle still reads null.
  GameObject* fresh = GameObject::Create("fresh");
  EXPECT_FALSE(object);
  EXPECT_EQ(Handle<GameObject>(fresh).Get(), fresh);
}

TEST_F(EngineTest, LiveReadsNullFromTheDestroyOnWhileGetWaitsForTheFrameEnd) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  // Passing false keeps the child's local pose. The pose doesn't matter here, only that destroying
  // the parent takes the child along.
  child->transform().SetParent(&parent->transform(), false);
  Recorder* onChild = child->AddComponent<Recorder>();
  GameObject* other = GameObject::Create("other");
  Recorder* alone = other->AddComponent<Recorder>();
  Handle<GameObject> childHandle(child);
  Handle<Recorder> childComponent(onChild);
  Handle<Recorder> aloneComponent(alone);
  Handle<GameObject> otherHandle(other);
  Destroy(parent);
  Destroy(alone);
  // Still there for the rest of the frame, but no longer alive: children and components
  // of a destroyed object go with it; a destroyed component goes without its object.
  EXPECT_EQ(childHandle.Get(), child);
  // Get and Live differ between Destroy and the end of the frame: Get still returns the pointer,
  // Live already returns null.
  EXPECT_EQ(Live(childHandle), nullptr);
  EXPECT_EQ(Live(childComponent), nullptr);
  EXPECT_EQ(Live(aloneComponent), nullptr);
  EXPECT_EQ(Live(otherHandle), other);
  Frames(1);
  EXPECT_EQ(Live(childHandle), nullptr);
  EXPECT_EQ(Live(otherHandle), other);
}

TEST(Handles, AHandleFromAnEarlierEngineReadsNullInTheNextOne) {
  // Declared outside the block so that it outlives the first engine and is read while the second
  // one is running.
  Handle<GameObject> stale;
  {
    Engine first;
    stale = GameObject::Create("old");
  }
  Engine second;
  GameObject::Create("new");  // takes the same slot the old object had
  EXPECT_EQ(stale.Get(), nullptr);
}

TEST_F(EngineTest, DestroyingAComponentKeepsItsObject) {
  GameObject* o = GameObject::Create("o");
  Recorder* r = o->AddComponent<Recorder>();
  r->recordUpdates = false;
  Handle<Recorder> h(r);
  Destroy(r);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);  // marked at once
  EXPECT_TRUE(h);                                   // freed only at the end of the frame
  Frames(1);
  EXPECT_FALSE(h);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  // Destroying the component leaves its object in place, still found by name.
  EXPECT_EQ(Find("o"), o);
}

TEST_F(EngineTest, ActivityFollowsTheHierarchy) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", &parent->transform());
  Recorder* r = child->AddComponent<Recorder>("child");
  r->recordUpdates = false;
  parent->SetActive(false);
  // ActiveSelf is the object's own switch and ignores the parent. ActiveInHierarchy also needs the
  // parent to be active.
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_FALSE(r->IsActiveAndEnabled());
  // The child is already inactive through its parent, so this changes its own switch without a
  // second OnDisable. The parent's return then isn't enough to wake it; the child's own switch has
  // to go back on too.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(child->ActiveInHierarchy());
  child->SetActive(true);
  EXPECT_TRUE(r->IsActiveAndEnabled());
  // Five switches give only one OnDisable and one OnEnable after the setup, and Awake is not
  // repeated.
  EXPECT_THAT(Calls(), ElementsAre("child:Awake", "child:OnEnable", "child:OnDisable",
                                   "child:OnEnable"));
}

TEST_F(EngineTest, InactiveObjectWakesOnFirstActivation) {
  GameObject* o = GameObject::Create("o");
  o->SetActive(false);
  Recorder* r = o->AddComponent<Recorder>();
  r->recordUpdates = false;
  // Even Awake is held back while the object is inactive, so two whole frames leave the list
  // empty.
  Frames(2);
  EXPECT_TRUE(Calls().empty());
  o->SetActive(true);
  Frames(1);
  EXPECT_THAT(Calls(), ElementsAre("r:Awake", "r:OnEnable", "r:Start"));
}

TEST_F(EngineTest, DisabledComponentSkipsUpdatesAndStartsWhenEnabled) {
  GameObject* o = GameObject::Create("o");
  Recorder* r = o->AddComponent<Recorder>();
  // Adding the component to an active object has already run Awake and OnEnable. Disabling it
  // before the first frame leaves Start pending until it is enabled again.
  r->SetEnabled(false);
  Frames(2);
  EXPECT_THAT(Calls(), ElementsAre("r:Awake", "r:OnEnable", "r:OnDisable"));
  Calls().clear();
  r->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(Calls(), ElementsAre("r:OnEnable", "r:Start", "r:FixedUpdate", "r:Update",
                                   "r:LateUpdate"));
}

// In its Update, switches another component off or on again.
class Switcher : public Recorder {
 public:
  VOLTRIX_COMPONENT(Switcher)
  using Recorder::Recorder;
  // A null target means this behaves as a plain Recorder, as in the first frame of the test below.
  Component* target = nullptr;
  bool enable = false;
  void Update() override {
    Recorder::Update();
    if (target) target->SetEnabled(enable);
  }
};

// Only a late update of its own; the other passes are the empty defaults.
class LateOnly : public Component {
 public:
  VOLTRIX_COMPONENT(LateOnly)
  int lateUpdates = 0;
  void LateUpdate() override { ++lateUpdates; }
};

TEST_F(EngineTest, ComponentSwitchedDuringAPassCountsFromThatPassOn) {
  // Creation order s, early, late is also the order of each pass, so the switcher acts before both
  // possible targets have had their Update.
  GameObject* s = GameObject::Create("s");
  auto* switcher = s->AddComponent<Switcher>("s");
  GameObject* before = GameObject::Create("before");
  auto* early = before->AddComponent<Recorder>("early");
  GameObject* after = GameObject::Create("after");
  auto* late = after->AddComponent<Recorder>("late");
  // Uses up the Start calls with no target set, so the cases list updates and switches only.
  Frames(1);
  struct Case {
    const char* what;
    Component* target;
    bool enable;
    std::vector<std::string> calls;
  };
  // The cases build on each other and can't be reordered. The first leaves late off, so in the
  // second late has no FixedUpdate and joins from the Update pass on; the third then begins with
  // everything enabled.
  const Case cases[] = {
      {"a later component switched off misses the rest of the frame", late, false,
       {"s:FixedUpdate", "early:FixedUpdate", "late:FixedUpdate", "s:Update", "late:OnDisable",
        "early:Update", "s:LateUpdate", "early:LateUpdate"}},
      {"a later component switched on again updates in the same pass", late, true,
       {"s:FixedUpdate", "early:FixedUpdate", "s:Update", "late:OnEnable", "early:Update",
        "late:Update", "s:LateUpdate", "early:LateUpdate", "late:LateUpdate"}},
      {"an earlier component switched off still had its turn", early, false,
       {"s:FixedUpdate", "early:FixedUpdate", "late:FixedUpdate", "s:Update", "early:OnDisable",
        "late:Update", "s:LateUpdate", "late:LateUpdate"}},
  };
  for (const Case& c : cases) {
    // Setting the same target state twice would log nothing new, so each case flips the state left
    // by the one before.
    switcher->target = c.target;
    switcher->enable = c.enable;
    Calls().clear();
    Frames(1);
    EXPECT_THAT(Calls(), ::testing::ElementsAreArray(c.calls)) << c.what;
  }
}

TEST_F(EngineTest, APassSkipsComponentsWithoutItButKeepsThoseWithIt) {
  GameObject* o = GameObject::Create("o");
  auto* lateOnly = o->AddComponent<LateOnly>();
  auto* recorder = o->AddComponent<Recorder>("r");
  Frames(3);
  EXPECT_EQ(lateOnly->lateUpdates, 3);
  // Off and on again, and a component added later: each pass still finds what it should.
  lateOnly->SetEnabled(false);
  Frames(1);
  lateOnly->SetEnabled(true);
  auto* second = o->AddComponent<LateOnly>();
  Calls().clear();
  Frames(2);
  // Three frames, none while disabled, then two more make 5. The second component was added after
  // the disabled frame and gets 2.
  EXPECT_EQ(lateOnly->lateUpdates, 5);
  EXPECT_EQ(second->lateUpdates, 2);
  EXPECT_THAT(Calls(), ElementsAre("r:FixedUpdate", "r:Update", "r:LateUpdate", "r:FixedUpdate",
                                   "r:Update", "r:LateUpdate"));
  static_cast<void>(recorder);
}

TEST_F(EngineTest, FindsByTagInCreationOrderAndByName) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c", &a->transform());
  // Tagged in the order b, c, a, and c is a child of a. The expected a, b, c therefore follows
  // neither tagging nor hierarchy, but creation.
  for (GameObject* o : {b, c, a}) o->tag = "Vehicle";
  GameObject* hidden = GameObject::Create("hidden");
  hidden->tag = "Vehicle";
  hidden->SetActive(false);
  EXPECT_THAT(FindGameObjectsWithTag("Vehicle"), ElementsAre(a, b, c));
  EXPECT_EQ(FindWithTag("Vehicle"), a);
  EXPECT_EQ(Find("c"), c);
  // Inactive objects are passed over by name as well as by tag, though the object still exists.
  EXPECT_EQ(Find("hidden"), nullptr);
  EXPECT_EQ(FindWithTag("Nothing"), nullptr);
}

struct Marker : Component {
  VOLTRIX_COMPONENT(Marker)
  int value = 0;
};

TEST_F(EngineTest, LooksUpComponentsOnChildrenAndParents) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", &root->transform());
  GameObject* leaf = GameObject::Create("leaf", &mid->transform());
  GameObject* off = GameObject::Create("off", &root->transform());
  mid->AddComponent<Marker>()->value = 1;
  leaf->AddComponent<Marker>()->value = 2;
  off->AddComponent<Marker>()->value = 3;
  off->SetActive(false);
  EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
  // root has no Marker of its own, so the search goes down and meets mid, value 1, before the
  // deeper leaf.
  EXPECT_EQ(root->GetComponentInChildren<Marker>()->value, 1);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 2u);
  // Passing true also counts the Marker on the inactive object: mid, leaf and off make 3.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 3u);
  // The upward search begins at the object itself, so leaf finds its own 2 and not mid's 1.
  EXPECT_EQ(leaf->GetComponentInParent<Marker>()->value, 2);
  EXPECT_EQ(root->GetComponentInParent<Marker>(), nullptr);
  EXPECT_EQ(leaf->transform().Root(), &root->transform());
  // The path is relative to the transform asked and doesn't include its own name.
  EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
}

}  // namespace
}  // namespace voltrix::test
