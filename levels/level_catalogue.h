#pragma once
// The level catalogue: packs of roads, the goal kinds' settings and the track pieces roads are
// made of. Roads and packs are content objects set up by the level designers.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

/// One level: a road of track pieces with a goal.
class Road final : public Component {
 public:
  VOLTRIX_COMPONENT(Road)
  /// Goal kinds; the value indexes the track builder's `goalTypes`.
  enum class Goal : int { Standard = 0, Goal = 1, Destroy = 2, Takedown = 3, Deliver = 4 };

  /// The level's name: shown to the player and the prefix of every stored key of the level.
  std::string name;
  /// Piece catalogue indexes, start to finish.
  std::vector<int> pieces;
  /// Per piece, an accessory catalogue index or -1; or empty for none on the whole road.
  std::vector<int> accessories;
  /// Goal kind, also the index of its settings in `goalTypes`.
  int levelGoal = static_cast<int>(Goal::Standard);
  /// Time goal, seconds: a run this fast or faster earns the time award.
  float goalTime = 0.0f;
  /// Command goal: a program of at most this many commands earns the command award.
  float goalCommands = 0.0f;
  /// Vehicle number the level imposes, or -1.
  int forceVehicleType = -1;
  /// Seconds added to the challenge time when the level is played as a challenge.
  int challengeTimerExtension = 0;

  void VisitFields(FieldVisitor& v) override;
};

/// A level pack: roads in play order.
class LevelPack final : public Component {
 public:
  VOLTRIX_COMPONENT(LevelPack)
  /// Name shown to the player (the object's name is the pack's key in the store).
  std::string packName;
  /// Awards needed before the pack opens; 0 means open from the start.
  int awardRequirement = 0;
  /// The pack's roads in play order.
  std::vector<Handle<Road>> levels;
  /// Content-maintenance flag (see Update).
  bool updateLevelStuff = false;
  /// Vehicle given when every award of the pack is earned, or -1.
  int vehicleReward = -1;

  /// While `updateLevelStuff` is set, names each road's object "i. name" (i from 1), puts it at
  /// child position i - 1 among its siblings, and clears the flag.
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

/// Settings of one goal kind.
struct LevelGoal {
  /// Tag of the objects the goal counts (and the marker is placed above).
  std::string targetTag;
  /// Seconds the goal's condition must hold without a break.
  float stopTime = 0.0f;
  /// The goal's sentence shown in the level screen.
  std::string goal;
};

/// A piece of road in the catalogue.
class TrackPiece final : public Component {
 public:
  VOLTRIX_COMPONENT(TrackPiece)
  /// Offset of the piece's entry, added when it is attached to the previous piece.
  glm::vec3 connectStart{0.0f};
  /// Position of the piece's exit in its own frame.
  glm::vec3 connectEnd{0.0f};
  /// Rotation of the next piece relative to this one (Euler angles, degrees).
  glm::vec3 connectionRotation{0.0f};
  /// Alternative support structures; one is placed with each copy.
  std::vector<Handle<GameObject>> supports;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
