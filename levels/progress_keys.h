#pragma once
// Every key of the preference store, in one place. A road's, a pack's and a vehicle's keys are
// the owner's name (or number) followed directly by the record's name; the game's own keys are
// plain words. The texts are what stored progress is read back by, so they never change.
//
// Build keys from their owner so that the name is always the right one: a road's `name`, a
// pack's object name (never its shown caption), a vehicle's number in the catalogue.
#include <string>
#include <string_view>

namespace voltrix {

class LevelPack;
class Road;

/// The keys of one road's records.
class RoadKeys {
 public:
  explicit RoadKeys(const Road& road);
  /// From the road's `name`, where only the name is at hand.
  explicit RoadKeys(std::string_view roadName) : road(roadName) {}

  /// The program text of the latest run ("Program").
  std::string Program() const { return road + "Program"; }
  /// The kept solutions ("Solutions").
  std::string Solutions() const { return road + "Solutions"; }
  /// Best run time, seconds; 0 for never completed ("Time").
  std::string Time() const { return road + "Time"; }
  /// Least command count; 0 for never completed ("Commands").
  std::string Commands() const { return road + "Commands"; }
  /// The three awards, 1 once earned ("Complete", "timeAward", "commandAward").
  std::string Complete() const { return road + "Complete"; }
  std::string TimeAward() const { return road + "timeAward"; }
  std::string CommandAward() const { return road + "commandAward"; }
  /// Best total race time, seconds ("MultiplayTime").
  std::string MultiplayTime() const { return road + "MultiplayTime"; }

 private:
  std::string road;
};

/// The keys of one level pack.
class PackKeys {
 public:
  /// From the pack's object name.
  explicit PackKeys(const LevelPack& pack);
  explicit PackKeys(std::string_view objectName) : pack(objectName) {}

  /// Awards earned on the pack's roads (pack + "Awards").
  std::string Awards() const { return pack + "Awards"; }
  /// 1 once the pack's unlock has been shown ("ShownUnlock" + pack).
  std::string ShownUnlock() const { return "ShownUnlock" + pack; }

 private:
  std::string pack;
};

/// 1 once vehicle `vehicle` (its number in the catalogue) is unlocked as a pack's reward.
std::string VehicleUnlockedKey(int vehicle);

/// The game's own keys.
struct StoreKey {
  /// Total awards, and the total as the award display last showed it.
  static constexpr const char* Awards = "Awards";
  static constexpr const char* LastAwards = "LastAwards";
  /// Highest vehicle award threshold announced; the pack whose reward was announced last.
  static constexpr const char* LastUnlock = "LastUnlock";
  static constexpr const char* LastPackUnlock = "LastPackUnlock";
  /// Number of the vehicle unlocked last, and of the unlocked vehicle the player looked at last.
  static constexpr const char* LastUnlockedVehicle = "LastUnlockedVehicle";
  static constexpr const char* SeenNewVehicle = "SeenNewVehicle";
  /// The selected pack and road (their numbers).
  static constexpr const char* LastPack = "LastPack";
  static constexpr const char* LastTrack = "LastTrack";
  /// The chosen vehicle, its place in the selection and its body colour.
  static constexpr const char* SelectedVehicle = "SelectedVehicle";
  static constexpr const char* VehicleIndex = "VehicleIndex";
  static constexpr const char* CarColor = "CarColor";
  /// The race tally and the player's name for races.
  static constexpr const char* MultiplayerWins = "MultiplayerWins";
  static constexpr const char* MultiplayerLosses = "MultiplayerLosses";
  static constexpr const char* UserName = "UserName";
  /// The daily challenge's state.
  static constexpr const char* LastPlayedChallenge = "LastPlayedChallenge";
  static constexpr const char* LastCompletedChallenge = "LastCompletedChallenge";
  static constexpr const char* ChallengeTime = "ChallengeTime";
  static constexpr const char* ChallengeCommands = "ChallengeCommands";
};

}  // namespace voltrix
