// Blob shadows: following a moving caster over the ground, placed once for static objects (when
// the ground exists), stretched for tall ones, and shown only on the presets without shadow maps.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "presentation/ground_shadows.h"
#include "presentation/options_menu.h"

namespace voltrix {
namespace {

// Layer index, not a mask: the tests below turn it into one with 1 << kGroundLayer. Only the boxes
// made by Ground() are put on it, so the downward search for ground cannot mistake a caster for
// the floor.
constexpr int kGroundLayer = 3;

// Members are built in the order declared, so the scratch preferences are installed before the
// engine exists and outlast it on teardown. The constructor body runs after them all, which is why
// it can already load a scene and create the light. Each test gets its own set.
class GroundShadows : public ::testing::Test {
 protected:
  GroundShadows() {
    Physics::Install(engine);
    SceneManager::Register("Road", [](Scene&) {});
    SceneManager::LoadMain("Road");
    light = GameObject::Create("ShadowLight");
    light->transform().SetRotation(QuatFromEuler({90.0f, 0.0f, 0.0f}));  // straight down
  }
  // A box of ground `size` centred at `centre`, turned by `euler`.
  GameObject* Ground(glm::vec3 centre, glm::vec3 size, glm::vec3 euler = glm::vec3(0.0f)) {
    GameObject* g = GameObject::Create("Ground");
    g->SetLayer(kGroundLayer);
    g->transform().SetPosition(centre);
    g->transform().SetRotation(QuatFromEuler(euler));
    // The surface lies half the height above the centre: a centre at y -0.5 with a height of 1
    // puts the top at y 0, the level most expected heights are counted from.
    g->AddComponent<BoxCollider>()->size = size;
    return g;
  }
  void Frames(int n) { driver.RunFrames(n); }

