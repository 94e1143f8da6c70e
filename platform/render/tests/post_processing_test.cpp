// Post-processing laid over the picture: the glow of emissive surfaces, the tone curve of the
// headroom above white, the vignette, and the volume's switch.
#include <gtest/gtest.h>

#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using test::AddCamera;
using test::AddMeshObject;
using test::Describe;

// One square or two on a black background, seen from straight ahead. A test renders them with and
// without a volume and compares pixels.
class PostProcessing : public test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // A skip or a failed assertion in the base SetUp returns only from that function, so it has to
    // be checked here before the scene is built.
    if (IsSkipped() || HasFatalFailure()) return;
    camera = AddCamera({0, 0, -6}, {0, 0, 0}, {0, 0, 0, 1}, 50.0f);
  }
  // A flat square facing the camera at x, drawn "unlit" in `colour` plus `emission`.
  MaterialPtr Square(float x, glm::vec4 colour, glm::vec3 emission = glm::vec3(0.0f)) {
    MaterialPtr m = Material::Create("unlit", colour);
    // Emission needs both its colour and its switch; without the switch the colour has no effect.
    if (emission != glm::vec3(0.0f)) {
      m->SetColor("_EmissionColor", glm::vec4(emission, 1.0f));
      m->SetEmission(true);
    }
    AddMeshObject("Square", BoxMesh({1.0f, 1.0f, 0.1f}), {m}, {x, 0, 0});
    return m;
  }
  // The volume is returned so that a test can disable it later; creating it is enough for the next
  // render to use it.
  PostProcessVolume* Volume(PostProcessProfile profile) {
    PostProcessVolume* v = GameObject::Create("Post")->AddComponent<PostProcessVolume>();
    v->profile = std::move(profile);
    return v;
  }
  glm::u8vec4 At(const Image& image, glm::vec3 world) { return PixelAt(image, *camera, world); }
  Camera* camera = nullptr;
};

TEST_F(PostProcessing, OnlyEmissiveSurfacesGlowIntoTheirSurroundings) {
  // Two squares that look the same white: the left one by its own colour, the right one by its
  // emission.
  Square(-1.5f, {1, 1, 1, 1});
  Square(1.5f, {0, 0, 0, 1}, {1, 1, 1});
  // Both points lie 0.22 above the upper edge of their square at y = 0.5, so they are black until
  // light spills over.
  const glm::vec3 besidePlain{-1.5f, 0.72f, 0}, besideLamp{1.5f, 0.72f, 0};
  const Image before = Render();
  EXPECT_EQ(At(before, besidePlain).r, 0) << Describe(At(before, besidePlain));
  EXPECT_EQ(At(before, besideLamp).r, 0) << Describe(At(before, besideLamp));

  // Tone curve and vignette are both off in this profile, which leaves the glow as the one effect
  // that can change the pixels.
  Volume({"Glow", false, 1.0f, 1.0f, 0.06f, 0.0f});
  const Image after = renderer->RenderImage(kWidth, kHeight);
  EXPECT_TRUE(renderer->LastStats().postProcessed);
  EXPECT_GT(At(after, besideLamp).r, 12) << "the lamp's light spills past its edge: " << Describe(At(after, besideLamp));
  EXPECT_LE(At(after, besidePlain).r, 3) << "a plain white surface does not glow: " << Describe(At(after, besidePlain));
  EXPECT_EQ(At(after, {-1.5f, 0, 0}).r, 255);
  EXPECT_EQ(At(after, besideLamp).a, 255) << "the finished picture is opaque";
}

TEST_F(PostProcessing, TheToneCurveKeepsTheScreensRangeAndRollsTheHeadroomOff) {
  // Mid tones must come through the curve unchanged: 0.5, 0.25 and 0.75 are 128, 64 and 191 in 8
  // bits.
  Square(-1.5f, {0.5f, 0.25f, 0.75f, 1});
  Square(1.5f, {1, 0.5f, 0, 1}, {0.2f, 0.5f, 0});  // 1.2, 1, 0: past white in red, white in green
  const Image clipped = Render();
  // Without the curve, red at 1.2 is cut off at 255 and cannot be told from plain white.
  EXPECT_EQ(At(clipped, {1.5f, 0, 0}).r, 255);
  Volume({"Tone", true, 1.0f, 0.0f, 0.02f, 0.0f});
  const Image mapped = Render();
  const glm::u8vec4 plain = At(mapped, {-1.5f, 0, 0});
  EXPECT_NEAR(plain.r, 128, 1) << Describe(plain);
  EXPECT_NEAR(plain.g, 64, 1) << Describe(plain);
  EXPECT_NEAR(plain.b, 191, 1) << Describe(plain);
  const glm::u8vec4 hot = At(mapped, {1.5f, 0, 0});
  EXPECT_LT(hot.r, 255) << Describe(hot);
  EXPECT_GT(hot.r, 240) << Describe(hot);
  // Red at 1.2 and green at 1.0 must stay in order below 255, so detail above white survives as a
  // visible difference.
  EXPECT_GT(hot.r, hot.g) << "past white stays brighter than white: " << Describe(hot);
  EXPECT_LT(hot.g, 245) << "white itself is rolled off too: " << Describe(hot);
  EXPECT_GT(hot.g, 215) << Describe(hot);
}

TEST_F(PostProcessing, TheVignetteDarkensTheCornersOnlyAndTheSwitchTakesItAway) {
  camera->clearColor = {0.5f, 0.5f, 0.5f, 1};
  PostProcessVolume* volume = Volume({"Vignette", false, 1.0f, 0.0f, 0.02f, 0.6f});
  const Image dark = Render();
  // The scene holds no objects, so both pixels show the grey clear colour, 128 before darkening.
  // Any difference between them comes from the vignette.
  const glm::u8vec4 centre = dark.At(kWidth / 2, kHeight / 2), corner = dark.At(1, 1);
  EXPECT_NEAR(centre.r, 128, 1) << Describe(centre);
  EXPECT_LT(corner.r, 90) << Describe(corner);
  volume->SetEnabled(false);
  const Image plain = Render();
  EXPECT_FALSE(renderer->LastStats().postProcessed);
  EXPECT_NEAR(plain.At(1, 1).r, 128, 1);
}

TEST_F(PostProcessing, PresetsComeWithTheirProfiles) {
  const auto& presets = QualitySettings::Presets();
  // Profiles and enabled flags are lists parallel to the presets and are looked up by the same
  // index, so a new preset needs an entry in each.
  ASSERT_EQ(QualitySettings::PostProfiles().size(), presets.size());
  ASSERT_EQ(QualitySettings::PostEnabled().size(), presets.size());
  EXPECT_EQ(QualitySettings::ApplyPreset(0), nullptr) << "Low draws no post-processing";
  EXPECT_EQ(QualitySettings::Current().name, "Low");
  PostProcessVolume* high = QualitySettings::ApplyPreset(2);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(QualitySettings::Current().name, "High");
  EXPECT_GT(high->profile.bloomIntensity, 0.0f);
  EXPECT_TRUE(high->profile.toneMapping);
  EXPECT_GT(high->profile.vignette, 0.0f);
  EXPECT_EQ(PostProcessVolume::Active(), high);
  // An index out of range also gives null, the same answer as a preset without post-processing, so
  // null alone does not tell the two apart.
  EXPECT_EQ(QualitySettings::ApplyPreset(7), nullptr);
  EXPECT_EQ(QualitySettings::PresetIndex("Medium"), 1);
  EXPECT_EQ(QualitySettings::PresetIndex("Ultra"), -1);
}

}  // namespace
}  // namespace voltrix
