#pragma once
// Turns the checked content into the level screen's objects: the piece, support and accessory
// templates (built from primitives), the packs and roads, the goal settings, the track-parent
// template, the floor, and a track builder holding them all with the framing camera and the
// scan effect it reveals roads with.
#include <map>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "levels/track_builder.h"
#include "platform/mesh/mesh.h"

namespace voltrix {

/// The meshes of a piece's driving surface, in the piece's axes.
struct SurfaceMeshes {
  /// The slab (one run per stretch between gaps).
  Mesh slab;
  /// Side walls (empty without walls) and the painted centre line (empty without one).
  Mesh walls;
  Mesh line;
  /// What cars collide with: the slab's top, and the walls' tops and road-facing sides.
  Mesh slabCollider;
  Mesh wallCollider;
};
/// Builds the surface meshes from the same path the content checks joins against.
SurfaceMeshes BuildSurfaceMeshes(const SurfaceContent& surface);

/// The mesh of one primitive, in its own axes (size and shape; not yet placed).
Mesh PrimitiveMesh(const PrimitiveContent& primitive);

/// A level screen composed from content: every object is created in the current main scene.
struct LevelScreen {
  TrackBuilder* builder = nullptr;
  CamMoveToFit* camera = nullptr;
  ScanEffect* scanner = nullptr;
  /// Materials by finish name.
  std::map<std::string, MaterialPtr> materials;
  /// A behaviour a template part asks for, waiting for its builder (see part_components.h).
  struct PartMechanism {
    /// The part's template object, and the piece or accessory template it belongs to.
    Handle<GameObject> part;
    Handle<GameObject> owner;
    MechanismContent mechanism;
  };
  /// In composition order: pieces first, then accessories, each part before its children.
  std::vector<PartMechanism> mechanisms;
  /// Every road's object with its content, pack by pack in play order.
  struct RoadObject {
    Handle<GameObject> object;
    RoadContent road;
  };
  std::vector<RoadObject> roads;
};

/// Composes the level screen: catalogue templates (inactive) with the behaviours of their moving
/// parts (as far as builders are registered, see part_components.h), packs and roads, the
/// builder (inactive until the caller activates it, so its start sees everything set), camera,
/// scanner, floor and sun.
LevelScreen ComposeLevelScreen(const GameContent& content);

}  // namespace voltrix
