// Drawing tests: what lands on the pixels, under Xvfb with Mesa's llvmpipe in CI.
#include "platform/render/renderer.h"

#include <algorithm>

#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/render/debug_lines.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/skid_marks.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using test::AddCamera;
using test::AddMeshObject;
using test::Describe;
using test::RenderFixture;

// Compares red, green and blue and leaves alpha out. The byte values widen to int before
// subtracting, so a negative difference does not wrap around.
bool Near(glm::u8vec4 actual, glm::u8vec4 expected, int tolerance = 3) {
  return std::abs(actual.r - expected.r) <= tolerance &&
         std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

struct PixelBox {
  // Starts inside out, with minimum above maximum, so the first matching pixel sets all four
  // sides. If nothing matches, the box stays that way.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Finds the smallest box around all pixels close to a colour. The tolerance of 8 is looser than
// the default of Near, and the object must have a colour nothing else in the picture uses.
PixelBox BoxOf(const Image& image, glm::u8vec4 color) {
  PixelBox box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Near(image.At(x, y), color, 8)) {
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
      }
  return box;
}

using Drawing = RenderFixture;

// Compares two independent paths from world to pixels: the camera's own projection of the corners
// and what the renderer really drew.
TEST_F(Drawing, UnitCubeLandsOnThePixelsThatWorldToViewportPredicts) {
  Camera* camera = AddCamera({2.0f, 3.0f, -5.0f}, {0.4f, 0.3f, 1.0f});
  const glm::vec3 center(0.4f, 0.3f, 1.0f);
  const glm::vec3 euler(20, 30, 10);
  GameObject* cube =
      AddMeshObject("Cube", BoxMesh(), {Material::Create("unlit", {1, 0, 0, 1})}, center, euler);
  const Image image = Render();

  PixelBox predicted;
  const glm::mat4 pose = cube->transform().LocalToWorldMatrix();
  // The three bits of the counter choose the side on x, y and z, so 5 is (0.5, -0.5, 0.5). The
  // outline of a projected cube is bounded by its corners, so these eight are enough.
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                          (corner & 4) ? 0.5f : -0.5f);
    const glm::vec3 v = camera->WorldToViewportPoint(glm::vec3(pose * glm::vec4(local, 1)));
    // Viewport y runs up while picture rows run down, hence 1 - y.
    const int x = static_cast<int>(v.x * kWidth), y = static_cast<int>((1 - v.y) * kHeight);
    predicted.minX = std::min(predicted.minX, x);
    predicted.maxX = std::max(predicted.maxX, x);
    predicted.minY = std::min(predicted.minY, y);
    predicted.maxY = std::max(predicted.maxY, y);
  }
  const PixelBox drawn = BoxOf(image, {255, 0, 0, 255});
  // One pixel of slack covers the difference between cutting off a coordinate and the renderer's
  // rule for which pixels an edge covers.
  EXPECT_NEAR(drawn.minX, predicted.minX, 1);
  EXPECT_NEAR(drawn.maxX, predicted.maxX, 1);
  EXPECT_NEAR(drawn.minY, predicted.minY, 1);
  EXPECT_NEAR(drawn.maxY, predicted.maxY, 1);
  EXPECT_TRUE(Near(PixelAt(image, *camera, center), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(image.At(0, 0), {0, 0, 0, 255})) << Describe(image.At(0, 0));
}

TEST_F(Drawing, LookingAlongForwardPutsPlusXOnTheRight) {
  AddCamera({0, 0, 0}, {0, 0, 10});
  AddMeshObject("Right", BoxMesh(), {Material::Create("unlit", {1, 0, 0, 1})}, {3, 0, 10});
  AddMeshObject("Left", BoxMesh(), {Material::Create("unlit", {0, 0, 1, 1})}, {-3, 0, 10});
  AddMeshObject("Up", BoxMesh(), {Material::Create("unlit", {0, 1, 0, 1})}, {0, 3, 10});
  const Image image = Render();
  // Each cube has a pure colour of its own, so its box can be found without knowing where it
  // should be.
  const PixelBox red = BoxOf(image, {255, 0, 0, 255}), blue = BoxOf(image, {0, 0, 255, 255});
  const PixelBox green = BoxOf(image, {0, 255, 0, 255});
  EXPECT_GT(red.minX, kWidth / 2);
  EXPECT_LT(blue.maxX, kWidth / 2);
  EXPECT_LT(green.maxY, kHeight / 2);  // picture rows run top down
}

