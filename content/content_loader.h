#pragma once
// The game's whole content, read and checked in one go: the command types (programs.json), the
// vehicles (vehicles.json), the track pieces and the track's settings (pieces.json), the
// accessories (accessories.json), the goal kinds (goals.json) and the level packs
// (packs/*.json, in file-name order). Every invariant the track builder relies on and every
// reference by name (piece, accessory, goal, vehicle, finish) is checked; the first problem is
// reported naming the file, the object and the field, and nothing of a broken content is used.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/program_content.h"
#include "content/vehicle_content.h"

namespace voltrix {

/// A moving or special part's behaviour, attached to the object of the primitive (or accessory)
/// that lists it. Which fields apply depends on `kind`:
/// - "elevator": a platform (the primitive needs a kinematic body) that carries the car that
///   enters its trigger to the later piece named `target` at `moveSpeed`; `forceZone` names the
///   primitive's child whose box is the region in which the car rides with it.
/// - "elevatorStopper": a trigger that holds the elevator on the part named `elevator` (same
///   piece) while a car is in it.
/// - "pole": stretches along its forward axis to the object named `target`, or with no target
///   to the first surface ahead on `layers`.
/// - "joint": a body hung on the body two levels up, swinging about `axis` at `connectionPoint`.
/// - "spinLimit": the body may spin up to `maxAngularVelocity` (radians per second) with
///   `iterationCount` solver iterations.
/// - "destructionTarget": a trigger removed (with a burst of `particleColor`) when a collider
///   tagged `destroyTag` enters it.
/// - "exploder": a body that burns (finish `flame`) when it hits the ground; `keepRigid` keeps
///   it moving; `disable` names its child parts hidden then.
/// - "enemySpawner": where the road's scripted car starts, facing `rotation`; paints the finish
///   `zoneFinish` (the road's own escape zone; "zone" by default) `zoneColor`.
/// - "blink": a lamp whose finish glows `emissionColor` on and off every `blinkSpeed` seconds,
///   the first change after `delay`; every part of the same finish blinks with it.
/// - "raycastWheel": one wheel (diameter `wheelDiameter`, width `wheelWidth`, finish `finish`)
///   holding up the body of the part above its mount (an empty part), with the car wheels'
///   spring, damper and sideways grip, a fixed `steeringAngle`, `drivingForce` and `brakeForce`
///   (force per unit of forward speed, negative to hold back: its rolling resistance).
/// - "scroll": the part's finish (one with a texture) slides by `scroll` UV units per second:
///   a conveyor, a running sign.
/// - "materialValue": the part's finish's float `property` runs from `min` to `max` at
///   `changeSpeed` per second once, from when the road is built (a lamp warming up).
/// - "knock": a plain knock when something strikes the part, as loud as `volumeMult` times the
///   squared closing speed, at a pitch between `pitchMin` and `pitchMax` (either order).
struct MechanismContent {
  std::string kind;
  std::string target;
  float moveSpeed = 0.0f;
  std::string forceZone;
  float forceAmount = 0.0f;
  /// Motor volume standing and travelling, 0..1.
  float offVolume = 0.0f;
  float onVolume = 0.0f;
  std::string elevator;
  /// Layers a pole's ray sees (all when empty).
  std::vector<int> layers;
  glm::vec3 connectionPoint{0.0f};
  glm::vec3 axis{1.0f, 0.0f, 0.0f};
  int maxAngularVelocity = 7;
  int iterationCount = 12;
  std::string destroyTag;
  glm::vec4 particleColor{1.0f, 0.8f, 0.3f, 1.0f};
  std::string flame;
  bool keepRigid = false;
  glm::vec3 explosionRot{0.0f};
  std::vector<std::string> disable;
  glm::vec3 rotation{0.0f};
  glm::vec4 zoneColor{0.9f, 0.2f, 0.2f, 0.5f};
  std::string zoneFinish = "zone";
  float blinkSpeed = 0.5f;
  float delay = 0.0f;
  glm::vec4 emissionColor{1.0f};
  std::string finish;
  float wheelDiameter = 0.6f;
  float wheelWidth = 0.25f;
  float suspensionDistance = 0.2f;
  float spring = 0.0f;
  float damp = 0.0f;
  float steeringAngle = 0.0f;
  float drivingForce = 0.0f;
  float brakeForce = 0.0f;
  float dynamicFriction = -1.0f;
  float frictionSleepVelocity = 0.0001f;
  /// Keys (slip speed, factor), increasing in slip speed.
  std::vector<glm::vec2> frictionCurve;
  glm::vec2 scroll{0.0f};
  std::string property;
  float min = 0.0f;
  float max = 1.0f;
  float changeSpeed = 1.0f;
  float volumeMult = 0.01f;
  float pitchMin = 0.9f;
  float pitchMax = 1.1f;
};

/// The names of the mechanism kinds.
inline const std::vector<std::string> kMechanismKinds = {
    "elevator", "elevatorStopper", "pole", "joint", "spinLimit", "destructionTarget", "exploder",
    "enemySpawner", "blink", "raycastWheel", "scroll", "materialValue", "knock"};

/// A rigid body on a primitive's object.
struct BodyContent {
  /// Kilograms, above 0.
  float mass = 1.0f;
  /// Moved only by its behaviours (platforms, hung parts until released).
  bool kinematic = false;
};

/// One primitive of a piece, a support or an accessory, in its owner's axes. An "empty" one
/// draws nothing; with a box or trigger collider it is an invisible one of `size`.
struct PrimitiveContent {
  /// Object name (defaults to the shape).
  std::string name;
  /// "box", "wedge" (rising toward +z), "cylinder", "cone" (standing along y) or "empty" (an
  /// object without a mesh: a pivot, a spawn point).
  std::string shape;
  /// Box and wedge: edge lengths; cylinder and cone: (diameter, height, diameter), units.
  glm::vec3 size{1.0f};
  /// Centre (units) and Euler angles (degrees).
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};
  /// A named finish of pieces.json.
  std::string finish;
  /// Flat sides of cylinders and cones (3 or more).
  int sides = 12;
  /// "none", "box" (a box of `size`), "mesh" (the shape's own triangles), "sphere" (radius
  /// size.x / 2) or "trigger" (a box that only detects).
  std::string collider = "none";
  /// Tag of the primitive's object ("Untagged" when absent).
  std::string tag = "Untagged";
  /// Layer of its object, 0..31 (triggers a car drives through go on the cars' layer, which
  /// wheel rays do not see).
  int layer = 0;
  /// A rigid body of its own, when present.
  std::optional<BodyContent> body;
  /// Behaviours attached to its object.
  std::vector<MechanismContent> mechanisms;
  /// Primitives placed in this one's axes, as children of its object.
  std::vector<PrimitiveContent> children;
};

