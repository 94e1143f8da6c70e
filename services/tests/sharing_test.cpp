/*
 * Checks sharing of text and pictures and the numbered screenshots without a real screen or
 * clipboard. The fixture replaces the screen capturer with one whose pixels encode their own
 * coordinates, so a test can read back a written PNG and tell which part of the screen it came
 * from. A fake share service records the copied texts and opened folders, and the files land in a
 * temporary folder. The screenshot tests build on the same fixture and add key presses.
 */
#include "services/sharing_system.h"

#include <filesystem>

#include "platform/device/keyboard.h"
#include "platform/device/share.h"
#include "platform/render/screen.h"
#include "platform/util/tests/temp_folder.h"
#include "platform/widgets/text.h"
#include "services/screenshots.h"
#include "services/tests/services_fixture.h"

namespace voltrix {
namespace {

// A picture whose every pixel tells where it was: red = x mod 256, green = y mod 256, blue = x / 256 + 16 × (y / 256).
Image Telling(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Set(x, y, {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
                       static_cast<std::uint8_t>(x / 256 + 16 * (y / 256)), 255});
  return image;
}

// Undoes the encoding of Telling. Pixel (1499, 1079) is stored as red 219, green 55, blue 5 + 16 ×
// 4 = 69, and reads back as 219 + 256 × 5 and 55 + 256 × 4. Blue has four bits for each axis, so
// this holds for coordinates up to 4095.
glm::ivec2 Origin(const Image& image, int x, int y) {
  const glm::u8vec4 p = image.At(x, y);
  return {p.r + 256 * (p.b % 16), p.g + 256 * (p.b / 16)};
}

class SharingTest : public test::ServicesWorld {
 protected:
  SharingTest() {
    // The size is read from `screen` at each capture, so a test can change it after the fixture is
    // built.
    Screen::SetCapturer([this](int supersize) {
      supersizes.push_back(supersize);
      return Telling(screen.x, screen.y);
    });
    sharing = GameObject::Create("Sharing")->AddComponent<SharingSystem>();
    sharing->dataFolder = folder.Path().string();
    sharing->toast = GameObject::Create("Toast");
    sharing->toast->SetActive(false);
    sharing->toastText = GameObject::Create("ToastText")->AddComponent<Text>();
    driver.RunFrames(1);
  }
  // The capturer holds a pointer to this fixture and must be removed before the fixture's members
  // are gone.
  ~SharingTest() override { Screen::SetCapturer({}); }

