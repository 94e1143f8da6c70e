// voltrix-sim run from the outside: its arguments, exit codes, and the JSON of a real run.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/tests/outside_run.h"
#include "platform/prefs/preference_store.h"

namespace voltrix {
namespace {

using RunOutcome = test::Outcome;
using test::ReadAll;

// Drives the command-line program through its arguments and judges it by exit code, standard
// output, standard error and the files it leaves. Exit code 2 means the arguments were refused, 1
// means the content was broken or the progress could not be stored, and 0 means the drive was
// simulated, even if the car failed. Tests prepare input files, stores or content under the
// fixture's folder first, then call Run, which puts the subcommand in front and hands over to the
// base fixture. Where a test runs the program twice on one store, the second result depends on
// what the first left there.
class SimRun : public test::OutsideRun {
 protected:
  /// Runs `voltrix-sim run` with the arguments.
  RunOutcome Run(std::vector<std::string> args) {
    // The vector is taken by value, so this insertion changes only Run's own copy and callers can
    // pass the same arguments again.
    args.insert(args.begin(), "run");
    // The base name is needed: this one-argument Run hides the inherited one from an unqualified
    // call.
    return OutsideRun::Run(VOLTRIX_SIM_PATH, args);
  }
};

// Tests copy this list and append their own options to it. The program text holds two commands,
// each ended by a colon, which is where the expected "commands": 2 comes from.
const std::vector<std::string> kFirstDrive = {"--pack", "Pack1", "--road", "First Drive", "--vehicle", "Cruiser",
                                              "--program", "0,1,5.9,0:2,1,2.5,3:"};

TEST_F(SimRun, BadArgumentsGiveOneLineAndExitCodeTwo) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and
  // closed before any run reads it.
  std::ofstream(Path("program.txt")) << "0,1,5.9,0:2,1,2.5,3:\n";
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Most rows spoil one thing in an otherwise good call, so the message can only be about that.
  // The last row also lacks a program, which fixes an order: an unknown option is reported ahead
  // of a missing one.
  const Case cases[] = {
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser"}, "--program"},
      {{"--pack", "Pack9", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,1,0:"}, "Pack9"},
      {{"--pack", "Pack1", "--road", "Nowhere", "--vehicle", "Cruiser", "--program", "0,1,1,0:"}, "Nowhere"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Hovercraft", "--program", "0,1,1,0:"}, "Hovercraft"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", Path("missing.txt")}, "missing.txt"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,x,0:"}, "program"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,1,0:", "--time-scale", "0"},
       "--time-scale"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", Path("program.txt"), "--prefs",
        folder.string()},
       "is a folder"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", folder.string()}, "is a folder"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", "/dev/null"},
       "not a regular file"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--bogus"}, "--bogus is not an option"},
  };
  for (const Case& c : cases) {
    // The expected text doubles as the label that tells which row failed.
    SCOPED_TRACE(c.named);
    const RunOutcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, 2);
    // Counting newlines asks for a line that is also ended: a message without its newline counts 0
    // and fails, just as two lines do.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

// A store that cannot be written does not stop the run, but the run says the progress is lost:
// its JSON has "saved": false, and one line names the store and why, with exit code 1.
TEST_F(SimRun, StoreThatCannotBeWrittenPlaysTheRunAndSaysItWasNotSaved) {
  // A regular file takes the place of the parent folder, so no store can be created below it. The
  // second path lies in /proc, where not even root can make folders.
  std::ofstream(Path("blocker")) << "a file where the store's folder should be";
  for (const std::string& store : {Path("blocker") + "/prefs.db", std::string("/proc/no/such/prefs.db")}) {
    SCOPED_TRACE(store);
    std::vector<std::string> args = kFirstDrive;
    args.insert(args.end(), {"--prefs", store});
    const RunOutcome o = Run(args);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.out.find("\"outcome\": \"complete\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"saved\": false"), std::string::npos) << o.out;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the reason after the store's path is left open.
    EXPECT_EQ(o.err.rfind("voltrix-sim: progress not saved: preference store " + store, 0), 0u) << o.err;
  }
  // The counterpart: the same drive with a store that can be written must exit 0, so the failures
  // above come from the store alone.
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--prefs", Path("prefs.db")});
  const RunOutcome saved = Run(args);
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_NE(saved.out.find("\"saved\": true"), std::string::npos) << saved.out;
}

