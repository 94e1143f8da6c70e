/*
 * Exercises DesktopShare and Keyboard from the outside. The share tests run a real child process,
 * a small script that records its arguments, and check that failures come back as false. The
 * keyboard test steps an Engine through HeadlessDriver, so the test decides exactly when a frame
 * passes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/device/keyboard.h"
#include "platform/device/share.h"
#include "platform/util/log.h"
#include "platform/util/tests/temp_folder.h"

namespace voltrix {
namespace {

TEST(DesktopShare, OpensTheFolderWithTheOpenerAsOneArgument) {
  test::TempFolder folder;
  const std::filesystem::path opener = folder / "opener";
  // The script prints each argument followed by a bar. It writes to record.tmp and renames it, so
  // the waiting loop can't see a half-written record.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << (folder / "record.tmp").string() << "\nmv "
                        << (folder / "record.tmp").string() << " " << (folder / "record").string() << "\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  DesktopShare share;
  share.opener = opener.string();
  ASSERT_TRUE(share.OpenFolder("/home/a player/$(touch x); .local"));
  // The opener is not waited for; its record appears when it has run.
  for (int i = 0; i < 500 && !std::filesystem::exists(folder / "record"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One bar, at the end, proves a single argument: splitting at the spaces would give several, and
  // a shell would have expanded $(touch x).
  EXPECT_EQ(test::ReadFile(folder / "record"), "/home/a player/$(touch x); .local|");
}

TEST(DesktopShare, FailsPlainlyWithoutAnOpenerOrAClipboard) {
  Log::SetStderr(false);
  DesktopShare share;
  share.opener = "/nonexistent/opener";
  EXPECT_FALSE(share.OpenFolder("/tmp"));
  // No game window: SDL's video part is not running.
  EXPECT_FALSE(share.CopyText("abc"));
  EXPECT_FALSE(Sharing().CopyText("abc")) << "nothing installed";
}

TEST(Keyboard, AKeyCountsForTheOneFrameAfterItsPress) {
  Engine engine;
  SceneManager::Register("Main", [](Scene&) {});
  SceneManager::LoadMain("Main");
  HeadlessDriver driver(engine);
  driver.RunFrames(3);
  Keyboard::Press("k");
  // A press stays invisible until the next frame begins, so the assertions around each
  // RunFrames(1) pin down both ends of its one-frame life.
  EXPECT_FALSE(Keyboard::WentDown("k")) << "before its frame";
  driver.RunFrames(1);
  EXPECT_TRUE(Keyboard::WentDown("k"));
  EXPECT_FALSE(Keyboard::WentDown("j"));
  driver.RunFrames(1);
  EXPECT_FALSE(Keyboard::WentDown("k"));
}

}  // namespace
}  // namespace voltrix
