#pragma once
// The track builder: turns the selected road into objects (pieces end to end from a start pose,
// a support per piece, the level's accessories), under one track parent, in any scene it is
// given: the level screen's own scene while editing, a run's simulation scene while running.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/render/material.h"
#include "levels/level_catalogue.h"
#include "effects/framing_camera.h"
#include "effects/scan_effect.h"

namespace voltrix {

class Text;

/// Builds roads; one build at a time (a build asked for meanwhile waits for it).
class TrackBuilder final : public Component {
 public:
  VOLTRIX_COMPONENT(TrackBuilder)

  /// Store keys of the selection.

  /// The piece catalogue (roads' `pieces` index it).
  std::vector<Handle<TrackPiece>> trackPieces;
  /// The accessory catalogue (roads' `accessories` index it).
  std::vector<Handle<GameObject>> accessories;
  /// The level packs.
  std::vector<Handle<LevelPack>> levelPacks;
  /// Goal settings, one per Road::Goal value, in that order.
  std::vector<LevelGoal> goalTypes;
  /// Template of the track parent; carries the mesh filter the combined mesh goes into.
  Handle<GameObject> trackParentBase;
  /// Index of the selected road in the selected pack, and of the selected pack.
  int selectedRoad = 0;
  int selectedPack = 0;
  /// World pose of the first piece (Euler angles in degrees).
  glm::vec3 spawnPosition{0.0f};
  glm::vec3 spawnRotation{0.0f};
  /// Placed pieces of the last build in road order, and placed accessories.
  std::vector<Handle<GameObject>> loadedPieces;
  std::vector<Handle<GameObject>> loadedAccesories;
  /// Framing camera of the level screen.
  Handle<CamMoveToFit> camView;
  /// Goal labels of the level screen.
  Handle<Text> levelGoal;
  Handle<Text> timeGoal;
  Handle<Text> commandGoal;
  /// The level screen's floor (the ground every road stands over), and its height above the
  /// lowest piece.
  Handle<GameObject> floor;
  float floorHeight = 0.0f;
  /// Material whose "FadeHeight" is set to the floor height, and the one whose "GroundHeight"
  /// is set just above it.
  MaterialPtr wallMat;
  MaterialPtr shadowMat;
  /// Set in the scene; not used by the builder.
  Handle<GameObject> loadParticles;
  /// Lowest (never above 0) and highest (never below 0) piece heights of the last build, units.
  float lowHeight = 0.0f;
  float maxHeight = 0.0f;
  /// Reveal of a built road; its speed (cut units per second) and grid scale.
  Handle<ScanEffect> scanner;
  float scanSpeed = 0.0f;
  float gridScale = 0.0f;
  /// Build without waiting, labels or reveal (the road editor's builds).
  bool simpleLoad = false;
  /// Nothing draws this builder's roads (runs that no camera shows): a build skips the road's
  /// combined mesh, which only drawing reads.
  bool noRendering = false;
  /// The builder's own scene, taken at start.
  Handle<Scene> startScene;
  /// The road of the last finished build.
  Handle<Road> lastLoadedRoad;
  /// Set in the scene; not used by the builder.
  Handle<GameObject> newFloor;
  /// Root of the built road; null before the first build.
  Handle<GameObject> trackParent;
  /// A build is under way.
  bool building = false;

  /// Seconds after a new road's build at which the framing camera frames it.
  static constexpr float kSetViewDelay = 0.05f;
  /// Cut value above the floor at which a reveal starts, units.
  static constexpr float kScanStartMargin = 0.1f;
  /// How far above the highest piece a reveal ends, units.
  static constexpr float kScanEndMargin = 10.0f;
  /// Height of the shadow plane above the floor, units.
  static constexpr float kShadowLift = 0.1f;

  void Awake() override;
  /// Takes the builder's scene, restores the stored selection and builds it (unless simpleLoad).
  void Start() override;
  /// Chooses a pack (its first road when it differs from the current one), builds and stores.
  void SetPack(int pack);
  /// Starts a build into `useScene` and returns at once; `reload` is a rebuild of the same level
  /// screen (rigid reveal, no framing) rather than a new level being shown.
  void BuildRoad(Scene* useScene, bool reload);
  /// The build routine: waits for any build under way, then builds the road selected when it
  /// gets past that wait.
  Routine BuildTheRoad(Handle<Scene> useScene, bool reload);
  /// Frames the built road with the framing camera.
  void SetView();
  /// Reads the selection stored under "LastPack" and "LastTrack"; one that names no road of the
  /// catalogue (stored by an older content) becomes the first road.
  void RestoreSelection();
  /// Stores the selection under "LastTrack" and "LastPack".
  void SaveSelection();

  /// `levelPacks[selectedPack].levels[selectedRoad]`, or null when the selection names none.
  const Road* SelectedRoad() const;
  /// The goal settings of the selected road, or null.
  const LevelGoal* SelectedGoal() const;

  void VisitFields(FieldVisitor& v) override;

 private:
  // Bakes every drawn part of the road (not finish zones, "NoScan" parts or loose bodies) into
  // the track parent's mesh filter.
  void CombineRoadMesh(GameObject& parent);
};

}  // namespace voltrix
