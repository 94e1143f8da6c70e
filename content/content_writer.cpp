/*
 * Turns packs and roads held in memory back into ordered JSON and replaces content files on disk
 * with the result. A pack's document is built from its roads' documents, with catalogue indexes
 * turned back into names through the same GameContent the indexes belong to. Two entry points use
 * this: one rewrites a whole folder and loads it again afterwards, the other saves a single pack
 * and reads its text back before touching the disk. Both match packs to files purely by position
 * in sorted path order, so the pack list must keep the order it was loaded in.
 */
#include "content/content_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "content/content_json.h"

namespace voltrix {

namespace {

using ojson = nlohmann::ordered_json;

ojson Colour(const glm::vec4& c) {
  return ojson::array({ContentNumber(c.r), ContentNumber(c.g), ContentNumber(c.b), ContentNumber(c.a)});
}

// A catalogue entry by name, as designers write roads.
template <class List>
ojson EntryName(const List& list, int index) {
  // An index outside the catalogue is written as the bare number, so the value stays visible in
  // the text and the list is never read out of bounds.
  if (index < 0 || index >= static_cast<int>(list.size())) return index;
  return list[static_cast<std::size_t>(index)].name;
}

// Writes `text` to `path` whole: beside it first, then renamed over it.
std::string WriteWhole(const std::filesystem::path& path, const std::string& text) {
  // The suffix makes the extension ".saving", so a leftover temporary file is not picked up by the
  // ".json" filters below. Being in the same folder, it can be renamed without crossing file
  // systems.
  const std::filesystem::path beside = path.string() + ".saving";
  {
    // The inner scope closes the stream before the rename, which Windows can refuse for an open
    // file.
    std::ofstream out(beside, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings buffered write errors into the stream state tested next.
    out.flush();
    if (!out) return beside.string() + ": cannot be written";
  }
  std::error_code problem;
  std::filesystem::rename(beside, path, problem);
  if (problem) return path.string() + ": cannot be replaced (" + problem.message() + ")";
  return {};
}

}  // namespace

ojson RoadJson(const RoadContent& road, const GameContent& content) {
  ojson out = ojson::object();
  out["name"] = road.name;
  ojson pieces = ojson::array();
  for (int piece : road.pieces) pieces.push_back(EntryName(content.pieces, piece));
  out["pieces"] = std::move(pieces);
  if (!road.accessories.empty()) {
    ojson accessories = ojson::array();
    // -1 marks a piece without an accessory and keeps its place, since the list runs parallel to
    // the pieces: {-1, 2} writes -1, then the name of accessory 2.
    for (int accessory : road.accessories) accessories.push_back(accessory < 0 ? ojson(-1) : EntryName(content.accessories, accessory));
    out["accessories"] = std::move(accessories);
  }
  out["goal"] = road.levelGoal >= 0 && road.levelGoal < static_cast<int>(kGoalKindNames.size())
                    ? ojson(kGoalKindNames[static_cast<std::size_t>(road.levelGoal)])
                    : ojson(road.levelGoal);
  out["goalTime"] = ContentNumber(road.goalTime);
  // A whole count, written as one.
  out["goalCommands"] = static_cast<std::int64_t>(std::lround(road.goalCommands));
  if (road.forceVehicleType >= 0) out["forceVehicle"] = EntryName(content.vehicles.vehicles, road.forceVehicleType);
  out["challengeTimerExtension"] = road.challengeTimerExtension;
  // Only the vehicle's name is written, not vehicleIndex, so the two must agree; the comparison
  // after reading back covers both.
  out["reference"] = ojson{{"vehicle", road.reference.vehicle}, {"program", road.reference.program}};
  if (road.scriptedCar) {
    ojson car = ojson::object();
    car["vehicle"] = road.scriptedCar->vehicle;
    car["program"] = road.scriptedCar->program;
    car["color"] = Colour(road.scriptedCar->color);
    out["scriptedCar"] = std::move(car);
  }
  return out;
}

ojson PackJson(const PackContent& pack, const GameContent& content) {
  ojson out = ojson::object();
  out["objectName"] = pack.objectName;
  out["packName"] = pack.packName;
  out["awardRequirement"] = pack.awardRequirement;
  if (pack.vehicleReward >= 0) out["vehicleReward"] = EntryName(content.vehicles.vehicles, pack.vehicleReward);
  ojson roads = ojson::array();
  for (const RoadContent& road : pack.roads) roads.push_back(RoadJson(road, content));
  out["roads"] = std::move(roads);
  return out;
}

std::vector<std::string> ResaveGameContent(const std::filesystem::path& folder) {
  const GameContentRead before = LoadGameContent(folder);
  // The load reports just its first problem, so the folder is checked again to list them all.
  if (!before.content) return CheckGameContent(folder);
  const GameContent& content = *before.content;

  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const char* name : {"programs.json", "vehicles.json", "pieces.json", "accessories.json", "goals.json"}) {
    const ContentFileRead read = ReadContentFile(folder / name);
    if (!read.ok) return {read.error};
    // These five are reformatted from their own parsed text, and ordered_json keeps their keys in
    // the order found.
    files.emplace_back(folder / name, WriteContentJson(ojson::parse(read.text)));
  }
  // The pack files in the order they were read (file-name order), one pack each.
  std::vector<std::filesystem::path> packFiles;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "packs"))
    if (entry.path().extension() == ".json") packFiles.push_back(entry.path());
  std::sort(packFiles.begin(), packFiles.end());
  // Packs and files are paired by index below, so a file added or removed since the load could put
  // a pack into the wrong file.
  if (packFiles.size() != content.packs.size()) return {(folder / "packs").string() + ": changed while it was read"};
  for (std::size_t i = 0; i < packFiles.size(); ++i)
    files.emplace_back(packFiles[i], WriteContentJson(PackJson(content.packs[i], content)));

  std::vector<std::string> problems;
  // A failed file does not stop the loop; the remaining files are still written and each failure
  // is reported.
  for (const auto& [path, text] : files)
    if (std::string problem = WriteWhole(path, text); !problem.empty()) problems.push_back(problem);
  if (!problems.empty()) return problems;
  // What was written must read as what was read.
  const GameContentRead after = LoadGameContent(folder);
  if (!after.content) return {after.error};
  if (after.content->packs != content.packs) return {(folder / "packs").string() + ": the rewritten packs read differently"};
  return {};
}

