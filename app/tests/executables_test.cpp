// The executables run from the outside, as a player or a script runs them: arguments, exit
// codes, error text and the pictures they write.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/outside_run.h"
#include "platform/render/image.h"
#include "platform/render/window.h"

namespace voltrix {
namespace {

using test::Lines;
using test::Outcome;

// Fixture for tests that start the built programs as separate processes and judge them by exit
// code, stdout, stderr and the files left behind. The cases share one exit code scheme: 0 for
// success, 1 when a well-formed command fails on its files, 2 when the arguments themselves are
// refused. Files a test creates go under the fixture's folder or Path(), so the source tree stays
// as it was.
class Executables : public test::OutsideRun {
 protected:
  // Both paths are macros the build has to define as string literals; without them this file does
  // not compile.
  const std::string sim = VOLTRIX_SIM_PATH;
  const std::string game = VOLTRIX_GAME_PATH;
};

struct BadArguments {
  std::vector<std::string> args;
  // Matched as a plain substring of stderr, so a row can pin down a whole phrase or just an option
  // name.
  std::string named;  // what the one-line error must mention
};

TEST_F(Executables, SimRejectsBadArgumentsWithOneLineAndExitCodeTwo) {
  // A content folder that does not exist counts as a bad argument and gives 2, whereas a folder
  // that exists but holds broken files gives 1 in the content test below.
  const BadArguments cases[] = {
      {{}, "subcommand"},
      {{"bogus"}, "\"bogus\""},
      {{"render-demo"}, "OUT"},
      {{"render-demo", Path("a.png"), "--width", "abc"}, "--width"},
      {{"render-demo", Path("a.png"), "--width", "0"}, "--width"},
      {{"render-demo", Path("a.png"), "--height", "99999"}, "--height"},
      {{"render-demo", Path("a.png"), "--quality", "Ultra"}, "--quality"},
      {{"render-demo", Path("a.png"), "--colour", "red"}, "--colour"},
      {{"program"}, "--text"},
      {{"program", "--text"}, "--text"},
      {{"program", "--bogus"}, "--bogus is not an option of voltrix-sim program"},
      {{"program", "--text", "0,1,3,0:", "--bogus=3"}, "--bogus is not an option"},
      {{"list", "--bogus"}, "--bogus is not an option of voltrix-sim list"},
      {{"content"}, "subcommand"},
      {{"content", "resave"}, "--content"},
      {{"content", "check", "--fast"}, "--fast is not an option of voltrix-sim content check"},
      {{"content", "check", "--content", "/no/such/folder"}, "/no/such/folder"},
      {{"drive", "--program", "0,1,3,0:"}, "--vehicle"},
      {{"drive", "--vehicle", "Tractor", "--program", "0,1,3,0:"}, "unknown vehicle \"Tractor\""},
      {{"drive", "--vehicle", "Bolt", "--program", "0,1,x,0:"}, "(time) is not a number"},
      {{"drive", "--vehicle", "Bolt", "--program", "0,1,3,0:", "--seconds", "-1"}, "--seconds"},
  };
  for (const BadArguments& c : cases) {
    // Every row runs through the same expectations, so the trace is what tells a reader which row
    // failed.
    SCOPED_TRACE(c.named);
    const Outcome o = Run(sim, c.args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    // Searching backwards from position 0 can only match at index 0, which makes this a
    // starts-with test; a prefix later in the line would not pass.
    EXPECT_EQ(o.err.rfind("voltrix-sim: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    // Checked after each row: a refused render-demo must stop before it creates its output file.
    EXPECT_FALSE(std::filesystem::exists(Path("a.png")));
  }
}

// content check names every broken file with exit 1; resave rewrites a folder that still reads
// the same, and a second check finds it sound.
TEST_F(Executables, ContentCheckNamesEveryProblemAndResaveKeepsTheMeaning) {
  const Outcome shipped = Run(sim, {"content", "check"});
  EXPECT_EQ(shipped.exitCode, 0) << shipped.err;
  EXPECT_NE(shipped.out.find("sound"), std::string::npos) << shipped.out;

  // Resave rewrites files in place, so it is given a copy and never the source content.
  const std::filesystem::path copy = folder / "content";
  std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, copy, std::filesystem::copy_options::recursive);
  const Outcome resaved = Run(sim, {"content", "resave", "--content", copy.string()});
  EXPECT_EQ(resaved.exitCode, 0) << resaved.err;
  const Outcome sound = Run(sim, {"content", "check", "--content", copy.string()});
  EXPECT_EQ(sound.exitCode, 0) << sound.err;
  const Outcome listed = Run(sim, {"list", "--content", copy.string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Compares the resaved copy with the content the program picks by default, so this also needs
  // that default to match the source folder copied above.
  EXPECT_EQ(listed.out, Run(sim, {"list"}).out);
  // A resaved road drives its reference solution to the same result, step for step.
  const auto Drive = [&](const std::vector<std::string>& more) {
    std::vector<std::string> args = {"run", "--pack", "3", "--road", "4", "--vehicle", "Cruiser", "--program",
                                     "0,1,3.9,0:1,0.33,0.3,1:0,1,5.2,0:"};
    // The extra options go last, after the fixed run; an empty list leaves the default content in
    // use.
    args.insert(args.end(), more.begin(), more.end());
    std::string out = Run(sim, args).out;
    // Only the output before the simSeconds key is compared. If the key is absent, find returns
    // npos and substr keeps the whole text.
    return out.substr(0, out.find("\"simSeconds\""));
  };
  const std::string resavedRun = Drive({"--content", copy.string()});
  // Drive drops the exit code, so two failed runs with the same empty output would compare equal.
  // Requiring an outcome key rules that out.
  EXPECT_NE(resavedRun.find("\"outcome\""), std::string::npos) << resavedRun;
  EXPECT_EQ(resavedRun, Drive({}));

  const std::filesystem::path programs = copy / "programs.json";
  std::string text = test::ReadAll(programs);
  // The 9 is the length of the key with its two quotes. Only the first occurrence is misspelt, and
  // if the key were not there, replace would throw on npos.
  text.replace(text.find("\"maxTime\""), 9, "\"maxTimee\"");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next process reads it.
  std::ofstream(programs, std::ios::binary) << text;
  // The file has to go first, because a folder of the same name is about to take its place.
  std::filesystem::remove(copy / "goals.json");
  std::filesystem::create_directory(copy / "goals.json");
  const Outcome broken = Run(sim, {"content", "check", "--content", copy.string()});
  EXPECT_EQ(broken.exitCode, 1);
  // Two broken files give two lines: the check carries on after the first problem instead of
  // stopping there.
  ASSERT_EQ(Lines(broken.err), 2) << broken.err;
  EXPECT_NE(broken.err.find("programs.json: maxTime: missing"), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("goals.json: is a folder, not a file"), std::string::npos) << broken.err;
  // Broken content is the same failure for every command that reads it.
  const Outcome run = Run(sim, {"list", "--content", copy.string()});
  EXPECT_EQ(run.exitCode, 1);
  // With the same two files broken, list reports a single line, unlike content check.
  EXPECT_EQ(Lines(run.err), 1) << run.err;
}

// An installed game reads the content beside its executable, not the tree it was built from.
TEST_F(Executables, ContentBesideTheExecutableIsTheOneRead) {
  const std::filesystem::path bin = folder / "bin";
  // The folder must exist before copy_file, which does not create missing parents.
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(sim, bin / "voltrix-sim");
  std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, bin / "content", std::filesystem::copy_options::recursive);
  const std::filesystem::path pack = bin / "content" / "packs" / "01_pack1.json";
  std::string text = test::ReadAll(pack);
  // The changed name is the marker that tells the two content folders apart; 12 is the length of
  // the old name with its quotes.
  text.replace(text.find("\"First Gear\""), 12, "\"Installed Gear\"");
  std::ofstream(pack, std::ios::binary) << text;
  const Outcome installed = Run((bin / "voltrix-sim").string(), {"list"});
  EXPECT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_NE(installed.out.find("Installed Gear"), std::string::npos);
  // The counterpart: the executable in its original place must still show the old name and not the
  // marker.
  const Outcome built = Run(sim, {"list"});
  EXPECT_EQ(built.out.find("Installed Gear"), std::string::npos);
  EXPECT_NE(built.out.find("First Gear"), std::string::npos);
}

TEST_F(Executables, ProgramPrintsWhatTheGameReadsAndWhereItStopped) {
  struct Case {
    std::string text, json;
  };
  // The third row fixes how errors are counted. Splitting at the colons gives empty pieces that
  // are skipped without a number, so "2,0.5" is piece 2. Reading stops there: the valid "1,1,1,1"
  // after it does not appear, and the text field holds only the accepted command.
  const Case cases[] = {
      {"0,1,3,0:2,0.66,1.5,3:",
       R"({"commands": [{"type":0,"amount":1,"time":3,"programType":0}, )"
       R"({"type":2,"amount":0.66,"time":1.5,"programType":3}], "text": "0,1,3,0:2,0.66,1.5,3:", "error": null})"},
      {"", R"({"commands": [], "text": "", "error": null})"},
      {"::0,1,3,0::2,0.5:1,1,1,1",
       R"({"commands": [{"type":0,"amount":1,"time":3,"programType":0}], "text": "0,1,3,0:", )"
       R"("error": "piece 2 \"2,0.5\": has 2 fields, needs 4"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = Run(sim, {"program", "--text", c.text});
    // A faulty program text is still a successful answer here, reported in the JSON with exit 0
    // and nothing on stderr, while drive refuses such a text with exit 2.
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The whole output is compared, so any change of spacing, key order or number format breaks
    // this.
    EXPECT_EQ(o.out, c.json + "\n");
    EXPECT_EQ(o.err, "");
  }
}

TEST_F(Executables, SimHelpListsTheSubcommandsAndSucceeds) {
  const Outcome o = Run(sim, {"--help"});
  // Asking for help succeeds, while running with no arguments at all is refused with 2.
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.out.find("render-demo"), std::string::npos) << o.out;
}

TEST_F(Executables, RenderDemoWritesALitPictureOfTheAskedSize) {
  // GTEST_SKIP returns from the test, so without a display nothing below runs and the result is a
  // skip, not a pass.
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const std::string out = Path("demo.png");
  const Outcome o = Run(sim, {"render-demo", out, "--width", "320", "--height", "200"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("320 x 200"), std::string::npos) << o.out;
  Image picture;
  ASSERT_TRUE(ReadPngFile(out, picture).Ok());
  // The size is asserted, not just expected, because the fixed pixel positions read below rely on
  // it.
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);

  // The sky above the scenery is the camera's clear colour, as High's tone curve and vignette
  // leave it: the red and green below the curve's knee, the blue rolled off, the top darkened
  // slightly; the Low preset lays nothing over it.
  const glm::u8vec4 sky = picture.At(160, 2);
  // The bounds sit against the Low values checked below, about 140, 189 and 230. Red must land in
  // 121 to 139 and blue in 191 to 229, so a High picture with no grading fails.
  EXPECT_LT(sky.r, 140);
  EXPECT_GT(sky.r, 120);
  EXPECT_LT(sky.b, 230);
  EXPECT_GT(sky.b, 190);
  EXPECT_GT(sky.b, sky.g);
  const std::string low = Path("demo_low.png");
  ASSERT_EQ(Run(sim, {"render-demo", low, "--width", "320", "--height", "200", "--quality", "Low"}).exitCode, 0);
  Image plain;
  ASSERT_TRUE(ReadPngFile(low, plain).Ok());
  const glm::u8vec4 clear = plain.At(160, 2);
  EXPECT_NEAR(clear.r, 140, 2);
  EXPECT_NEAR(clear.g, 189, 2);
  EXPECT_NEAR(clear.b, 230, 2);
  int grass = 0, paint = 0;
  std::set<std::uint32_t> shades;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const glm::u8vec4 c = picture.At(x, y);
      // Counts only the bottom ten rows. The sums are done in int, so adding 20 to a channel near
      // 255 does not wrap.
      if (y >= picture.height - 10 && c.g > c.r + 20 && c.g > c.b + 20) ++grass;
      if (c.r > 150 && c.g < 90 && c.b < 90) ++paint;
      // Packs the three channels into one integer so the set counts distinct colours: 140, 189,
      // 230 becomes 0x8CBDE6. Alpha is left out.
      shades.insert(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
    }
  // The ten rows hold 3200 pixels and 3200 / 3 is 1066, so more than a third of them must be
  // clearly green.
  EXPECT_GT(grass, 320 * 10 / 3) << "the ground along the bottom";
  EXPECT_GT(paint, 150) << "the red car";
  // Lit, shaded faces rather than flat colour.
  EXPECT_GT(shades.size(), 400u);
}

TEST_F(Executables, RenderDemoNamesAFileItCannotWrite) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const Outcome o =
      Run(sim, {"render-demo", "/nonexistent-folder/demo.png", "--width", "64", "--height", "64"});
  // The arguments are well formed and only the writing fails, hence 1 and not 2.
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("/nonexistent-folder/demo.png"), std::string::npos) << o.err;
}

TEST_F(Executables, GameRejectsBadArgumentsWithOneLineAndExitCodeTwo) {
  // There is no display check in this test, so the game has to refuse these before it needs a
  // window.
  const BadArguments cases[] = {
      {{"--fps", "abc"}, "--fps"},          {{"--fps", "0"}, "--fps"},
      {{"--frames", "-3"}, "--frames"},     {{"--bogus"}, "--bogus"},
      {{"--quality", "Best"}, "--quality"},
  };
  for (const BadArguments& c : cases) {
    SCOPED_TRACE(c.named);
    const Outcome o = Run(game, c.args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
  }
}

TEST_F(Executables, GameRunsItsFramesAndCapturesTheLastOne) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const std::string shot = Path("shot.png");
  // A store of its own, so the test never touches the player's progress.
  const Outcome o = Run(game, {"--frames", "3", "--fps", "120", "--width", "320", "--height", "240",
                               "--quality", "Low", "--prefs", Path("progress.db"), "--screenshot", shot});
  // Given a frame count, the game must end by itself with 0; the screenshot is only worth reading
  // after that.
  ASSERT_EQ(o.exitCode, 0) << o.err;
  Image picture;
  ASSERT_TRUE(ReadPngFile(shot, picture).Ok());
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 240);
  // Something was drawn: a blank or cleared-only frame is one flat colour.
  std::set<std::uint32_t> colours;
  // Every eighth pixel in both directions is enough: 40 by 30, or 1200 samples, of which more than
  // 20 must differ in colour.
  for (int y = 0; y < picture.height; y += 8)
    for (int x = 0; x < picture.width; x += 8) {
      const glm::u8vec4 c = picture.At(x, y);
      colours.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
  EXPECT_GT(colours.size(), 20u);
}

}  // namespace
}  // namespace voltrix