// A lit white cube under a known sun.
class LitCube : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // The base SetUp may have skipped or failed, and then there is no renderer to draw with.
    if (IsSkipped() || HasFatalFailure()) return;
    camera = AddCamera({0, 1.5f, -4}, {0, 0, 0});
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetRotation(QuatFromEuler({50, 20, 0}));
    Light* light = sun->AddComponent<Light>();
    light->color = {1, 1, 1, 1};
    // Equal sky and ground ambient gives each face the same base light, so differences between
    // faces come from the sun.
    light->ambientSky = light->ambientGround = {0.2f, 0.2f, 0.2f, 1};
    cube = AddMeshObject("Cube", BoxMesh(), {material}, {0, 0, 0}, {0, 25, 0});
  }
  // The pixel on the lit front face.
  glm::u8vec4 Face() { return PixelAt(Render(), *camera, {0, 0.1f, -0.45f}); }
  Camera* camera = nullptr;
  GameObject* cube = nullptr;
  // Kept as a member so a test can change it after SetUp; the cube holds the same pointer and
  // shows the change in the next render.
  MaterialPtr material = Material::Create("lit", {1, 1, 1, 1});
};

TEST_F(LitCube, ColourChangeRecoloursThePixels) {
  const glm::u8vec4 white = Face();
  // A white surface under white light and grey ambient must stay neutral, so the three channels
  // are equal.
  EXPECT_GT(white.r, 100);
  EXPECT_EQ(white.r, white.g);
  EXPECT_EQ(white.g, white.b);
  material->SetColor({0, 1, 0, 1});
  const glm::u8vec4 green = Face();
  EXPECT_EQ(green.r, 0);
  EXPECT_EQ(green.b, 0);
  // Green reaches the same level as it did in white, because each channel is lit on its own.
  EXPECT_NEAR(green.g, white.g, 1);
  // Lighting shades faces: the lit face is brighter than one turned from the sun.
  EXPECT_GT(white.r, PixelAt(Render(), *camera, {0.6f, 0.1f, 0.2f}).g + 10);
}

TEST_F(LitCube, AnOwnMaterialRecoloursOneRendererAndNotTheOthers) {
  GameObject* twin = AddMeshObject("Twin", BoxMesh(), {material}, {1.6f, 0, 0});
  // material() gives the twin a private copy before the colour is set. Using sharedMaterial() here
  // would turn the first cube blue as well.
  twin->GetComponent<MeshRenderer>()->material()->SetColor({0, 0, 1, 1});
  const Image image = Render();
  const glm::u8vec4 mine = PixelAt(image, *camera, {0, 0.1f, -0.45f});
  const glm::u8vec4 twins = PixelAt(image, *camera, {1.6f, 0.1f, -0.5f});
  EXPECT_GT(mine.r, 100) << Describe(mine);
  EXPECT_EQ(twins.r, 0) << Describe(twins);
  EXPECT_GT(twins.b, 50) << Describe(twins);
}

TEST_F(LitCube, TheEmissionSwitchAddsTheEmissionColour) {
  // A black base reflects nothing, so whatever the face shows comes from emission alone.
  material->SetColor({0, 0, 0, 1});
  material->SetColor("_EmissionColor", {1.0f, 0.5f, 0.0f, 1});
  const glm::u8vec4 off = Face();
  // The emission colour is already set, but it must stay invisible until the switch is on.
  EXPECT_TRUE(Near(off, {0, 0, 0, 255})) << Describe(off);
  material->SetEmission(true);
  const glm::u8vec4 on = Face();
  EXPECT_TRUE(Near(on, {255, 128, 0, 255}, 2)) << Describe(on);
  material->SetEmission(false);
  EXPECT_TRUE(Near(Face(), {0, 0, 0, 255}));
}

TEST_F(LitCube, BrightnessScalesTheColourButNotItsAlpha) {
  // This local name hides the fixture's renderer inside the test. Face() still draws with the
  // fixture's.
  MeshRenderer* renderer = cube->GetComponent<MeshRenderer>();
  const MaterialPtr ember = Material::Create("unlit", {0.4f, 0.2f, 0.1f, 1});
  renderer->SetSharedMaterials({ember});
  // With no brightness set the colour is drawn as it is: 0.4, 0.2 and 0.1 become 102, 51 and 26.
  EXPECT_TRUE(Near(Face(), {102, 51, 26, 255}, 2)) << Describe(Face());
  const struct {
    float brightness;
    glm::u8vec4 expected;
  } cases[] = {{2.0f, {204, 102, 51, 255}}, {0.5f, {51, 26, 13, 255}}, {4.0f, {255, 204, 102, 255}}, {0.0f, {0, 0, 0, 255}}};
  for (const auto& c : cases) {
    ember->SetFloat("_Brightness", c.brightness);
    EXPECT_TRUE(Near(Face(), c.expected, 2)) << c.brightness << ": " << Describe(Face());
  }
}