std::string SavePack(const std::filesystem::path& folder, const GameContent& content, std::size_t packIndex) {
  if (packIndex >= content.packs.size()) return "there is no pack " + std::to_string(packIndex) + " to save";
  const std::filesystem::path packsFolder = folder / "packs";
  std::error_code problem;
  std::vector<std::filesystem::path> packFiles;
  for (const auto& entry : std::filesystem::directory_iterator(packsFolder, problem))
    if (entry.path().extension() == ".json") packFiles.push_back(entry.path());
  // A folder that cannot be opened yields no entries, so this test tells it apart from an empty
  // one.
  if (problem) return packsFolder.string() + ": cannot be read (" + problem.message() + ")";
  std::sort(packFiles.begin(), packFiles.end());
  if (packFiles.size() != content.packs.size())
    return packsFolder.string() + ": holds " + std::to_string(packFiles.size()) + " packs, not the " +
           std::to_string(content.packs.size()) + " being edited";

  LevelTexts texts;
  std::string* shared[] = {&texts.pieces, &texts.accessories, &texts.goals};
  const char* sharedNames[] = {"pieces.json", "accessories.json", "goals.json"};
  for (int i = 0; i < 3; ++i) {
    const ContentFileRead read = ReadContentFile(folder / sharedNames[i]);
    if (!read.ok) return read.error;
    *shared[i] = read.text;
  }
  const std::string text = WriteContentJson(PackJson(content.packs[packIndex], content));
  for (std::size_t i = 0; i < packFiles.size(); ++i) {
    if (i == packIndex) {
      // The edited pack's new text takes its file's slot, while the other packs come from disk, so
      // unsaved edits to them play no part in the check.
      texts.packs.emplace_back(packFiles[i].filename().string(), text);
      continue;
    }
    const ContentFileRead read = ReadContentFile(packFiles[i]);
    if (!read.ok) return read.error;
    texts.packs.emplace_back(packFiles[i].filename().string(), read.text);
  }
  const GameContentRead check = ParseLevelContent(texts, content.programs, content.vehicles);
  if (!check.content) return "not saved: " + check.error;
  // Loading without error is not enough: a goalCommands of 2.6 is written as 3, for example, and
  // this comparison stops such a change from reaching the file.
  if (check.content->packs[packIndex] != content.packs[packIndex])
    return "not saved: " + packFiles[packIndex].string() + " would read back differently";
  return WriteWhole(packFiles[packIndex], text);
}

}  // namespace voltrix
