// The house programs: the search that derives them from a road's reference solution and the
// file the server seeds its database from.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "programs/program_text.h"
#include "server/house_runs.h"
#include "server/run_verifier.h"
#include "server/tests/server_harness.h"

namespace voltrix::server {
namespace {

// These tests check that the candidate search is repeatable and yields only valid programs, that a
// derived program really completes its road, and that the program file survives a round trip and
// rejects damage. The catalogue is loaded once, on first use, and shared by the tests that drive
// or search roads. The file test needs no catalogue and works in a temporary folder.
const Catalogue& TheCatalogue() {
  static const std::shared_ptr<const Catalogue> catalogue = Catalogue::Load({}).catalogue;
  return *catalogue;
}

TEST(HouseRuns, CandidatesStartAtTheReferenceAndAreAllProgramsTheEditorCanWrite) {
  const Catalogue& catalogue = TheCatalogue();
  for (const char* name : {"First Drive", "Switchback", "Canyon Jump", "Reverse Park"}) {
    const CatalogueRoad* road = catalogue.FindRoad(name);
    ASSERT_NE(road, nullptr) << name;
    const std::string reference =
        catalogue.Content().packs[static_cast<std::size_t>(road->pack)].roads[static_cast<std::size_t>(road->road)].reference.program;
    for (int type = 0; type < catalogue.VehicleTypes(); ++type) {
      const std::vector<std::string> candidates = HouseCandidates(catalogue, *road, type, 300);
      // A lone reverse command (Reverse Park) can only be held longer or shorter.
      ASSERT_LE(candidates.size(), 300u);
      // Together with the upper bound this demands exactly 300 candidates on every road but
      // Reverse Park, where 10 to 300 will do.
      ASSERT_GE(candidates.size(), std::string(name) == "Reverse Park" ? 10u : 300u) << name << ", class " << type;
      // The reference is read and written again before comparing, so a difference in notation
      // alone does not count.
      EXPECT_EQ(candidates.front(), WriteProgram(ReadProgram(reference).commands)) << name;
      EXPECT_EQ(std::set<std::string>(candidates.begin(), candidates.end()).size(), candidates.size()) << "no candidate twice";
      for (const std::string& text : candidates) {
        const ProgramRead read = ReadProgram(text);
        ASSERT_FALSE(read.error) << text;
        EXPECT_LE(read.commands.size(), 64u) << text;
        EXPECT_FALSE(catalogue.ProgramProblem(read.commands)) << name << ": " << text;
      }
      // The same search every time.
      EXPECT_EQ(HouseCandidates(catalogue, *road, type, 300), candidates);
    }
  }
}

TEST(HouseRuns, DerivesAProgramForAClassTheReferenceFailsWith) {
  const Catalogue& catalogue = TheCatalogue();
  const CatalogueRoad* road = catalogue.FindRoad("First Drive");
  ASSERT_NE(road, nullptr);
  constexpr int kSuper = 5, kComet = 7;
  const std::string reference = "0,1,5.9,0:2,1,2.5,3:";
  std::optional<HouseProgram> found;
  // The bench keeps one engine for the runs of its thread. Giving the search its own thread ends
  // that engine with it, so the runs further down start without it.
  std::thread searching([&] {
    const KeptRunBench bench;
    // A failed ASSERT leaves only this lambda, not the test; `found` then stays empty and the
    // check after the join stops the test.
    ASSERT_FALSE(SimulateRun(catalogue, *road, kComet, reference, 60).accepted) << "the fastest class overshoots the finish";
    found = DeriveHouseProgram(catalogue, *road, kSuper, 200);
  });
  // `found` is written by the other thread, so it may be read only after the join.
  searching.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->road, "First Drive");
  EXPECT_EQ(found->vehicleType, kSuper);
  EXPECT_EQ(found->vehicle, kComet);
  EXPECT_NE(found->program, reference);
  // The program is driven again outside the search, which also gives the time that VerifyRun needs
  // as the claim.
  const RunVerdict drive = SimulateRun(catalogue, *road, found->vehicle, found->program, 60);
  ASSERT_TRUE(drive.accepted);
  EXPECT_TRUE(VerifyRun(catalogue, {road, found->vehicle, found->program, drive.simulatedTime}).accepted);
  // Nothing is found where nothing can be driven: the road imposes the Cruiser.
  EXPECT_FALSE(DeriveHouseProgram(catalogue, *catalogue.FindRoad("Reverse Park"), kSuper, 20));
}

TEST(HouseRuns, TheFileReadsBackWhatWasWrittenAndADamagedOneIsAnError) {
  const std::filesystem::path folder = testing::MakeTempFolder("house");
  ASSERT_FALSE(folder.empty());
  const std::filesystem::path file = HouseProgramFile(folder);
  EXPECT_TRUE(ReadHousePrograms(file).programs.empty()) << "a missing file lists none";
  EXPECT_TRUE(ReadHousePrograms(file).error.empty());
  // The quotes in the second road's name check that text is escaped on writing and restored on
  // reading.
  const std::vector<HouseProgram> written = {{"Dont Stop", 2, 3, "0,1,7.1,0:2,1,3,3:"}, {"A \"quoted\" road", 0, 0, "0,1,1,0:"}};
  ASSERT_TRUE(WriteHousePrograms(file, written));
  const HouseProgramsRead read = ReadHousePrograms(file);
  ASSERT_TRUE(read.error.empty()) << read.error;
  ASSERT_EQ(read.programs.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(read.programs[i].road, written[i].road);
    EXPECT_EQ(read.programs[i].vehicleType, written[i].vehicleType);
    EXPECT_EQ(read.programs[i].vehicle, written[i].vehicle);
    EXPECT_EQ(read.programs[i].program, written[i].program);
  }
  // Three kinds of damage: JSON cut short, an array where an object belongs, and a vehicleType
  // given as a string instead of a number.
  for (const char* damaged : {"{\"runs\": [", "[]", "{\"runs\": [{\"road\": \"X\", \"vehicleType\": \"1\", \"vehicle\": 0, \"program\": \"\"}]}"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(file, std::ios::trunc) << damaged;
    const HouseProgramsRead bad = ReadHousePrograms(file);
    EXPECT_FALSE(bad.error.empty()) << damaged;
    EXPECT_NE(bad.error.find(file.string()), std::string::npos) << "names the file: " << bad.error;
  }
  // The error code overload does not throw, so a failed clean-up cannot fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace voltrix::server