/// The driving surface of a piece: a strip swept along a path that starts at the piece's
/// origin heading +z, turns `turn` degrees (positive to the right) at an even rate, climbs
/// `rise` with level ends, and leans `bank` degrees at its middle.
struct SurfaceContent {
  /// Length along the path, units (> 0).
  float length = 20.0f;
  float turn = 0.0f;
  float rise = 0.0f;
  float bank = 0.0f;
  /// Width at the ends, and at the middle (a narrow section tapers in and out), units (> 0).
  float width = 8.0f;
  float middleWidth = 8.0f;
  /// Thickness of the slab, units (> 0).
  float thickness = 1.0f;
  /// Samples along the path (≥ 1).
  int segments = 8;
  /// Side walls this high (0: none), units.
  float walls = 0.0f;
  /// A centre line is painted.
  bool markings = false;
  /// A stretch without surface, as fractions of the path: [gapStart, gapStart + gapLength).
  float gapStart = 0.0f;
  float gapLength = 0.0f;
  /// Finishes of the slab, the walls and the line.
  std::string finish = "road";
  std::string wallFinish = "wall";
  std::string lineFinish = "line";
};

/// Where the surface's path is at fraction `t` (0..1): position, heading (degrees of yaw) and
/// lean (degrees of roll), in the piece's axes.
struct SurfaceSample {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  float roll = 0.0f;
};
/// The path of a surface at `t`; the same maths the piece meshes are built from.
SurfaceSample SampleSurface(const SurfaceContent& surface, float t);

/// One piece of the catalogue.
struct PieceContent {
  std::string name;
  /// "normal", "blank", "walled" or "obstacle"; pieces are ordered by group.
  std::string group;
  glm::vec3 connectStart{0.0f};
  glm::vec3 connectEnd{0.0f};
  glm::vec3 connectionRotation{0.0f};
  /// The driving surface; absent for pieces made only of parts.
  std::optional<SurfaceContent> surface;
  /// Extra primitives (kerbs, ramps, bumps, obstacles).
  std::vector<PrimitiveContent> parts;
  /// Alternative support structures (at least one), each a list of primitives.
  std::vector<std::vector<PrimitiveContent>> supports;
};

/// One accessory of the catalogue: an object placed at a piece's pose.
struct AccessoryContent {
  std::string name;
  /// Tag of the accessory's root object.
  std::string tag = "Untagged";
  /// Mass of a loose accessory's rigid body, kilograms; 0 for a fixed one.
  float mass = 0.0f;
  std::vector<PrimitiveContent> parts;
};

/// Settings of one goal kind.
struct GoalTypeContent {
  /// The kind's name ("Standard", "Goal", "Destroy", "Takedown", "Deliver").
  std::string kind;
  std::string targetTag;
  /// Seconds the goal must hold, ≥ 0.
  float stopTime = 0.0f;
  /// The sentence shown in the level screen.
  std::string goal;
};

/// The reference solution every road ships with.
struct ReferenceSolutionContent {
  /// Vehicle name and its catalogue index.
  std::string vehicle;
  int vehicleIndex = 0;
  /// Program text (commands "type,amount,time,programType:").
  std::string program;
  friend bool operator==(const ReferenceSolutionContent&, const ReferenceSolutionContent&) = default;
};

