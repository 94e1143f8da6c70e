// The one content reader and writer: files that are not files, the writer's text, saving every
// shipped road and reading it back, and a whole folder checked or rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/content_json.h"
#include "content/content_loader.h"
#include "content/content_writer.h"

namespace voltrix {
namespace {

// Binary mode keeps the bytes as they are, which the comparisons of whole files below depend on. A
// file that can't be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of the shipped content in a folder of the test's own.
class ContentFolderCopy : public ::testing::Test {
 protected:
  ContentFolderCopy() {
    // Clears what an earlier run that was cut short may have left under the same name, so the copy
    // starts from an empty place.
    std::filesystem::remove_all(folder);
    std::filesystem::copy(ContentFolder(), folder, std::filesystem::copy_options::recursive);
  }
  ~ContentFolderCopy() override { std::filesystem::remove_all(folder); }
  // The process id and the test's name keep tests that run side by side out of each other's
  // folders. As a member initializer it is set before the constructor's body uses it.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("voltrix_content_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Puts a FIFO or a folder in the place of one file at a time, loads, and puts the old file back
// before the next case. "packs/notes" shows that even an entry of packs without a .json ending is
// refused when it is a FIFO.
TEST_F(ContentFolderCopy, WhatIsNotARegularFileIsRefusedByNameBeforeItIsOpened) {
  struct Case {
    const char* path;
    bool fifo;  // else a folder
    const char* problem;
  };
  const Case cases[] = {
      {"packs/05_extra.json", true, "is not a regular file"},
      {"packs/notes", true, "is not a regular file"},
      {"packs/06_folder.json", false, "is not a regular file"},
      {"programs.json", true, "is not a regular file"},
      {"vehicles.json", false, "is a folder, not a file"},
      {"pieces.json", true, "is not a regular file"},
      {"goals.json", false, "is a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::filesystem::path at = folder / c.path;
    // Empty for the paths that do not exist in the shipped content, which is how the end of the
    // loop knows there is nothing to restore.
    const std::string kept = std::filesystem::exists(at) ? ReadText(at) : std::string();
    // mkfifo fails on a path that exists, so the shipped file has to go first.
    std::filesystem::remove(at);
    if (c.fifo) ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    else std::filesystem::create_directory(at);
    // A FIFO opened for reading would wait for a writer for ever: this returning is the test.
    const GameContentRead read = LoadGameContent(folder);
    EXPECT_FALSE(read.content);
    EXPECT_EQ(read.error, at.string() + ": " + c.problem);
    // The check of the whole folder must report this one problem, in the same words as the load.
    // The count is asserted first because problems[0] is read next.
    const std::vector<std::string> problems = CheckGameContent(folder);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], read.error);
    std::filesystem::remove(at);
    if (!kept.empty()) std::ofstream(at, std::ios::binary) << kept;
  }
  // With each case undone the folder loads again, so the refusals came from the swapped entries
  // and not from a damaged copy.
  EXPECT_TRUE(LoadGameContent(folder).content);
}

// Covers the text of single values, then the layout of a small document. 7.4f widened to a double
// is about 7.4000001, so ContentNumber has to bring back the short "7.4" while the text still
// reads as the same float.
TEST(ContentWriter, NumbersKeepTheirFormAndReadBackAsTheSameFloat) {
  struct Case {
    nlohmann::ordered_json value;
    const char* text;
  };
  const Case cases[] = {
      {ContentNumber(7.4f), "7.4"},  {ContentNumber(9.0f), "9.0"},     {ContentNumber(0.33f), "0.33"},
      {0.33, "0.33"},                {ContentNumber(1e-05f), "1e-05"}, {2, "2"},
      {-1, "-1"},                    {ContentNumber(-0.66f), "-0.66"}, {"a \"quoted\" name", "\"a \\\"quoted\\\" name\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteContentJson(c.value), std::string(c.text) + "\n");
    // Whole numbers and strings skip the read-back. For the others the form matters too: "9.0"
    // written as "9" would parse as an integer.
    if (c.value.is_number_float()) {
      const nlohmann::json back = nlohmann::json::parse(c.text);
      EXPECT_EQ(back.get<float>(), c.value.get<float>()) << c.text;
      EXPECT_TRUE(back.is_number_float()) << c.text << " must stay a fraction";
    }
  }
  const nlohmann::ordered_json doc = {{"b", 1}, {"a", nlohmann::ordered_json::array({1, 2})}, {"e", nlohmann::ordered_json::object()}};
  // Pins one space of indent per level, keys in the order given ("b" before "a"), an empty object
  // on one line and a newline at the end.
  EXPECT_EQ(WriteContentJson(doc), "{\n \"b\": 1,\n \"a\": [\n  1,\n  2\n ],\n \"e\": {}\n}\n");
}

// Case does not count ("GOALTIME" finds goalTime), and a long tail is still close enough
// ("forceVehicleType" finds forceVehicle). A word unlike them all, or an empty set of names, gives
// an empty string.
TEST(ContentWriter, NearestNameIsOnlyOfferedWhenClose) {
  const std::set<std::string> known = {"goalTime", "goalCommands", "forceVehicle", "challengeTimerExtension"};
  EXPECT_EQ(NearestName("goalTimee", known), "goalTime");
  EXPECT_EQ(NearestName("GOALTIME", known), "goalTime");
  EXPECT_EQ(NearestName("goalCommand", known), "goalCommands");
  EXPECT_EQ(NearestName("forceVehicleType", known), "forceVehicle");
  EXPECT_EQ(NearestName("challengeTimerExtention", known), "challengeTimerExtension");
  EXPECT_EQ(NearestName("weather", known), "");
  EXPECT_EQ(NearestName("x", {}), "");
}

// Every shipped road saved unchanged reads back equal, and saving it again writes the same text.
TEST(ContentWriter, EveryShippedRoadSavedUnchangedLoadsEqual) {
  const GameContentRead shipped = LoadGameContent();
  ASSERT_TRUE(shipped.content) << shipped.error;
  const GameContent& content = *shipped.content;
  LevelTexts texts;
  texts.pieces = ReadText(ContentFolder() / "pieces.json");
  texts.accessories = ReadText(ContentFolder() / "accessories.json");
  texts.goals = ReadText(ContentFolder() / "goals.json");
  std::vector<std::string> written;
  for (std::size_t i = 0; i < content.packs.size(); ++i) {
    // Kept so that the text of the second save can be compared with the first.
    written.push_back(WriteContentJson(PackJson(content.packs[i], content)));
    texts.packs.emplace_back("pack" + std::to_string(i) + ".json", written.back());
  }
  // Programs and vehicles go in as they were loaded, since this test writes only packs; the
  // catalogue and goals texts are the shipped ones.
  const GameContentRead again = ParseLevelContent(texts, content.programs, content.vehicles);
  ASSERT_TRUE(again.content) << again.error;
  ASSERT_EQ(again.content->packs.size(), content.packs.size());
  std::size_t roads = 0;
  for (std::size_t i = 0; i < content.packs.size(); ++i) {
    const PackContent& before = content.packs[i];
    const PackContent& after = again.content->packs[i];
    ASSERT_EQ(after.roads.size(), before.roads.size());
    for (std::size_t r = 0; r < before.roads.size(); ++r, ++roads) {
      EXPECT_TRUE(after.roads[r] == before.roads[r]) << before.roads[r].name;
      // Each road is written with the content it belongs to, so the comparison covers the names
      // looked up there as well as the values.
      EXPECT_EQ(WriteContentJson(RoadJson(after.roads[r], *again.content)),
                WriteContentJson(RoadJson(before.roads[r], content)))
          << before.roads[r].name;
    }
    EXPECT_TRUE(after == before) << before.objectName;
    EXPECT_EQ(WriteContentJson(PackJson(after, *again.content)), written[i]);
  }
  // Guards against a pass without work: with no packs or no roads the loops above would check
  // nothing.
  EXPECT_GT(roads, 30u);
}

TEST_F(ContentFolderCopy, ResaveWritesTheFolderBackReadingTheSameAndStable) {
  const GameContentRead before = LoadGameContent(folder);
  ASSERT_TRUE(before.content);
  // A hand-edited road: an index for a piece name, odd spacing, a float count.
  {
    const std::filesystem::path pack = folder / "packs" / "01_pack1.json";
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ReadText(pack));
    // Both edits change the form and not the meaning: index 0 is the piece "Straight", and 2.0 is
    // the count 2. That is why the packs must still equal `before` after the resave.
    doc["roads"][0]["pieces"][0] = 0;
    doc["roads"][0]["goalCommands"] = 2.0;
    std::ofstream(pack, std::ios::binary) << doc.dump(4);
  }
  EXPECT_TRUE(ResaveGameContent(folder).empty());
  const GameContentRead after = LoadGameContent(folder);
  ASSERT_TRUE(after.content) << after.error;
  EXPECT_TRUE(after.content->packs == before.content->packs);
  EXPECT_EQ(after.content->pieces.size(), before.content->pieces.size());
  EXPECT_EQ(after.content->programs.programTypes.size(), before.content->programs.programTypes.size());
  const std::string pack1 = ReadText(folder / "packs" / "01_pack1.json");
  // The four spaces are the depth of a piece in the file: document, roads, road, pieces. The index
  // 0 written above must have become the name again.
  EXPECT_NE(pack1.find("\"pieces\": [\n    \"Straight\""), std::string::npos) << "names, as designers write them";
  // The comma belongs to the pattern: without it a "2.0" left as it was would match too.
  EXPECT_NE(pack1.find("\"goalCommands\": 2,"), std::string::npos);
  std::map<std::string, std::string> first;
  // Takes the text of the whole folder after the first resave, catalogue files included, as what
  // the second one must reproduce byte for byte.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) first[entry.path().string()] = ReadText(entry.path());
  EXPECT_TRUE(ResaveGameContent(folder).empty());
  for (const auto& [path, text] : first) EXPECT_EQ(ReadText(path), text) << path << " changed on a second resave";
}

TEST_F(ContentFolderCopy, CheckNamesEveryBrokenPackAndResaveWritesNothingOfABrokenFolder) {
  // Breaks the first and third pack and leaves the second whole, so the check has to go on past a
  // broken pack, and the resave has a good file it could wrongly write.
  for (const char* name : {"01_pack1.json", "03_pack3.json"}) {
    const std::filesystem::path pack = folder / "packs" / name;
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ReadText(pack));
    // The misspelled key is not in the road yet, so this adds a field the loader does not know.
    doc["roads"][1]["goalTimee"] = 5;
    std::ofstream(pack, std::ios::binary) << doc.dump(1);
  }
  const std::string untouched = ReadText(folder / "packs" / "02_pack2.json");
  const std::vector<std::string> problems = CheckGameContent(folder);
  ASSERT_EQ(problems.size(), 2u);
  // The problems come in the order of the files, each named from the content folder on
  // ("packs/...").
  EXPECT_EQ(problems[0], "packs/01_pack1.json: roads[1].goalTimee: unknown field (did you mean goalTime?)");
  EXPECT_EQ(problems[1], "packs/03_pack3.json: roads[1].goalTimee: unknown field (did you mean goalTime?)");
  // The resave gives back the same problems as the check.
  EXPECT_EQ(ResaveGameContent(folder), problems);
  EXPECT_EQ(ReadText(folder / "packs" / "02_pack2.json"), untouched);
}

TEST_F(ContentFolderCopy, SavePackWritesOnlyItsFileAndReadsBackWhatWasSaved) {
  const GameContentRead before = LoadGameContent(folder);
  ASSERT_TRUE(before.content);
  GameContent edited = *before.content;
  const std::string untouched = ReadText(folder / "packs" / "01_pack1.json");
  // Saved unchanged, the pack loads equal.
  EXPECT_EQ(SavePack(folder, edited, 1), "");
  {
    const GameContentRead after = LoadGameContent(folder);
    ASSERT_TRUE(after.content) << after.error;
    EXPECT_TRUE(after.content->packs == before.content->packs);
  }
  // An edited road and a road added at the end of the pack.
  RoadContent& road = edited.packs[1].roads[0];
  // The accessories run parallel to the pieces, so the new piece needs an entry of its own; -1
  // stands for no accessory. A list of another length would be refused.
  road.pieces.push_back(2);
  road.accessories.resize(road.pieces.size(), -1);
  road.goalTime = 12.5f;
  // Copied before the push_back below, which may move the roads and leave `road` dangling. Don't
  // use `road` after that line. The copy needs a new name because two roads may not share one.
  RoadContent added = road;
  added.name = "Brand New Road";
  edited.packs[1].roads.push_back(added);
  EXPECT_EQ(SavePack(folder, edited, 1), "");
  const GameContentRead after = LoadGameContent(folder);
  ASSERT_TRUE(after.content) << after.error;
  // Compares the loaded pack with the edited one in memory, so the new piece, the time of 12.5 and
  // the added road must all come back.
  EXPECT_TRUE(after.content->packs[1] == edited.packs[1]);
  EXPECT_TRUE(after.content->packs[0] == before.content->packs[0]);
  EXPECT_EQ(ReadText(folder / "packs" / "01_pack1.json"), untouched);

  // A road that would not load is refused and its file stays as it was.
  const std::string saved = ReadText(folder / "packs" / "02_pack2.json");
  GameContent broken = edited;
  // Both lists are emptied together, so the road is refused for having no pieces and not for lists
  // of different lengths.
  broken.packs[1].roads[0].pieces.clear();
  broken.packs[1].roads[0].accessories.clear();
  const std::string refused = SavePack(folder, broken, 1);
  EXPECT_NE(refused.find("not saved"), std::string::npos) << refused;
  EXPECT_EQ(ReadText(folder / "packs" / "02_pack2.json"), saved);
  // A pack index with no pack behind it must come back as a message too.
  EXPECT_NE(SavePack(folder, edited, 9), "");
}

}  // namespace
}  // namespace voltrix