TEST_F(LitCube, SharedMaterialsReplacedAndRestoredDrawAsBefore) {
  MeshRenderer* renderer = cube->GetComponent<MeshRenderer>();
  const glm::u8vec4 before = Face();
  const std::vector<MaterialPtr> recorded = renderer->sharedMaterials();
  renderer->SetSharedMaterials({Material::Create("unlit", {1, 0, 1, 1})});
  EXPECT_TRUE(Near(Face(), {255, 0, 255, 255}));
  renderer->SetSharedMaterials(recorded);
  // Exact equality is possible because the scene and the light did not change between the two
  // renders.
  EXPECT_EQ(Face(), before);
  // A disabled renderer draws nothing, which leaves the black clear colour where the face was.
  renderer->SetEnabled(false);
  EXPECT_TRUE(Near(Face(), {0, 0, 0, 255}));
}

// A tall white box from y = 0 to 4 seen head on, drawn with the scan material.
class ScanCut : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    camera = AddCamera({0, 2, -6}, {0, 2, 0});
    scan->SetColor("_EmissionColor", {0, 1, 1, 1});
    scan->SetFloat("_LineWidth", 0.2f);
    // A spacing of 10 is more than the tower's height of 4, so no second grid line comes near the
    // sampled heights.
    scan->SetFloat("_GridSpacing", 10.0f);
    AddMeshObject("Tower", BoxMesh({1.5f, 4, 1.5f}, {0, 2, 0}), {scan}, {0, 0, 0});
  }
  // Samples the front face of the tower, which lies at z = -0.75, a little off its middle line.
  glm::u8vec4 At(const Image& image, float height) {
    return PixelAt(image, *camera, {0.1f, height, -0.75f});
  }
  Camera* camera = nullptr;
  MaterialPtr scan = Material::Create("scan", {0.8f, 0.2f, 0.2f, 1});
};