  test::TempFolder folder;
  FakeShare fake;
  ScopedSharing installed{fake};
  glm::ivec2 screen{1920, 1080};
  std::vector<int> supersizes;
  SharingSystem* sharing = nullptr;
};

TEST_F(SharingTest, TextGetsTheStoreAddressAndACopiedNoteForAMoment) {
  sharing->Share("abc");
  EXPECT_EQ(fake.copied, std::vector<std::string>{"abc https://voltrix.game/get"});
  EXPECT_TRUE(sharing->toast->ActiveSelf());
  EXPECT_EQ(sharing->toastText->text, "Copied");
  driver.RunSeconds(1.5f);
  EXPECT_TRUE(sharing->toast->ActiveSelf());
  // 1.5 s and 0.7 s make 2.2 s, so the note has to disappear somewhere between 1.5 and 2.2 s.
  driver.RunSeconds(0.7f);
  EXPECT_FALSE(sharing->toast->ActiveSelf());
}

TEST_F(SharingTest, NoNoteWhenNothingWasCopied) {
  ShareService* previous = InstallSharing(nullptr);
  sharing->Share("abc");
  // The fake goes back in before the check, so that `installed` ends with the service it had put
  // in place.
  InstallSharing(previous);
  EXPECT_FALSE(sharing->toast->ActiveSelf());
}

// `side` is the shorter edge of the screen and `from` the screen pixel expected at the picture's
// (0, 0): half of what is left over on the longer edge, as in (1920 - 1080) / 2 = 420.
struct SquareCase {
  glm::ivec2 screen;
  int side;
  glm::ivec2 from;
};

TEST_F(SharingTest, ThePictureIsTheCentredSquareOfTheScreen) {
  const SquareCase cases[] = {
      {{1920, 1080}, 1080, {420, 0}},  // landscape: x from 420 to 1499
      {{720, 1280}, 720, {0, 280}},    // portrait: the middle of the height, never past the side
      {{800, 800}, 800, {0, 0}},
  };
  for (const SquareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
    screen = c.screen;
    // Cleared for each case because the copied texts are compared as a whole list; `supersizes` is
    // left to grow and is checked once after the loop.
    fake.copied.clear();
    sharing->ShareImageWithText();
    driver.RunFrames(1);
    Image written;
    ASSERT_TRUE(ReadPngFile((folder / "ShareImage.png").string(), written).Ok());
    EXPECT_EQ(sharing->imagePath, (folder / "ShareImage.png").string());
    ASSERT_EQ(written.width, c.side);
    ASSERT_EQ(written.height, c.side);
    EXPECT_EQ(Origin(written, 0, 0), c.from);
    // The first corner fixes the offset; the opposite one shows that the cut was neither scaled
    // nor flipped. For 1920x1080 it must be (420, 0) + (1079, 1079) = (1499, 1079).
    EXPECT_EQ(Origin(written, c.side - 1, c.side - 1), c.from + glm::ivec2(c.side - 1));
    EXPECT_EQ(fake.copied, std::vector<std::string>{"Check out my car in Voltrix! https://voltrix.game/get"});
    EXPECT_EQ(fake.opened.back(), folder.Path().string());
    Image fromBytes;
    ASSERT_TRUE(DecodePng(sharing->imageBytes, fromBytes).Ok());
    EXPECT_EQ(fromBytes.pixels, written.pixels);
  }
  EXPECT_EQ(supersizes, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "one file, overwritten";
}

class ScreenshotsTest : public SharingTest {
 protected:
  Screenshots* Shooter(int supersize) {
    Screenshots* shots = GameObject::Create("Screenshots")->AddComponent<Screenshots>();
    shots->supersize = supersize;
    // Nothing in the tests creates this subfolder, so finding pictures in it depends on the
    // component making it.
    shots->filePath = (folder / "screenshots").string();
    driver.RunFrames(1);
    return shots;
  }
  void PressK() {
    Keyboard::Press("k");
    driver.RunFrames(1);
  }
};

TEST_F(ScreenshotsTest, EachPressOfKWritesTheNextNumberAndTheCountSurvivesRestarts) {
  screen = {640, 360};
  Screenshots* shots = Shooter(2);
  PressK();
  // Frames without a press must not add pictures; an extra one would show up in the stored count.
  driver.RunFrames(3);
  PressK();
  Destroy(&shots->gameObject());
  driver.RunFrames(1);
  // The second component has to go on from the stored count: the first wrote numbers 0 and 1, so
  // this one writes 2 and leaves the count at 3.
  Shooter(2);
  PressK();
  EXPECT_EQ(store.Store().GetInt("ScreenShot"), 3);
  for (int n = 0; n < 3; ++n)
    EXPECT_TRUE(std::filesystem::exists(folder / "screenshots" / ("Screenshot" + std::to_string(n) + ".png"))) << n;
  EXPECT_FALSE(std::filesystem::exists(folder / "screenshots" / "Screenshot3.png"));
  EXPECT_EQ(supersizes, (std::vector<int>{2, 2, 2}));
}

TEST_F(ScreenshotsTest, NoPictureIsNotCounted) {
  Screen::SetCapturer({});
  Shooter(1);
  PressK();
  // Counting a failed capture would leave a gap in the file numbers.
  EXPECT_EQ(store.Store().GetInt("ScreenShot"), 0);
}

}  // namespace
}  // namespace voltrix
