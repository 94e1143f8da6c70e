/*
 * Covers three small parts that need no window: how long debug lines stay pending, how images
 * survive PNG encoding, cropping and file access, and how quality settings are listed and
 * corrected. Debug lines and quality settings are static state, so their tests clear or reset it
 * themselves.
 */
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/render/debug_lines.h"
#include "platform/render/image.h"
#include "platform/render/render_quality.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using DeveloperLines = test::EngineFixture;

TEST_F(DeveloperLines, LastTheirDurationOrOneDrawnFrame) {
  // The pending list is static, so lines queued by an earlier test could still be in it.
  DebugLines::Clear();
  DebugLines::DrawLine({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});
  DebugLines::DrawRay({0, 0, 0}, {0, 2, 0}, {0, 1, 0, 1}, 1.0f);
  ASSERT_EQ(DebugLines::Pending().size(), 2u);
  EXPECT_EQ(DebugLines::Pending()[1].to, glm::vec3(0, 2, 0));
  // The red line has no duration and goes at the first frame end. The green one has 1.0 - 0.5 =
  // 0.5 seconds left, and the next call uses that up.
  DebugLines::EndFrame(0.5f);
  ASSERT_EQ(DebugLines::Pending().size(), 1u);
  EXPECT_EQ(DebugLines::Pending()[0].color, glm::vec4(0, 1, 0, 1));
  DebugLines::EndFrame(1.0f);
  EXPECT_TRUE(DebugLines::Pending().empty());
}

TEST(Image, PngRoundTripKeepsEveryPixel) {
  // Unequal sides expose swapped width and height, and the alpha of 128 below shows that partly
  // transparent pixels keep their exact values.
  Image picture(7, 3, {10, 20, 30, 255});
  picture.Set(0, 0, {255, 0, 0, 255});
  picture.Set(6, 2, {0, 0, 255, 128});
  const std::vector<std::uint8_t> png = EncodePng(picture);
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with an eight byte signature whose second to fourth bytes spell PNG.
  EXPECT_EQ(png[1], 'P');
  Image back;
  ASSERT_TRUE(DecodePng(png, back).Ok());
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, picture.pixels);
}

TEST(Image, CropTakesTheCentredSquareOfAWidePicture) {
  // A 1920 × 1080 share is the 1080 square from x = 420; scaled down here to 16 × 9 from 3.
  Image wide(16, 9);
  // Red stores the column number, so a cropped pixel tells where it came from: the last column is
  // 3 + 8 = 11.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 9; ++y) wide.Set(x, y, {static_cast<std::uint8_t>(x), 0, 0, 255});
  const Image square = wide.Crop((16 - 9) / 2, 0, 9, 9);
  EXPECT_EQ(square.width, 9);
  EXPECT_EQ(square.At(0, 0).r, 3);
  EXPECT_EQ(square.At(8, 8).r, 11);
}

TEST(Image, FilesRoundTripAndFailuresNameTheFile) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "voltrix_image_test.png").string();
  const Image picture(4, 4, {1, 2, 3, 255});
  ASSERT_TRUE(WritePngFile(picture, path).Ok());
  Image back;
  ASSERT_TRUE(ReadPngFile(path, back).Ok());
  EXPECT_EQ(back.pixels, picture.pixels);
  std::remove(path.c_str());

  const ImageStatus unwritable = WritePngFile(picture, "/nonexistent-folder/x.png");
  EXPECT_FALSE(unwritable.Ok());
  EXPECT_NE(unwritable.error.find("/nonexistent-folder/x.png"), std::string::npos);
  EXPECT_FALSE(ReadPngFile("/nonexistent-folder/x.png", back).Ok());
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(DecodePng(junk, back).Ok());
  // An image without pixels is refused even though the path is writable.
  EXPECT_FALSE(WritePngFile(Image(), path).Ok());
}

TEST(QualitySettings, PresetsRunFromLowToHighAndSettingKeepsValuesSane) {
  const auto& presets = QualitySettings::Presets();
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].name, "Low");
  EXPECT_FALSE(presets[0].shadows);
  EXPECT_LT(presets[0].resolutionScale, 1.0f);
  EXPECT_EQ(presets[2].msaaSamples, 4);
  EXPECT_EQ(QualitySettings::Preset("Medium"), &presets[1]);
  EXPECT_EQ(QualitySettings::Preset("Ultra"), nullptr);
  // Zero scale, negative samples and a tiny shadow map are all out of range. Set has to correct
  // them rather than store them as given.
  RenderQuality odd{"Odd", 0.0f, -2, true, 5};
  QualitySettings::Set(odd);
  EXPECT_GT(QualitySettings::Current().resolutionScale, 0.0f);
  EXPECT_EQ(QualitySettings::Current().msaaSamples, 0);
  EXPECT_GE(QualitySettings::Current().shadowMapSize, 64);
  // Leaves the highest preset in force, the same state the drawing fixture restores in its
  // TearDown.
  QualitySettings::Set(presets.back());
}

}  // namespace
}  // namespace voltrix