TEST_F(ScanCut, HidesWhatLiesAboveTheCutAndGlowsJustBelowIt) {
  // A cut value of -2 stands the cut (and the grid) at world height 2.
  scan->SetFloat("_CutHeight", -2.0f);
  const Image image = Render();
  // The three heights lie well under the cut, above it, and 0.05 below it, within the line width
  // of 0.2.
  const glm::u8vec4 below = At(image, 1.0f), above = At(image, 3.0f), edge = At(image, 1.95f);
  EXPECT_GT(below.r, 40) << Describe(below);
  EXPECT_TRUE(Near(above, {0, 0, 0, 255})) << Describe(above);
  // The glowing line: far more cyan right under the cut than lower down.
  EXPECT_GT(edge.g, below.g + 80) << Describe(edge) << " against " << Describe(below);
  EXPECT_GT(edge.b, below.b + 80);
  // Every pixel row above the cut is empty across the tower.
  const int cutRow =
      static_cast<int>((1 - camera->WorldToViewportPoint({0, 2.05f, -0.75f}).y) * kHeight);
  // The scan starts from a row at height 2.05, slightly above the cut, so edge rounding cannot
  // fail it. The assertion stops at the first wrong pixel instead of reporting thousands.
  for (int y = 0; y < cutRow; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_TRUE(Near(image.At(x, y), {0, 0, 0, 255})) << x << "," << y;
}

TEST_F(ScanCut, AFallingCutValueRevealsMore) {
  scan->SetFloat("_CutHeight", -2.0f);
  EXPECT_TRUE(Near(At(Render(), 3.0f), {0, 0, 0, 255}));
  // The cut stands at the negated value, so -3.5 lifts it to 3.5 and the sample at 3.0 appears.
  scan->SetFloat("_CutHeight", -3.5f);
  EXPECT_GT(At(Render(), 3.0f).r, 40);
  // This puts the cut at -0.5, under the base of the tower.
  scan->SetFloat("_CutHeight", 0.5f);  // below the ground: nothing shows
  const Image none = Render();
  EXPECT_TRUE(Near(At(none, 0.2f), {0, 0, 0, 255}));
}

TEST_F(Drawing, AMirroredObjectShowsItsOutsideNotItsInside) {
  // A box mirrored front to back, with a blue plate inside it: drawn right, its near face
  // hides the plate; drawn inside-out, the near face is culled and the plate shows.
  Camera* camera = AddCamera({0, 0.3f, -4}, {0, 0.3f, 0});
  GameObject* box = AddMeshObject("Box", BoxMesh({1, 1, 1}, {0, 0.5f, 0}),
                                  {Material::Create("unlit", {1, 1, 0, 1})}, {0, 0, 0});
  // A negative scale on one axis reverses the winding of the triangles, so the renderer has to
  // swap which side it culls. The box is symmetric in z and therefore stays in the same place.
  box->transform().SetLocalScale({1, 1, -1});
  AddMeshObject("Plate", BoxMesh({0.8f, 0.8f, 0.1f}, {0, 0.5f, 0.3f}),
                {Material::Create("unlit", {0, 0, 1, 1})}, {0, 0, 0});
  const glm::u8vec4 seen = PixelAt(Render(), *camera, {0, 0.3f, -0.5f});
  EXPECT_TRUE(Near(seen, {255, 255, 0, 255})) << Describe(seen);
}

TEST_F(Drawing, SilhouetteShowsOnlyWhereSceneryHidesTheCar) {
  Camera* camera = AddCamera({0, 1, -5}, {0, 1, 0});
  const MaterialPtr wall = Material::Create("unlit", {0.5f, 0.5f, 0.5f, 1});
  const MaterialPtr body = Material::Create("unlit", {0, 1, 0, 1});
  const MaterialPtr outline = Material::Create("silhouette", {1, 0, 1, 1});
  AddMeshObject("Wall", BoxMesh({2, 1, 0.2f}, {0, 0.5f, 0}), {wall}, {0, 0, 0});
  const Mesh car = BoxMesh({1, 2, 1}, {0, 1, 0});
  // The car and its silhouette share mesh and pose, so the silhouette must also stay hidden where
  // the car itself is what covers it.
  AddMeshObject("Car", car, {body}, {0, 0, 3});
  AddMeshObject("Silhouette", car, {outline}, {0, 0, 3});
  const Image image = Render();
  // Seen from height 1, the line to y = 1.6 on the car's front crosses the wall's plane at about
  // 1.39, above the wall's top at 1.
  const glm::u8vec4 visible = PixelAt(image, *camera, {0, 1.6f, 2.5f});
  const glm::u8vec4 hidden = PixelAt(image, *camera, {0, 0.4f, -0.1f});
  // The line through this point passes the car's front at x = 1.38, beyond its half width of 0.5,
  // so there is no car behind the wall here.
  const glm::u8vec4 bareWall = PixelAt(image, *camera, {0.9f, 0.4f, -0.1f});
  EXPECT_TRUE(Near(visible, {0, 255, 0, 255})) << Describe(visible);
  EXPECT_TRUE(Near(hidden, {255, 0, 255, 255})) << Describe(hidden);
  EXPECT_TRUE(Near(bareWall, {128, 128, 128, 255})) << Describe(bareWall);
}

TEST_F(Drawing, TransparentMaterialsBlendOverWhatIsBehind) {
  Camera* camera = AddCamera({0, 0, -5}, {0, 0, 0});
  AddMeshObject("Back", BoxMesh({3, 3, 0.2f}), {Material::Create("unlit", {1, 0, 0, 1})},
                {0, 0, 2});
  const MaterialPtr glass = Material::Create("unlit", {0, 0, 1, 0.5f});
  // The queue is set by hand because the material uses the unlit shader and not the transparent
  // one; half alpha alone is not relied on to choose blending.
  glass->renderQueue = RenderQueue::Transparent;
  AddMeshObject("Glass", BoxMesh({1, 1, 0.2f}), {glass}, {0, 0, 0});
  const glm::u8vec4 mixed = PixelAt(Render(), *camera, {0, 0, 0});
  // Half of blue over half of red gives 0.5 in both channels, which is 128.
  EXPECT_TRUE(Near(mixed, {128, 0, 128, 255}, 3)) << Describe(mixed);
}

TEST_F(Drawing, TextureOffsetShiftsTheMainTexture) {
  // The target is moved slightly in z because a view straight down would be parallel to the up
  // axis and leave the camera's roll undefined.
  Camera* camera = AddCamera({0, 5, 0}, {0, 0, 0.001f});
  auto texture = std::make_shared<Texture>();
  texture->image = Image(2, 1, {255, 0, 0, 255});
  texture->image.Set(1, 0, {0, 255, 0, 255});
  // Smoothing would mix the two texels near their border; without it each sample is pure red or
  // pure green.
  texture->smooth = false;
  const MaterialPtr tiles = Material::Create("unlit");
  tiles->SetTexture(texture);
  AddMeshObject("Floor", PlaneMesh({4, 4}), {tiles}, {0, 0, 0});
  // u runs with x: the left half of the plane shows the left texel.
  const glm::vec3 leftQuarter(-1, 0, 0);
  EXPECT_TRUE(Near(PixelAt(Render(), *camera, leftQuarter), {255, 0, 0, 255}));
  // The sample at x = -1 on a plane from -2 to 2 has u = 0.25. Adding 0.5 moves it to 0.75, into
  // the second texel.
  tiles->SetTextureOffset({0.5f, 0});
  EXPECT_TRUE(Near(PixelAt(Render(), *camera, leftQuarter), {0, 255, 0, 255}));
}

TEST_F(Drawing, ParticlesGlowAndVanishWithTheirLives) {
  Camera* camera = AddCamera({0, 0, -4}, {0, 0, 0});
  GameObject* emitter = GameObject::Create("Sparks");
  auto* sparks = emitter->AddComponent<ParticleSystem>();
  sparks->playOnEnable = false;
  // No speed, fixed size and no fading keep the particle at the origin with a known colour, so one
  // pixel is enough to check it.
  sparks->startSpeed = {0, 0};
  sparks->startSize = {1.0f, 1.0f};
  sparks->startLifetime = {0.5f, 0.5f};
  sparks->startColor = {{1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}};
  sparks->endAlpha = 1.0f;
  // Additive blending over black gives the particle's own colour.
  sparks->blend = ParticleBlend::Additive;
  sparks->Emit(1);
  const glm::u8vec4 lit = PixelAt(Render(), *camera, {0, 0, 0});
  EXPECT_TRUE(Near(lit, {255, 128, 0, 255}, 3)) << Describe(lit);
  EXPECT_EQ(renderer->LastStats().particles, 1);
  // 30 frames at 50 per second are 0.6 seconds, longer than the lifetime of 0.5.
  HeadlessDriver(engine, 50.0f).RunFrames(30);
  EXPECT_TRUE(Near(PixelAt(Render(), *camera, {0, 0, 0}), {0, 0, 0, 255}));
}

TEST_F(Drawing, SkidMarksDarkenTheRoadAlongTheirStrip) {
  Camera* camera = AddCamera({0, 6, -0.5f}, {0, 0, 2});
  AddMeshObject("Road", PlaneMesh({10, 10}), {Material::Create("unlit", {1, 1, 1, 1})}, {0, 0, 2});
  SkidMarks* marks = GameObject::Create("SkidMarks")->AddComponent<SkidMarks>();
  marks->markWidth = 0.5f;
  marks->color = {0, 0, 0, 1};
  // An index of -1 starts a new strip. Each call returns the index of its section, and passing it
  // to the next call joins the two.
  int last = -1;
  for (int i = 0; i < 5; ++i)
    last = marks->AddSkidMark({0, 0, static_cast<float>(i)}, {0, 1, 0}, 0.75f, last);
  const Image image = Render();
  const glm::u8vec4 onMark = PixelAt(image, *camera, {0, 0, 2});
  const glm::u8vec4 beside = PixelAt(image, *camera, {1, 0, 2});
  // A black mark at intensity 0.75 leaves a quarter of the white road, which is 64.
  EXPECT_TRUE(Near(onMark, {64, 64, 64, 255}, 3)) << Describe(onMark);
  EXPECT_TRUE(Near(beside, {255, 255, 255, 255})) << Describe(beside);
}

TEST_F(Drawing, DebugLinesAreDrawnForTheirFrame) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  DebugLines::DrawLine({-3, 0, 0}, {3, 0, 0}, {1, 1, 0, 1});
  const Image withLine = Render();
  int yellow = 0;
  // The line spans nearly the full width, about 3.08 units to each side at this distance. Five
  // rows around the middle are searched, so the exact row it lands on does not matter.
  for (int x = 0; x < kWidth; ++x)
    for (int y = kHeight / 2 - 2; y <= kHeight / 2 + 2; ++y)
      if (Near(withLine.At(x, y), {255, 255, 0, 255}, 10)) ++yellow;
  EXPECT_GT(yellow, kWidth / 2);
  // The line was given no duration, so the first render uses it up and the second must show plain
  // background.
  const Image after = Render();
  EXPECT_TRUE(Near(after.At(kWidth / 2, kHeight / 2), {0, 0, 0, 255}));
}

