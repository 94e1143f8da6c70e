// The keys progress is stored under: stored stores are read back by these exact texts.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "levels/level_catalogue.h"
#include "levels/progress_keys.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace voltrix {
namespace {

TEST(ProgressKeys, EveryKeyIsItsOwnersNameFollowedByTheRecordsName) {
  const RoadKeys road("Hill Climb");
  const PackKeys pack("Pack2");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {road.Program(), "Hill ClimbProgram"},
      {road.Solutions(), "Hill ClimbSolutions"},
      {road.Time(), "Hill ClimbTime"},
      {road.Commands(), "Hill ClimbCommands"},
      {road.Complete(), "Hill ClimbComplete"},
      {road.TimeAward(), "Hill ClimbtimeAward"},
      {road.CommandAward(), "Hill ClimbcommandAward"},
      {road.MultiplayTime(), "Hill ClimbMultiplayTime"},
      {pack.Awards(), "Pack2Awards"},
      {pack.ShownUnlock(), "ShownUnlockPack2"},
      {VehicleUnlockedKey(7), "7VehicleUnlocked"},
      {VehicleUnlockedKey(12), "12VehicleUnlocked"},
      {StoreKey::Awards, "Awards"},
      {StoreKey::LastAwards, "LastAwards"},
      {StoreKey::LastUnlock, "LastUnlock"},
      {StoreKey::LastPackUnlock, "LastPackUnlock"},
      {StoreKey::LastUnlockedVehicle, "LastUnlockedVehicle"},
      {StoreKey::SeenNewVehicle, "SeenNewVehicle"},
      {StoreKey::LastPack, "LastPack"},
      {StoreKey::LastTrack, "LastTrack"},
      {StoreKey::SelectedVehicle, "SelectedVehicle"},
      {StoreKey::VehicleIndex, "VehicleIndex"},
      {StoreKey::CarColor, "CarColor"},
      {StoreKey::MultiplayerWins, "MultiplayerWins"},
      {StoreKey::MultiplayerLosses, "MultiplayerLosses"},
      {StoreKey::UserName, "UserName"},
      {StoreKey::LastPlayedChallenge, "LastPlayedChallenge"},
      {StoreKey::LastCompletedChallenge, "LastCompletedChallenge"},
      {StoreKey::ChallengeTime, "ChallengeTime"},
      {StoreKey::ChallengeCommands, "ChallengeCommands"},
  };
  for (const auto& [key, stored] : cases) EXPECT_EQ(key, stored);
}

// A road is known by its name and a pack by its object's name: the caption a pack shows the
// player ("First Gear") is not part of its keys, so renaming it loses nobody's progress.
TEST(ProgressKeys, RoadsAndPacksGiveTheNamesTheirKeysBeginWith) {
  Engine engine;
  SceneManager::Register("Menus", [](Scene&) {});
  SceneManager::LoadMain("Menus");
  GameObject* packObject = GameObject::Create("Pack1");
  LevelPack* pack = packObject->AddComponent<LevelPack>();
  pack->packName = "First Gear";
  Road* road = GameObject::Create("3. Left Turn", &packObject->transform())->AddComponent<Road>();
  road->name = "Left Turn";
  EXPECT_EQ(PackKeys(*pack).Awards(), "Pack1Awards");
  EXPECT_EQ(PackKeys(*pack).ShownUnlock(), "ShownUnlockPack1");
  EXPECT_EQ(RoadKeys(*road).Time(), "Left TurnTime");
  EXPECT_EQ(RoadKeys(*road).Program(), RoadKeys("Left Turn").Program());
}

}  // namespace
}  // namespace voltrix