/// A road's scripted car: what the road's spawner starts and drives.
struct ScriptedCarContent {
  /// Vehicle name and its catalogue index.
  std::string vehicle;
  int vehicleIndex = 0;
  /// Program text, as a reference program's.
  std::string program;
  /// Body colour (RGBA 0..1).
  glm::vec4 color{1.0f};
  friend bool operator==(const ScriptedCarContent&, const ScriptedCarContent&) = default;
};

/// One road.
struct RoadContent {
  std::string name;
  /// Piece catalogue indexes, start to finish (at least one).
  std::vector<int> pieces;
  /// Per piece, an accessory index or -1; or empty.
  std::vector<int> accessories;
  /// Goal kind, an index of `goalTypes`.
  int levelGoal = 0;
  float goalTime = 0.0f;
  float goalCommands = 0.0f;
  /// Vehicle index the road imposes, or -1.
  int forceVehicleType = -1;
  int challengeTimerExtension = 0;
  ReferenceSolutionContent reference;
  /// The scripted car (takedown roads), when the road has one.
  std::optional<ScriptedCarContent> scriptedCar;
  friend bool operator==(const RoadContent&, const RoadContent&) = default;
};

/// One level pack (one file of packs/).
struct PackContent {
  /// The pack's object name: its key in the store; unique.
  std::string objectName;
  std::string packName;
  int awardRequirement = 0;
  int vehicleReward = -1;
  std::vector<RoadContent> roads;
  friend bool operator==(const PackContent&, const PackContent&) = default;
};

/// The framing camera's settings for the level screen.
struct LevelCameraContent {
  /// Fixed view angles (degrees) and vertical field of view (degrees).
  float pitch = 55.0f;
  float yaw = 0.0f;
  float fieldOfView = 50.0f;
  float blockSize = 6.0f;
  glm::vec2 levelScreenCenter{0.5f, 0.45f};
  float zoomHeight = 0.85f;
};

/// The track builder's own settings (pieces.json "track").
struct TrackSettingsContent {
  glm::vec3 spawnPosition{0.0f};
  glm::vec3 spawnRotation{0.0f};
  /// Height of the floor above the lowest piece (usually negative), units.
  float floorHeight = -6.0f;
  /// Width and depth of the floor, units (> 0).
  glm::vec2 floorSize{2000.0f};
  std::string floorFinish = "floor";
  /// Reveal speed (cut units per second, > 0) and grid scale.
  float scanSpeed = 40.0f;
  float gridScale = 1.0f;
  LevelCameraContent camera;
};

/// The patterns a finish can be painted with, drawn by the game itself.
inline const std::vector<std::string> kFinishTextures = {"chevrons", "stripes", "ripples"};

/// A finish: colour and shader ("lit", "unlit" or "transparent"), and optionally a pattern
/// (one of `kFinishTextures`, multiplied by the colour) repeated `textureScale` times across a
/// face.
struct FinishContent {
  glm::vec4 color{1.0f};
  std::string shader = "lit";
  std::string texture;
  glm::vec2 textureScale{1.0f};
};

/// First index of each piece group, in catalogue order.
inline const std::vector<std::pair<std::string, int>> kPieceGroups = {
    {"normal", 0}, {"blank", 8}, {"walled", 15}, {"obstacle", 29}};

/// Everything the game's content holds.
struct GameContent {
  ProgramContent programs;
  VehicleContent vehicles;
  TrackSettingsContent track;
  std::map<std::string, FinishContent> finishes;
  std::vector<PieceContent> pieces;
  std::vector<AccessoryContent> accessories;
  /// One per goal kind, in kind order.
  std::vector<GoalTypeContent> goalTypes;
  std::vector<PackContent> packs;
};

/// A content read: the content, or the sentence naming file, object and field.
struct GameContentRead {
  std::optional<GameContent> content;
  std::string error;
};

/// The names of the goal kinds, in kind order.
inline const std::vector<std::string> kGoalKindNames = {"Standard", "Goal", "Destroy", "Takedown",
                                                        "Deliver"};

/// The level files' texts by name, for reading without a folder.
struct LevelTexts {
  std::string pieces;
  std::string accessories;
  std::string goals;
  /// Pack files: (file name, text), in load order.
  std::vector<std::pair<std::string, std::string>> packs;
};

/// Reads and checks the level files against already-read program and vehicle content.
[[nodiscard]] GameContentRead ParseLevelContent(const LevelTexts& texts, ProgramContent programs,
                                                VehicleContent vehicles);
/// Reads and checks the catalogue alone (pieces, accessories and goal kinds; `texts.packs` is
/// not read): the packs of the result are empty.
[[nodiscard]] GameContentRead ParseCatalogueContent(const LevelTexts& texts, ProgramContent programs,
                                                    VehicleContent vehicles);
/// Reads and checks the whole content folder (the game's own by default, see ContentFolder).
[[nodiscard]] GameContentRead LoadGameContent(const std::filesystem::path& folder = ContentFolder());
/// Reads and checks every file of a content folder and gives every problem found, one line
/// each (empty when the content is sound). Files that depend on a broken one are not judged;
/// each pack file is judged on its own once the shared files are sound.
[[nodiscard]] std::vector<std::string> CheckGameContent(const std::filesystem::path& folder);

}  // namespace voltrix