// A box on the ground under a steep sun.
class GroundShadow : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    camera = AddCamera({0, 8, -8}, {0, 0, 0});
    GameObject* sun = GameObject::Create("Sun");
    // Down and toward -z: the shadow falls in front of the block, in the camera's view.
    sun->transform().SetRotation(QuatFromEuler({60, 180, 0}));
    sun->AddComponent<Light>();
    GameObject* ground = AddMeshObject("Ground", PlaneMesh({30, 30}),
                                       {Material::Create("lit", {0.6f, 0.6f, 0.6f, 1})}, {0, 0, 0});
    // The ground only receives the shadow, so a dark spot on it can come from nothing but the
    // block.
    ground->GetComponent<MeshRenderer>()->castShadows = false;
    // The block is 2 high and the sun stands at 60 degrees, so the shadow runs 2 / tan 60 = 1.15
    // past the front face at z = -0.5.
    AddMeshObject("Block", BoxMesh({1, 2, 1}, {0, 1, 0}), {Material::Create("lit")}, {0, 0, 0});
  }
  Camera* camera = nullptr;
  // On the ground behind the block as seen from the sun (the shadow reaches z = -1.65).
  const glm::vec3 shadowed{0, 0, -1.1f};
  // Same depth as the shadowed point but 3 to the side. The flat ground gets the same sunlight
  // there, which leaves the shadow as the difference.
  const glm::vec3 open{3, 0, -1.1f};
};