  ScratchStore store{"shadows"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  GameObject* light = nullptr;
};

TEST_F(GroundShadows, AMovingCastersShadowLiesFlatOnTheGroundBelowItAndStaysWhenItLeaves) {
  Ground({0, -0.5f, 0}, {20, 1, 20});
  Ground({30, 0, 0}, {20, 1, 20}, {0, 0, 20});  // a slope beside the flat
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({2, 3, 1});
  GameObject* blob = GameObject::Create("Shadow");
  ShadowOnGround* shadow = blob->AddComponent<ShadowOnGround>();
  shadow->caster = car;
  shadow->lightDirection = light;
  shadow->groundOffset = 0.05f;
  shadow->groundMask = 1 << kGroundLayer;
  Frames(2);
  // Straight down from (2, 3, 1) the ray meets the ground's top at y 0, and groundOffset lifts the
  // blob to 0.05 so it does not coincide with the surface.
  EXPECT_NEAR(glm::distance(blob->transform().Position(), glm::vec3(2, 0.05f, 1)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(blob->transform().Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);

  // On the slope it lies along the slope.
  car->transform().SetPosition({30, 8, 0});
  Frames(1);
  // Built from the same Euler angles as the sloping box, so a dot product of 1 means the blob took
  // on the surface's normal and did not stay upright.
  const glm::vec3 slopeUp = QuatFromEuler({0, 0, 20}) * glm::vec3(0, 1, 0);
  EXPECT_NEAR(glm::dot(blob->transform().Up(), slopeUp), 1.0f, 1e-4f);
  const glm::vec3 onSlope = blob->transform().Position();

  // Off the end of the world, or above the ray's reach: the shadow stays where it last lay.
  car->transform().SetPosition({200, 3, 0});
  Frames(1);
  // The flat ground ends at x 10 and the slope near x 39, so nothing lies below x 200. The
  // comparison is exact because a miss must leave the position unwritten.
  EXPECT_EQ(blob->transform().Position(), onSlope);
  // The flat ground does lie below this point, as the first step showed from y 3, so here the
  // height alone makes the ray miss.
  car->transform().SetPosition({2, 40, 1});
  Frames(1);
  EXPECT_EQ(blob->transform().Position(), onSlope);
}

TEST_F(GroundShadows, AStaticObjectsShadowWaitsForTheGroundAndIsPlacedOnce) {
  GameObject* post = GameObject::Create("Post");
  post->transform().SetPosition({4, 5, -2});
  GameObject* blob = GameObject::Create("PostShadow");
  // Starts hidden, so that its becoming active later can only come from the placement finding
  // ground.
  blob->SetActive(false);
  ShadowPlacement* placement = post->AddComponent<ShadowPlacement>();
  placement->lightTrans = light;
  placement->shadowObject = blob;
  placement->groundMask = 1 << kGroundLayer;
  Frames(5);
  EXPECT_FALSE(blob->ActiveSelf()) << "no ground yet";
  // The ground arrives after five frames of failed searches, which shows that the component keeps
  // trying. The box's top is at y 0, so the expected 0.1 is the gap left when the test sets no
  // offset.
  Ground({0, -1.0f, 0}, {20, 2, 20});
  Frames(2);
  EXPECT_TRUE(blob->ActiveSelf());
  EXPECT_NEAR(glm::distance(blob->transform().Position(), glm::vec3(4, 0.1f, -2)), 0.0f, 1e-4f);
  // Placed once: moving the object later leaves the shadow.
  post->transform().SetPosition({-4, 5, 2});
  Frames(2);
  EXPECT_NEAR(blob->transform().Position().x, 4.0f, 1e-4f);
}

TEST_F(GroundShadows, ATallObjectsShadowReachesToWhereTheLightMeetsTheGroundWithItsYawsOverride) {
  Ground({0, -0.5f, 0}, {60, 1, 60});
  // The light falls at 45 degrees towards +x: from 4 up it meets the ground 4 along.
  light->transform().SetRotation(LookRotation(glm::normalize(glm::vec3(1, -1, 0))));
  struct Case {
    float yaw;
    float length;  // expected z scale
    float shift;
  };
  // With the light at 45 degrees and the tower 4 up, the run along the ground is 4, and a stretch
  // is added to it. Yaw 0 matches the first override (1.5 + 4 = 5.5, shift 0.2) and yaw 90 the
  // second (3 + 4 = 7, shift -0.5). Yaw 45 matches neither and takes the general offsets (0.5 + 4
  // = 4.5, shift 0).
  for (const Case& c : {Case{0.0f, 1.5f + 4.0f, 0.2f}, Case{90.0f, 3.0f + 4.0f, -0.5f}, Case{45.0f, 0.5f + 4.0f, 0.0f}}) {
    SCOPED_TRACE(c.yaw);
    GameObject* tower = GameObject::Create("Tower");
    tower->transform().SetPosition({0, 4, 0});
    tower->transform().SetRotation(QuatFromEuler({0, c.yaw, 0}));
    GameObject* blob = GameObject::Create("TowerShadow");
    blob->SetActive(false);
    ShadowRiser* riser = tower->AddComponent<ShadowRiser>();
    riser->lightTrans = light;
    riser->shadowObject = blob;
    riser->offset = 0.1f;
    riser->groundMask = 1 << kGroundLayer;
    riser->scaleOffset = 0.5f;
    riser->positionOffset = 0.0f;
    // The three lists run in parallel: entry i of the overrides belongs to the yaw in entry i
    // here. An override replaces the general offset and is not added to it, or yaw 0 would give 6
    // and not 5.5.
    riser->rotations = {0.0f, 90.0f};
    riser->scaleOverrides = {1.5f, 3.0f};
    riser->positionOverrides = {0.2f, -0.5f};
    Frames(2);
    ASSERT_TRUE(blob->ActiveSelf());
    EXPECT_NEAR(blob->transform().LocalScale().z, c.length, 5e-3f);
    // It points from the foot to the light's ground point (+x), shifted along that line.
    EXPECT_NEAR(glm::dot(blob->transform().Forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-3f);
    // The tower stands at x 0 and the light runs towards +x, so the blob's x is the shift itself.
    EXPECT_NEAR(blob->transform().Position().x, c.shift, 1e-3f);
    EXPECT_NEAR(blob->transform().Position().y, 0.1f, 1e-3f);
    Destroy(tower);
    // The blob is not a child of the tower, so it has to be destroyed separately or it would
    // remain during the next case.
    Destroy(blob);
  }
}

TEST_F(GroundShadows, BlobShadowsShowOnlyOnThePresetsWithoutShadowMaps) {
  GameObject* panelObject = GameObject::Create("Options");
  OptionsMenu* options = panelObject->AddComponent<OptionsMenu>();
  UseBuiltInPresets(*options);
  // Saved before the first frame runs, so the menu finds it when it starts and the test begins on
  // preset 2.
  ASSERT_TRUE(Prefs().SetInt("Graphics", 2));
  GameObject* blob = MakeBlobShadow(nullptr, {2.0f, 4.0f}, options);
  GameObject* orphan = MakeBlobShadow(nullptr, {1.0f, 1.0f}, nullptr);
  Frames(1);
  EXPECT_FALSE(blob->ActiveSelf()) << "High draws real shadows";
  EXPECT_FALSE(orphan->ActiveSelf()) << "without options a standalone shadow stays hidden";
  // A step up from 2 wraps round to 0, so the loop passes through 0, 1 and 2 and ends on the
  // preset it began with.
  for (int expected : {0, 1, 2}) {
    options->ToggleGraphics(1);
    ASSERT_EQ(options->currentGraphics, expected);
    EXPECT_EQ(blob->ActiveSelf(), !QualitySettings::Presets()[static_cast<std::size_t>(expected)].shadows)
        << "preset " << expected;
  }
  // The loop takes its expectation from the preset table; these lines fix the answer for each
  // index, so a change to the table's shadow flags shows up here.
  EXPECT_TRUE(StandaloneShadow::ShownOn(0));
  EXPECT_TRUE(StandaloneShadow::ShownOn(1));
  EXPECT_FALSE(StandaloneShadow::ShownOn(2));
  EXPECT_FALSE(StandaloneShadow::ShownOn(3));
  // What a blob is: a disc the scan leaves alone, casting and catching no real shadows.
  const MeshRenderer* disc = blob->GetComponentInChildren<MeshRenderer>(true);
  // The loop ended on preset 2 with the blob hidden, so the search has to take in inactive objects
  // to find the disc.
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->gameObject().tag, "NoScan");
  EXPECT_FALSE(disc->castShadows);
  EXPECT_EQ(disc->sharedMaterial(), BlobShadowMaterial());
  EXPECT_EQ(disc->WorldBounds().Size().x, 2.0f);
  EXPECT_EQ(disc->WorldBounds().Size().z, 4.0f);
  // The quality level is set through a static call and is not held by the fixture, so the test
  // leaves it at a definite value.
  QualitySettings::Set(QualitySettings::Presets().back());
}

TEST_F(GroundShadows, EveryCopyOfAVehicleModelCarriesAShadowThatFollowsIt) {
  Ground({0, -0.5f, 0}, {40, 1, 40});
  GameObject* panelObject = GameObject::Create("Options");
  OptionsMenu* options = panelObject->AddComponent<OptionsMenu>();
  UseBuiltInPresets(*options);
  GameObject* model = GameObject::Create("CarModel");
  // The model serves as an inactive template; the copy made from it is switched on separately
  // below.
  model->SetActive(false);
  GameObject* body = GameObject::Create("Body", &model->transform());
  body->tag = "Body";
  body->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({2.0f, 1.0f, 4.0f}, {0, 0.5f, 0})));
  // The shadow is added to the model before it is copied, so the copy brings its own GroundShadow
  // child, which must follow the copy and not the model it came from.
  AddVehicleShadows({model}, light, options, 1 << kGroundLayer);
  GameObject* car = Instantiate(*model, glm::vec3(5, 2, 5), QuatFromEuler({0, 30, 0}));
  car->SetActive(true);
  Frames(2);
  const Transform* shadow = car->transform().Find("GroundShadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->gameObject().ActiveInHierarchy()) << "Low: the blob grounds the car";
  EXPECT_NEAR(glm::distance(shadow->Position(), glm::vec3(5, 0.03f, 5)), 0.0f, 1e-3f);
  // It turns with the car about the vertical, lying flat.
  EXPECT_NEAR(glm::dot(shadow->Forward(), car->transform().Forward()), 1.0f, 1e-3f);
  car->transform().SetPosition({-6, 1, 3});
  Frames(1);
  // The car dropped from y 2 to y 1 as it moved, yet the shadow's height stays 0.03: it is
  // measured from the ground, not from the car.
  EXPECT_NEAR(glm::distance(shadow->Position(), glm::vec3(-6, 0.03f, 3)), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace voltrix