TEST_F(SimRun, BrokenContentFailsWithOneLineAndExitCodeOne) {
  // The damage is done to a copy, so the source content stays intact for other tests.
  const std::filesystem::path copy = folder / "content";
  std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, copy, std::filesystem::copy_options::recursive);
  const std::filesystem::path pack = copy / "packs" / "01_pack1.json";
  std::string text = ReadAll(pack);
  // The key with its two quotes is 10 characters long. Only the first occurrence is renamed, hence
  // roads[0] in the expected message. If the key were absent, replace would throw on the npos
  // position.
  text.replace(text.find("\"goalTime\""), 10, "\"goalTimee\"");
  std::ofstream(pack, std::ios::binary) << text;
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--content", copy.string()});
  const RunOutcome o = Run(args);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("packs/01_pack1.json: roads[0].goalTime: missing"), std::string::npos) << o.err;
  EXPECT_TRUE(o.out.empty()) << o.out;
}

TEST_F(SimRun, RealRunPrintsOneJsonObjectWithItsOutcomeAndAwards) {
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--prefs", Path("prefs.db"), "--json"});
  const RunOutcome first = Run(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // One newline in the whole output means the object is printed on a single line.
  EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 1);
  for (const char* part : {"\"pack\": \"Pack1\"", "\"roadName\": \"First Drive\"", "\"vehicleName\": \"Cruiser\"",
                           "\"commands\": 2", "\"outcome\": \"complete\"", "\"failure\": null",
                           "\"awards\": {\"complete\": true, \"time\": true, \"commands\": true}",
                           "\"totals\": {\"awards\": 3, \"packAwards\": 3}", "\"final\": {\"position\": [",
                           "\"simSeconds\": "})
    EXPECT_NE(first.out.find(part), std::string::npos) << part << " in " << first.out;
  // The store keeps the progress: the same run again earns nothing new.
  const RunOutcome again = Run(args);
  EXPECT_NE(again.out.find("\"awards\": {\"complete\": false, \"time\": false, \"commands\": false}"),
            std::string::npos)
      << again.out;
  // Still 3, not 6: awards already held are not counted a second time.
  EXPECT_NE(again.out.find("\"totals\": {\"awards\": 3,"), std::string::npos) << again.out;
}