TEST_F(GroundShadow, DarkensTheGroundBehindACasterWhenShadowsAreOn) {
  // The base SetUp chose a quality without shadows, so they have to be switched on here.
  RenderQuality withShadows = test::PlainQuality();
  withShadows.shadows = true;
  QualitySettings::Set(withShadows);
  const Image image = Render();
  EXPECT_TRUE(renderer->LastStats().shadows);
  const glm::u8vec4 dark = PixelAt(image, *camera, shadowed);
  const glm::u8vec4 lit = PixelAt(image, *camera, open);
  // Integer form of dark < 0.7 * lit, so the shadow must take away at least 30 percent.
  EXPECT_LT(dark.g * 10, lit.g * 7) << Describe(dark) << " against " << Describe(lit);
  QualitySettings::Set(test::PlainQuality());
  const Image flat = Render();
  EXPECT_FALSE(renderer->LastStats().shadows);
  EXPECT_NEAR(PixelAt(flat, *camera, shadowed).g, PixelAt(flat, *camera, open).g, 2);
}

TEST_F(Drawing, MultisamplingSoftensEdges) {
  AddCamera({0, 0, -3}, {0, 0, 0});
  // The 40 degree turn makes all four outer edges slanted. Edges in line with the pixel rows could
  // look the same with and without smoothing.
  AddMeshObject("Diamond", BoxMesh(), {Material::Create("unlit")}, {0, 0, 0}, {0, 0, 40});
  auto blended = [](const Image& image) {
    int count = 0;
    // Pixels are stored as four bytes each, so the step of 4 reads red alone. In a white on black
    // picture, values in between appear only where a pixel is partly covered.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
      if (image.pixels[i] > 20 && image.pixels[i] < 235) ++count;
    return count;
  };
  EXPECT_EQ(blended(Render()), 0);
  RenderQuality smooth = test::PlainQuality();
  smooth.msaaSamples = 4;
  QualitySettings::Set(smooth);
  EXPECT_GT(blended(Render()), 40);
}

