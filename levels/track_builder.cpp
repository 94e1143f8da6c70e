/*
 * Builds the selected road out of piece templates and puts it on show. Start restores the stored
 * pack and road, and BuildRoad starts a routine that removes the old road, chains the new pieces
 * under a hidden parent, merges their meshes, sets the floor and then reveals the result, by a
 * scan or at once. The `building` flag lets one build run at a time, and later ones wait their
 * turn. The selection is read only after the waits, so it may still change after a build was asked
 * for.
 */
#include "levels/progress_keys.h"
#include "levels/track_builder.h"

#include <algorithm>

#include "platform/core/maths.h"
#include "platform/core/transform.h"
#include "platform/mesh/combine.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/util/random.h"
#include "platform/widgets/text.h"

namespace voltrix {

// Invoke finds the operation by this name, so it must match the one used at the end of the build.
void TrackBuilder::Awake() { DefineOperation("SetView", &TrackBuilder::SetView); }

// The order matters: the scene and the selection must both be set before the build that uses them.
void TrackBuilder::Start() {
  startScene = gameObject().GetScene();
  RestoreSelection();
  if (!simpleLoad) BuildRoad(startScene.Get(), false);
}

void TrackBuilder::RestoreSelection() {
  selectedPack = Prefs().GetInt(StoreKey::LastPack);
  selectedRoad = Prefs().GetInt(StoreKey::LastTrack);
  // A selection stored by an older content (a pack or road since removed) starts over at the
  // first road rather than showing nothing.
  if (selectedPack < 0 || selectedPack >= static_cast<int>(levelPacks.size())) {
    selectedPack = 0;
    selectedRoad = 0;
  }
  // The pack may be valid while the road is not: with three roads, a stored 7 becomes 0 and the
  // pack stays.
  if (!SelectedRoad()) selectedRoad = 0;
}

// Road numbers count within a pack, so a new pack starts at 0, while choosing the same pack again
// rebuilds its current road.
void TrackBuilder::SetPack(int pack) {
  if (pack != selectedPack) selectedRoad = 0;
  selectedPack = pack;
  BuildRoad(startScene.Get(), false);
  SaveSelection();
}

void TrackBuilder::SaveSelection() {
  // Both keys or neither: a road number never stands beside another pack's number.
  PreferenceChange selection = Prefs().BeginChange();
  static_cast<void>(Prefs().SetInt(StoreKey::LastTrack, selectedRoad));
  static_cast<void>(Prefs().SetInt(StoreKey::LastPack, selectedPack));
  // A failed commit is only logged. The selection in memory stands and the road is built all the
  // same.
  if (StoreResult saved = selection.Commit(); !saved) Log::Warning("The selected road could not be stored: " + saved.error);
}

// Runs a moment after the build, so camera and pieces are looked up again through their handles
// instead of being taken for granted.
void TrackBuilder::SetView() {
  CamMoveToFit* cam = camView.Get();
  if (!cam) return;
  if (loadedPieces.empty() || !loadedPieces.front()) {
    Log::Warning("No road to frame: the last build placed no piece");
    return;
  }
  // The pieces share one parent, so framing it takes in the whole road. A piece without a parent
  // is framed alone.
  Transform* parent = loadedPieces.front()->transform().Parent();
  cam->ViewEntireObject(parent ? parent->gameObject() : *loadedPieces.front());
}

// Checks both numbers against the content and gives null if either is out of range. The build
// treats null as a road without pieces.
const Road* TrackBuilder::SelectedRoad() const {
  if (selectedPack < 0 || selectedPack >= static_cast<int>(levelPacks.size())) return nullptr;
  const LevelPack* pack = levelPacks[static_cast<std::size_t>(selectedPack)].Get();
  if (!pack || selectedRoad < 0 || selectedRoad >= static_cast<int>(pack->levels.size()))
    return nullptr;
  return pack->levels[static_cast<std::size_t>(selectedRoad)].Get();
}

const LevelGoal* TrackBuilder::SelectedGoal() const {
  const Road* road = SelectedRoad();
  if (!road || road->levelGoal < 0 || road->levelGoal >= static_cast<int>(goalTypes.size()))
    return nullptr;
  return &goalTypes[static_cast<std::size_t>(road->levelGoal)];
}

void TrackBuilder::BuildRoad(Scene* useScene, bool reload) {
  // A routine needs a live owner; a hidden builder builds nothing.
  if (!gameObject().ActiveInHierarchy()) {
    Log::Warning("Track builder is hidden: no road was built");
    return;
  }
  StartRoutine(BuildTheRoad(useScene, reload));
}

// The scene comes in as a handle because the routine can sleep for several frames, and a plain
// pointer could not tell that the scene was unloaded meanwhile. With simpleLoad on and no other
// build running it never suspends, so the road stands when BuildRoad returns.
Routine TrackBuilder::BuildTheRoad(Handle<Scene> useScene, bool reload) {
  while (building) co_await EndOfFrame();
  // Set right after the loop with no suspension between, so two waiting builds cannot both get
  // through. Every way out must clear it again.
  building = true;
  // Pieces and accessories are children of this parent and go with it.
  if (GameObject* old = trackParent.Get()) Destroy(old);
  if (!simpleLoad) co_await NextFixedStep();

  // A scene that went away meanwhile (the run was stopped) gets nothing.
  if (!SceneManager::IsValid(useScene)) {
    building = false;
    co_return;
  }
  // Still empty if a build is asked for before Start has run.
  if (!startScene) startScene = gameObject().GetScene();
  // The selection is read after the wait, so the latest choice is built.
  loadedPieces = {};
  const Road* road = SelectedRoad();
  // Both heights start at 0, not at the first piece, so a road wholly above 0 still gets its floor
  // at floorHeight.
  lowHeight = 0.0f;
  maxHeight = 0.0f;
  Scene* scene = useScene.Get();
  const bool foreign = scene != startScene.Get();

  GameObject* parent = nullptr;
  if (const GameObject* parentTemplate = trackParentBase.Get()) {
    parent = Instantiate(*parentTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  } else {
    parent = GameObject::Create("Track");
  }
  // Hidden while it is put together. The reveal at the end decides how it appears.
  parent->SetActive(false);
  SceneManager::MoveToScene(*parent, *scene);
  trackParent = parent;

  const int pieceCount = road ? static_cast<int>(road->pieces.size()) : 0;
  for (int d = 0; d < pieceCount; ++d) {
    const int pieceIndex = road->pieces[static_cast<std::size_t>(d)];
    if (pieceIndex < 0 || pieceIndex >= static_cast<int>(trackPieces.size())) continue;
    TrackPiece* kind = trackPieces[static_cast<std::size_t>(pieceIndex)].Get();
    if (!kind) continue;
    GameObject* piece = Instantiate(kind->gameObject(), spawnPosition, QuatFromEuler(spawnRotation));
    if (d > 0 && !loadedPieces.empty() && loadedPieces.back()) {
      const int previousIndex = road->pieces[static_cast<std::size_t>(d - 1)];
      const TrackPiece* previous = trackPieces[static_cast<std::size_t>(previousIndex)].Get();
      // Hung under the previous piece for a moment, so the offset and turn below are read in that
      // piece's frame. An end of (0, 0, 10) plus a start of (0, 0, 1) puts the new piece 11 ahead,
      // whichever way the road faces.
      piece->transform().SetParent(&loadedPieces.back()->transform(), true);
      piece->transform().SetLocalPosition(previous->connectEnd + kind->connectStart);
      piece->transform().SetLocalEulerAngles(previous->connectionRotation);
    }
    // Let go again with its world pose kept, so the pieces end up side by side under the track
    // parent and not nested in one another.
    piece->transform().SetParent(nullptr, true);
    // The same road always gets the same supports.
    const int supportCount = static_cast<int>(kind->supports.size());
    // Seeded by position plus road number: piece 2 of road 1 draws with seed 3 on every build.
    Random random(d + selectedRoad);
    const int drawn = random.Range(0, supportCount);
    if (supportCount > 0) {
      if (const GameObject* support = kind->supports[static_cast<std::size_t>(drawn)].Get()) {
        GameObject* placed = Instantiate(*support, piece->transform().Position(),
                                         piece->transform().Rotation(), &piece->transform());
        placed->SetActive(true);
      }
    }
    loadedPieces.push_back(piece);
    if (foreign) SceneManager::MoveToScene(*piece, *scene);
    piece->transform().SetParent(&parent->transform(), true);
    piece->SetActive(true);
    // The accessory list runs parallel to the pieces. It may be shorter, and an entry outside the
    // catalogue, such as a negative one, places nothing.
    if (!road->accessories.empty() && d < static_cast<int>(road->accessories.size())) {
      const int entry = road->accessories[static_cast<std::size_t>(d)];
      if (entry >= 0 && entry < static_cast<int>(accessories.size()))
        if (const GameObject* accessory = accessories[static_cast<std::size_t>(entry)].Get()) {
          GameObject* placed = Instantiate(*accessory, piece->transform().Position(),
                                           piece->transform().Rotation());
          loadedAccesories.push_back(placed);
          SceneManager::MoveToScene(*placed, *scene);
          placed->transform().SetParent(&parent->transform(), true);
          // Catalogue entries are kept hidden; the placed copy is shown like its piece.
          placed->SetActive(true);
        }
    }
    // Measured at the piece's origin, not at the edges of its mesh.
    const float height = piece->transform().Position().y;
    lowHeight = std::min(lowHeight, height);
    maxHeight = std::max(maxHeight, height);
  }

  // Must come before the reveal, so that the merged mesh is in place when the parent is shown.
  if (!noRendering) CombineRoadMesh(*parent);

  // floorHeight is an offset, negative for a floor below the road: with the lowest piece at -4 and
  // an offset of -1.5 the floor lies at -5.5.
  const float floorY = lowHeight + floorHeight;
  if (GameObject* ground = floor.Get()) ground->transform().SetPosition({0.0f, floorY, 0.0f});
  if (PhysicsWorld* world = PhysicsWorld::Of(*scene))
      Physics::Simulate(*world, Time::FixedDeltaTime());
  // A foreign scene gets an invisible floor of its own to stand on.
  if (foreign)
    if (const GameObject* ground = floor.Get()) {
      // Copied after the floor was moved above, so the copy takes the new height.
      GameObject* copy = Instantiate(*ground, ground->transform().Position(), ground->transform().Rotation());
      if (MeshRenderer* renderer = copy->GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
      SceneManager::MoveToScene(*copy, *scene);
    }

  if (!simpleLoad) {
    if (wallMat) wallMat->SetFloat("FadeHeight", floorY);
    if (shadowMat) shadowMat->SetFloat("GroundHeight", floorY + 0.1f);
    if (road) {
      if (const LevelGoal* goal = SelectedGoal())
        if (Text* label = levelGoal.Get()) label->text = goal->goal;
      if (Text* label = timeGoal.Get()) label->text = FormatGeneral(road->goalTime) + "s";
      if (Text* label = commandGoal.Get()) label->text = FormatGeneral(road->goalCommands);
    }
  }
  ScanEffect* scan = scanner.Get();
  if (simpleLoad || !scan) {
    parent->SetActive(true);
  } else {
    // The scan works with negated heights, so its value falls as the cut rises. With the floor at
    // -1.5 and the highest piece at 7 it runs from 1.4 down to -17.
    const float scanStart = -kScanStartMargin - floorY;
    const float scanEnd = -(maxHeight + kScanEndMargin);
    if (reload) {
      scan->ScanObjectRigid(parent, scanStart, scanEnd, scanSpeed);
    } else {
      scan->ScanObject(parent, scanStart, scanEnd, scanSpeed, gridScale, true);
    }
  }
  // A new level is framed once it stands; a rebuild keeps the player's view.
  if (!simpleLoad && !reload) Invoke("SetView", kSetViewDelay);
  building = false;
  // Null when no road was selected. Being set last, it also tells others that the build is
  // complete.
  lastLoadedRoad = const_cast<Road*>(road);
}

// Merges the meshes of the road into one on the parent. The parts are placed by their world
// matrices, so the result is right only while the parent stands at the origin without rotation, as
// BuildTheRoad creates it.
void TrackBuilder::CombineRoadMesh(GameObject& parent) {
  MeshFilter* target = parent.GetComponent<MeshFilter>();
  if (!target) return;
  // The road is still hidden here, so hidden parts are gathered too.
  std::vector<CombineInstance> entries;
  for (MeshFilter* filter : parent.GetComponentsInChildren<MeshFilter>(true)) {
    const GameObject& o = filter->gameObject();
    // The parent's own filter is found by the search too, and taking it in would merge the target
    // into itself.
    if (filter == target || !filter->SharedMesh()) continue;
    // A part with a body can move away, and its merged copy would stay behind. The test looks at
    // the object itself, not at what it hangs under.
    if (o.GetComponent<RigidBody>() || o.tag == "FinishZone" || o.tag == "NoScan") continue;
    entries.push_back({*filter->SharedMesh(), o.transform().LocalToWorldMatrix()});
  }
  target->SetSharedMesh(std::make_shared<const Mesh>(CombineMeshes(entries, SubMeshMode::Merge)));
}

// The names are given as strings, so renaming a member does not change the name the visitor sees.
void TrackBuilder::VisitFields(FieldVisitor& v) {
  Field(v, "trackPieces", trackPieces);
  Field(v, "accessories", accessories);
  Field(v, "levelPacks", levelPacks);
  Field(v, "trackParentBase", trackParentBase);
  Field(v, "selectedRoad", selectedRoad);
  Field(v, "selectedPack", selectedPack);
  Field(v, "spawnPosition", spawnPosition);
  Field(v, "spawnRotation", spawnRotation);
  Field(v, "loadedPieces", loadedPieces);
  Field(v, "loadedAccesories", loadedAccesories);
  Field(v, "camView", camView);
  Field(v, "levelGoal", levelGoal);
  Field(v, "timeGoal", timeGoal);
  Field(v, "commandGoal", commandGoal);
  Field(v, "floor", floor);
  Field(v, "floorHeight", floorHeight);
  Field(v, "loadParticles", loadParticles);
  Field(v, "lowHeight", lowHeight);
  Field(v, "maxHeight", maxHeight);
  Field(v, "scanner", scanner);
  Field(v, "scanSpeed", scanSpeed);
  Field(v, "gridScale", gridScale);
  Field(v, "simpleLoad", simpleLoad);
  Field(v, "noRendering", noRendering);
  Field(v, "startScene", startScene);
  Field(v, "lastLoadedRoad", lastLoadedRoad);
  Field(v, "newFloor", newFloor);
  Field(v, "trackParent", trackParent);
  Field(v, "building", building);
}

}  // namespace voltrix