TEST_F(SimRun, ARoadThatForcesAVehicleDrivesItWhateverIsAsked) {
  const RunOutcome o = Run({"--pack", "Pack3", "--road", "Reverse Park", "--vehicle", "Bolt", "--program",
                            "0,-1,1.3,4:", "--json"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("\"vehicleName\": \"Cruiser\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"outcome\": \"complete\""), std::string::npos) << o.out;
}

TEST_F(SimRun, WithoutAVehicleTheStoresChoiceAndColourDrive) {
  // Built separately from kFirstDrive because that list names a vehicle, which would hide the
  // store's choice.
  const std::vector<std::string> firstDrive = {"--pack", "Pack1", "--road", "First Drive", "--program",
                                               "0,1,5.9,0:2,1,2.5,3:", "--prefs", Path("chosen.db")};
  {
    // The inner scope destroys the store before the program opens the same file.
    PreferenceStore store(Path("chosen.db"));
    ASSERT_TRUE(store.SetInt("SelectedVehicle", 0));
    ASSERT_TRUE(store.SetString("CarColor", "0.1,0.2,0.3"));
  }
  const RunOutcome chosen = Run(firstDrive);
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_NE(chosen.out.find("\"vehicle\": 0, \"vehicleName\": \"Bolt\", \"carColor\": \"0.1,0.2,0.3\""),
            std::string::npos)
      << chosen.out;
  // A choice the catalogue does not have, and no colour: the starting car in its own colours.
  {
    PreferenceStore store(Path("chosen.db"));
    ASSERT_TRUE(store.SetInt("SelectedVehicle", 42));
    // The colour written by the first block is still in the file, so it has to be removed to get
    // the case without one.
    ASSERT_TRUE(store.DeleteKey("CarColor"));
  }
  const RunOutcome fallback = Run(firstDrive);
  ASSERT_EQ(fallback.exitCode, 0) << fallback.err;
  EXPECT_NE(fallback.out.find("\"vehicleName\": \"Cruiser\""), std::string::npos) << fallback.out;
  // An asked vehicle wins over the store's.
  std::vector<std::string> asked = firstDrive;
  // The store still holds the unknown choice 42 here. Pebble is neither the earlier choice nor the
  // fallback, so it can only come from the option.
  asked.insert(asked.end(), {"--vehicle", "Pebble"});
  EXPECT_NE(Run(asked).out.find("\"vehicleName\": \"Pebble\""), std::string::npos);
}

TEST_F(SimRun, ProgramFromAFileRunsLikeTheSameText) {
  std::ofstream(Path("program.txt")) << "0,1,5.9,0:2,1,2.5,3:\n";
  const RunOutcome fromText = Run(kFirstDrive);
  // Pack, road and vehicle are given by number here and by name in the other run, so equal output
  // also shows that 0, 0 and 4 select Pack1, First Drive and Cruiser.
  const RunOutcome fromFile =
      Run({"--pack", "0", "--road", "0", "--vehicle", "4", "--program-file", Path("program.txt")});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // Cuts the JSON just before simSeconds, so that field and whatever follows it may differ between
  // the runs.
  const auto withoutWallTime = [](const std::string& json) { return json.substr(0, json.find("\"simSeconds\"")); };
  EXPECT_EQ(withoutWallTime(fromFile.out), withoutWallTime(fromText.out));
}

TEST_F(SimRun, FramesArePicturesOfTheRunAtTheAskedInterval) {
  if (std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--frames", Path("frames"), "--frame-every", "2"});
  const RunOutcome o = Run(args);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // A 7.16 s run: pictures at 0, 2, 4 and 6 s.
  for (const char* name : {"frame_0001.png", "frame_0002.png", "frame_0003.png", "frame_0004.png"})
    EXPECT_GT(std::filesystem::file_size(folder / "frames" / name), 1000u) << name;
  // A fifth picture would be due at 8 s, after the run has ended at 7.16 s.
  EXPECT_FALSE(std::filesystem::exists(folder / "frames" / "frame_0005.png"));
}

TEST_F(SimRun, PathIsTheCarsPoseAtTheAskedIntervalAndAFolderIsRefused) {
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--path", Path("path.txt"), "--frame-every", "0.5"});
  const RunOutcome o = Run(args);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  std::ifstream in(Path("path.txt"));
  std::vector<std::vector<float>> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<float> numbers;
    // Reading stops at the first word that is not a number, so stray text shows up as a wrong
    // count below.
    for (float n; words >> n;) numbers.push_back(n);
    // Time, three position values and a quaternion as w, x, y, z. The test must stop on a mismatch
    // because the checks below index up to 7.
    ASSERT_EQ(numbers.size(), 8u) << line;
    lines.push_back(numbers);
  }
  // A 7.16 s run: poses at its first step, then at 0.5, 1, ... 7 s, the car moving forward.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_NEAR(lines[0][0], 0.02f, 1e-4f);
  // The tolerance is just over half of the 0.02 s step, so a pose taken one step late, 0.52
  // instead of 0.5, fails.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i][0], 0.5f * static_cast<float>(i), 0.011f);
  EXPECT_GT(glm::distance(glm::vec3(lines.back()[1], lines.back()[2], lines.back()[3]),
                          glm::vec3(lines.front()[1], lines.front()[2], lines.front()[3])),
            20.0f);
  // Index 3 is the pose at 1.5 s, in mid-drive. A rotation quaternion has length 1, so its squares
  // must add up to 1.
  const float w = lines[3][4], x = lines[3][5], y = lines[3][6], z = lines[3][7];
  EXPECT_NEAR(w * w + x * x + y * y + z * z, 1.0f, 1e-3f) << "a rotation";
  const RunOutcome folderPath = Run({"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,1,0:", "--path",
                              this->folder.string()});
  EXPECT_EQ(folderPath.exitCode, 2);
  EXPECT_NE(folderPath.err.find("--path: "), std::string::npos) << folderPath.err;
}

TEST_F(SimRun, FailedRunStillExitsZero) {
  const RunOutcome o = Run({"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "2,1,3,3:"});
  // A lost drive is a valid result, told by the outcome in the JSON and not by the exit code.
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("\"outcome\": \"failed\", \"failure\": \"Failed To Complete Level\""), std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace voltrix