TEST_F(Drawing, CapturedPngHasTheWindowSizeTimesTheMultiplierAndReadsBack) {
  const glm::vec4 sky{0.2f, 0.4f, 0.8f, 1};
  Camera* camera = AddCamera({0, 0, -4}, {0, 0, 0}, sky);
  AddMeshObject("Cube", BoxMesh(), {Material::Create("unlit", {1, 0, 0, 1})}, {0, 0, 0});
  const Image capture = renderer->CaptureScreen(2);
  // Compared with the window's real drawable size and not the requested one, since the two can
  // differ on high density displays.
  ASSERT_EQ(capture.width, window->DrawableSize().x * 2);
  ASSERT_EQ(capture.height, window->DrawableSize().y * 2);
  // After the capture the screen reports the window's width, neither the doubled one nor the 200
  // set by SetUp.
  EXPECT_EQ(Screen::Width(), window->DrawableSize().x);

  Image back;
  ASSERT_TRUE(DecodePng(EncodePng(capture), back).Ok());
  EXPECT_EQ(back.width, capture.width);
  EXPECT_EQ(back.height, capture.height);
  // Viewport positions are fractions, so the same point finds the cube's middle at any capture
  // size.
  const glm::vec3 v = camera->WorldToViewportPoint({0, 0, 0});
  const glm::u8vec4 middle =
      back.At(static_cast<int>(v.x * back.width), static_cast<int>((1 - v.y) * back.height));
  EXPECT_TRUE(Near(middle, {255, 0, 0, 255})) << Describe(middle);
  EXPECT_TRUE(Near(back.At(1, 1), {51, 102, 204, 255})) << Describe(back.At(1, 1));
  EXPECT_EQ(back.At(1, 1).a, 255);
}

TEST_F(Drawing, WindowFramesCountWhatWasDrawnAndCulled) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddMeshObject("Seen", BoxMesh(), {Material::Create("lit")}, {0, 0, 0});
  // At z = -10 this box is behind the camera at z = -4, so it must count as culled and add no
  // triangles.
  AddMeshObject("Behind", BoxMesh(), {Material::Create("lit")}, {0, 0, -10});
  renderer->DrawFrame();
  const RenderStats& stats = renderer->LastStats();
  EXPECT_EQ(stats.cameras, 1);
  EXPECT_EQ(stats.renderers, 1);
  EXPECT_EQ(stats.culled, 1);
  // A box has six faces of two triangles each, so 12 means just one box was drawn.
  EXPECT_EQ(stats.triangles, 12u);
  EXPECT_EQ(Screen::Width(), window->DrawableSize().x);
}

TEST_F(Drawing, EscapeAndTheCloseButtonAskTheWindowToClose) {
  struct Case {
    const char* name;
    SDL_Event event;
  };
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event otherKey{};
  otherKey.type = SDL_KEYDOWN;
  otherKey.key.keysym.sym = SDLK_SPACE;
  int heard = 0;
  // The listener refers to the local counter, so it must not be called after this test returns.
  window->SetEventListener([&heard](const SDL_Event&) { ++heard; });
  // Empties the queue first, so events from opening the window are not mixed up with the ones
  // pushed below.
  EXPECT_TRUE(window->PollEvents());
  SDL_PushEvent(&otherKey);
  EXPECT_TRUE(window->PollEvents());
  // At least one, because the window system may deliver events of its own as well.
  EXPECT_GE(heard, 1);
  for (const Case& c : {Case{"escape", escape}, Case{"close", quit}}) {
    SCOPED_TRACE(c.name);
    // SDL_PushEvent takes a pointer to a modifiable event, while the case is const, so a copy is
    // passed.
    SDL_Event e = c.event;
    SDL_PushEvent(&e);
    EXPECT_FALSE(window->PollEvents());
    EXPECT_TRUE(window->QuitRequested());
    // Closing has to come first, as SetUpTestSuite returns at once while a window still exists.
    // The replacement starts without the quit request.
    CloseWindow();  // a fresh window for the next case and the tests after
    SetUpTestSuite();
    ASSERT_TRUE(window) << setupError;
  }
  window->SetEventListener(nullptr);
}

TEST_F(Drawing, TheEngineDrawHookDrawsEveryFrame) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddMeshObject("Seen", BoxMesh(), {Material::Create("lit")}, {0, 0, 0});
  renderer->Attach(engine);
  // No test code calls the renderer here; the statistics below can be filled only by the hook
  // running inside the engine's frames.
  HeadlessDriver(engine, 60.0f).RunFrames(2);
  EXPECT_EQ(renderer->LastStats().renderers, 1);
  // The renderer is shared by the whole program while the engine belongs to this test, so the link
  // between them is cut before the engine goes away.
  engine.SetDrawHook(nullptr);
}

}  // namespace
}  // namespace voltrix
