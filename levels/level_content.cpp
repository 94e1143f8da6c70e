/*
 * Builds the level screen's objects from content. For surfaces, BuildSurfaceMeshes cuts the path
 * into runs and Sweep carries a box section along each, taking its edges from small functions of
 * t. Composer makes the materials in its constructor, since Drawn later looks them up by finish
 * name; Compose then walks the content, with Piece, Accessory and Primitive creating the
 * templates. Results collect in the `screen` member, where mechanisms are only noted.
 * ComposeLevelScreen passes that list to AttachPartComponents, so that call has to come last.
 */
#include "levels/level_content.h"

#include "levels/part_components.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/maths.h"
#include "platform/core/transform.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {

namespace {

constexpr float kPi = 3.14159265358979f;
// Walls stand just outside the slab's edge; the line sits just above the slab.
constexpr float kWallThickness = 0.5f;
constexpr float kLineWidth = 0.3f;
constexpr float kLineHeight = 0.08f;
// Share of the piece over which a narrow section tapers in (and out again).
constexpr float kTaper = 0.25f;

float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

// Full width at both ends of the piece, middleWidth from t = 0.25 to 0.75, and an eased blend
// between them by distance to the nearer end. With width 10 and middleWidth 6, t = 0.125 is half
// way through the taper, so k = 0.5 and the result is 8.
float WidthAt(const SurfaceContent& s, float t) {
  const float k = SmoothStep(std::clamp(std::min(t, 1.0f - t) / kTaper, 0.0f, 1.0f));
  return s.width + (s.middleWidth - s.width) * k;
}

// A box-shaped cross-section swept along the path: across from `left` to `right` (in the leaned
// frame, measured from the path, as functions of t), up from `bottom` to `top`.
struct Section {
  float (*left)(const SurfaceContent&, float, float);
  float (*right)(const SurfaceContent&, float, float);
  float side;  // passed to left/right: which edge a wall follows
  float bottom;
  float top;
};

// Adds the triangles a-b-c and a-c-d, so the corners must go round the face in order, and their
// direction decides which way it looks. No vertex is shared with another quad, so each face can
// have its own normal. Expects subMeshes[0] to exist already.
void Quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  for (const glm::vec3& p : {a, b, c, a, c, d}) {
    m.subMeshes[0].push_back(static_cast<std::uint32_t>(m.positions.size()));
    m.positions.push_back(p);
  }
}

// Which faces a sweep makes: all of them for drawing; for colliders only the faces a car meets.
enum Faces : unsigned { kTop = 1, kBottom = 2, kRight = 4, kLeft = 8, kEnds = 16, kAll = 31 };

// Samples the path at n + 1 even steps from t0 to t1, puts four section corners at each, and joins
// neighbouring rings with quads. n must be at least 1, since the step is divided by it. Geometry
// is appended, so several runs and both walls can share one mesh.
void Sweep(Mesh& m, const SurfaceContent& s, float t0, float t1, int n, const Section& sec,
           unsigned faces = kAll) {
  struct Corners { glm::vec3 tl, tr, bl, br; };
  std::vector<Corners> rings;
  for (int i = 0; i <= n; ++i) {
    const float t = t0 + (t1 - t0) * static_cast<float>(i) / static_cast<float>(n);
    const SurfaceSample at = SampleSurface(s, t);
    const float yaw = at.yaw * kPi / 180.0f, roll = at.roll * kPi / 180.0f;
    // The sideways direction before leaning: yaw 0 gives +x, yaw 90 gives -z. It stays level on a
    // slope, so climbing enters only through the sampled position.
    const glm::vec3 right0(std::cos(yaw), 0.0f, -std::sin(yaw));
    const glm::vec3 up0(0.0f, 1.0f, 0.0f);
    // A positive lean lowers the right-hand edge.
    const glm::vec3 right = right0 * std::cos(roll) - up0 * std::sin(roll);
    // Turned by the same angle as `right`, so the section stays a rectangle when leaned. With a
    // roll of 30 degrees, an edge 5 to the right of the path drops by 5 × sin 30° = 2.5.
    const glm::vec3 up = up0 * std::cos(roll) + right0 * std::sin(roll);
    const float l = sec.left(s, t, sec.side), r = sec.right(s, t, sec.side);
    rings.push_back({at.position + right * l + up * sec.top, at.position + right * r + up * sec.top,
                     at.position + right * l + up * sec.bottom, at.position + right * r + up * sec.bottom});
  }
  for (int i = 0; i < n; ++i) {
    const Corners& a = rings[static_cast<std::size_t>(i)];
    const Corners& b = rings[static_cast<std::size_t>(i + 1)];
    if (faces & kTop) Quad(m, a.tl, b.tl, b.tr, a.tr);
    if (faces & kBottom) Quad(m, a.bl, a.br, b.br, b.bl);
    if (faces & kRight) Quad(m, a.tr, b.tr, b.br, a.br);
    if (faces & kLeft) Quad(m, a.tl, a.bl, b.bl, b.tl);
  }
  // The caps close both ends of a run, including the edges at a gap.
  if (!(faces & kEnds)) return;
  const Corners& first = rings.front();
  const Corners& last = rings.back();
  Quad(m, first.tl, first.tr, first.br, first.bl);
  Quad(m, last.tr, last.tl, last.bl, last.br);
}

float SlabLeft(const SurfaceContent& s, float t, float) { return -WidthAt(s, t) * 0.5f; }
float SlabRight(const SurfaceContent& s, float t, float) { return WidthAt(s, t) * 0.5f; }
// For either wall this is the section's left edge and WallOuter its right edge; Sweep needs left
// below right for the faces to look outward. With a width of 10, side -1 spans -5.5 to -5 and side
// 1 spans 5 to 5.5.
float WallInner(const SurfaceContent& s, float t, float side) {
  const float edge = WidthAt(s, t) * 0.5f;
  return side < 0 ? -edge - kWallThickness : edge;
}
float WallOuter(const SurfaceContent& s, float t, float side) {
  const float edge = WidthAt(s, t) * 0.5f;
  return side < 0 ? -edge : edge + kWallThickness;
}
float LineLeft(const SurfaceContent&, float, float) { return -kLineWidth * 0.5f; }
float LineRight(const SurfaceContent&, float, float) { return kLineWidth * 0.5f; }

// Has to follow the last sweep into a mesh: the uv array must match the final vertex count, and
// the normals come from the finished triangles.
void Finish(Mesh& m) {
  m.uvs.assign(m.positions.size(), glm::vec2(0.0f));
  RecalculateNormals(m);
}

// The patterns of finishes, white on grey so the finish's colour tints them: chevrons pointing
// along +u (a running sign, a conveyor's belt), stripes across u, soft ripples (water).
std::shared_ptr<const Texture> PatternTexture(const std::string& pattern) {
  constexpr int kSize = 64;
  Image image(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / kSize, v = (static_cast<float>(y) + 0.5f) / kSize;
      float light = 0.0f;
      if (pattern == "chevrons") {
        const float along = u - std::fabs(v - 0.5f) * 0.8f;
        // `along` falls to about -0.4 near the corners at u = 0, and fmod keeps the sign of its
        // first operand, so 1 is added to keep the remainder within 0 to 1.
        light = std::fmod(along + 1.0f, 1.0f) < 0.45f ? 1.0f : 0.18f;
      } else if (pattern == "stripes") {
        light = u < 0.5f ? 1.0f : 0.35f;
      } else {
        // Any pattern name other than the two above ends here. `light` moves between 0.4 and 1.0,
        // and whole numbers of waves across u and v let the edges meet when the texture repeats.
        const float wave = std::sin((u * 2.0f + 0.15f * std::sin(v * 2.0f * kPi)) * 2.0f * kPi);
        light = 0.7f + 0.3f * wave;
      }
      const auto level = static_cast<std::uint8_t>(std::lround(std::clamp(light, 0.0f, 1.0f) * 255.0f));
      image.Set(x, y, {level, level, level, 255});
    }
  auto texture = std::make_shared<Texture>();
  texture->image = std::move(image);
  return texture;
}

}  // namespace

SurfaceMeshes BuildSurfaceMeshes(const SurfaceContent& s) {
  SurfaceMeshes out;
  // The stretches with surface: all of it, or the parts before and after the gap.
  std::vector<std::pair<float, float>> runs;
  if (s.gapLength > 0.0f) {
    runs = {{0.0f, s.gapStart}, {s.gapStart + s.gapLength, 1.0f}};
  } else {
    runs = {{0.0f, 1.0f}};
  }
  for (const auto& [t0, t1] : runs) {
    // Each run gets its share of the piece's segments, rounded up: with 10 segments and a gap from
    // 0.25 to 0.75, each remaining quarter gets ceil(2.5) = 3. The minimum of 1 keeps Sweep from
    // dividing by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(s.segments) * (t1 - t0))));
    const Section slab{SlabLeft, SlabRight, 0.0f, -s.thickness, 0.0f};
    Sweep(out.slab, s, t0, t1, n, slab);
    Sweep(out.slabCollider, s, t0, t1, n, slab, kTop);
    if (s.walls > 0.0f)
      for (const float side : {-1.0f, 1.0f}) {
        // The wall starts at the slab's underside, not its top, so it covers the slab's side as
        // well.
        const Section wall{WallInner, WallOuter, side, -s.thickness, s.walls};
        Sweep(out.walls, s, t0, t1, n, wall);
        // The face toward the road and the top: what a car can touch.
        Sweep(out.wallCollider, s, t0, t1, n, wall, kTop | (side < 0 ? kRight : kLeft));
      }
    // The strip's bottom lies level with the slab's top. It has no collider mesh, so cars do not
    // meet it as a bump.
    if (s.markings) Sweep(out.line, s, t0, t1, n, {LineLeft, LineRight, 0.0f, 0.0f, kLineHeight});
  }
  for (Mesh* m : {&out.slab, &out.walls, &out.line, &out.slabCollider, &out.wallCollider}) Finish(*m);
  return out;
}

// A shape not named here becomes a box. Cylinders and cones read size.x as the diameter and do not
// use size.z.
Mesh PrimitiveMesh(const PrimitiveContent& p) {
  if (p.shape == "wedge") return WedgeMesh(p.size);
  if (p.shape == "cylinder") return CylinderMesh(p.size.x * 0.5f, p.size.y, p.sides);
  if (p.shape == "cone") return ConeMesh(p.size.x * 0.5f, p.size.y, p.sides);
  return BoxMesh(p.size);
}

namespace {

// Meant for one Compose call: `screen` is never reset, so a second call would append its roads and
// mechanisms to the first's. The content is held by reference and has to outlive the composer.
class Composer {
 public:
  explicit Composer(const GameContent& content) : content(content) {
    for (const auto& [name, finish] : content.finishes) {
      MaterialPtr m = Material::Create(finish.shader, finish.color);
      m->name = name;
      if (!finish.texture.empty()) {
        m->SetTexture(PatternTexture(finish.texture));
        m->SetTextureScale(finish.textureScale);
      }
      if (finish.shader == "transparent") m->renderQueue = RenderQueue::Transparent;
      screen.materials[name] = m;
    }
  }

  // Objects with the same finish share one material, so changing it through one changes them all.
  // `at` throws std::out_of_range for a finish without a material.
  GameObject* Drawn(const std::string& name, Transform* parent, Mesh mesh, const std::string& finish) {
    GameObject* o = GameObject::Create(name, parent);
    auto shared = std::make_shared<const Mesh>(std::move(mesh));
    o->AddComponent<MeshFilter>(shared);
    o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{screen.materials.at(finish)});
    return o;
  }

  // `owner` is the piece or accessory template the primitive belongs to (null for supports,
  // whose parts carry no behaviours).
  GameObject* Primitive(const PrimitiveContent& p, Transform* parent, GameObject* owner = nullptr) {
    GameObject* o = p.shape == "empty" ? GameObject::Create(p.name, parent)
                                       : Drawn(p.name, parent, PrimitiveMesh(p), p.finish);
    o->tag = p.tag;
    o->SetLayer(p.layer);
    o->transform().SetLocalPosition(p.position);
    o->transform().SetLocalEulerAngles(p.rotation);
    // Box and trigger colliders take the full size whatever the shape; a word matching none of
    // these branches leaves the part without a collider.
    if (p.collider == "box" || p.collider == "trigger") {
      BoxCollider* box = o->AddComponent<BoxCollider>();
      box->size = p.size;
      box->isTrigger = p.collider == "trigger";
    } else if (p.collider == "sphere") {
      o->AddComponent<SphereCollider>()->radius = p.size.x * 0.5f;
    } else if (p.collider == "mesh") {
      // Reuses the drawn mesh, so this choice needs a shape other than "empty", which gets no
      // MeshFilter.
      MeshCollider* mesh = o->AddComponent<MeshCollider>();
      mesh->sharedMesh = o->GetComponent<MeshFilter>()->SharedMesh();
    }
    if (p.body) {
      RigidBody* body = o->AddComponent<RigidBody>();
      body->mass = p.body->mass;
      body->isKinematic = p.body->kinematic;
    }
    if (owner)
      for (const MechanismContent& m : p.mechanisms) screen.mechanisms.push_back({o, owner, m});
    // Children hang under this object, so their placement is relative to it, while `owner` passes
    // down unchanged. Recursing after the mechanisms are noted keeps a parent's entries ahead of
    // its children's.
    for (const PrimitiveContent& child : p.children) Primitive(child, &o->transform(), owner);
    return o;
  }

  // Leaves the finished template inactive under the catalogue. Supports become separate objects
  // beside it, not children, so a copy of the piece does not bring every alternative along.
  TrackPiece* Piece(const PieceContent& p, Transform* catalogue) {
    GameObject* root = GameObject::Create(p.name, catalogue);
    root->tag = "RoadTile";
    TrackPiece* piece = root->AddComponent<TrackPiece>();
    piece->connectStart = p.connectStart;
    piece->connectEnd = p.connectEnd;
    piece->connectionRotation = p.connectionRotation;
    if (p.surface) {
      SurfaceMeshes meshes = BuildSurfaceMeshes(*p.surface);
      // Draws one mesh but collides with another. Both are moved out of `meshes`, so each of its
      // members can be handed over only once.
      const auto solid = [&](const char* name, Mesh mesh, Mesh collision, const std::string& finish) {
        GameObject* o = Drawn(name, &root->transform(), std::move(mesh), finish);
        o->AddComponent<MeshCollider>()->sharedMesh = std::make_shared<const Mesh>(std::move(collision));
        return o;
      };
      solid("Surface", std::move(meshes.slab), std::move(meshes.slabCollider), p.surface->finish);
      if (p.surface->walls > 0.0f)
        solid("Walls", std::move(meshes.walls), std::move(meshes.wallCollider), p.surface->wallFinish);
      if (p.surface->markings) Drawn("Line", &root->transform(), std::move(meshes.line), p.surface->lineFinish);
      // Tiles along the path, so a long curve is framed whole and not by its start alone.
      for (const float t : {0.5f, 1.0f}) {
        GameObject* tile = GameObject::Create("Tile", &root->transform());
        tile->tag = "RoadTile";
        tile->transform().SetLocalPosition(SampleSurface(*p.surface, t).position);
      }
    }
    for (const PrimitiveContent& part : p.parts) Primitive(part, &root->transform(), root);
    for (std::size_t k = 0; k < p.supports.size(); ++k) {
      GameObject* support = GameObject::Create(p.name + " Support " + std::to_string(k), catalogue);
      for (const PrimitiveContent& part : p.supports[k]) Primitive(part, &support->transform());
      support->SetActive(false);
      piece->supports.push_back(support);
    }
    root->SetActive(false);
    return piece;
  }

  GameObject* Accessory(const AccessoryContent& a, Transform* catalogue) {
    GameObject* root = GameObject::Create(a.name, catalogue);
    root->tag = a.tag;
    for (const PrimitiveContent& part : a.parts) Primitive(part, &root->transform(), root);
    // Zero mass means the root gets no body; a part can still bring its own through Primitive.
    if (a.mass > 0.0f) root->AddComponent<RigidBody>()->mass = a.mass;
    root->SetActive(false);
    return root;
  }

  LevelScreen Compose() {
    GameObject* catalogueObject = GameObject::Create("Catalogue");
    Transform* catalogue = &catalogueObject->transform();
    GameObject* builderObject = GameObject::Create("TrackBuilder");
    // Switched off before TrackBuilder is added, so the builder does not start while its fields
    // are still being filled in.
    builderObject->SetActive(false);
    TrackBuilder* builder = builderObject->AddComponent<TrackBuilder>();
    screen.builder = builder;
    // Pieces, accessories and goal settings keep the content's order because roads refer to them
    // by index; skipping or sorting entries here would make roads pick the wrong ones.
    for (const PieceContent& p : content.pieces) builder->trackPieces.push_back(Piece(p, catalogue));
    for (const AccessoryContent& a : content.accessories)
      builder->accessories.push_back(Accessory(a, catalogue));
    for (const GoalTypeContent& g : content.goalTypes)
      builder->goalTypes.push_back({g.targetTag, g.stopTime, g.goal});
    for (const PackContent& p : content.packs) {
      GameObject* packObject = GameObject::Create(p.objectName);
      LevelPack* pack = packObject->AddComponent<LevelPack>();
      pack->packName = p.packName;
      pack->awardRequirement = p.awardRequirement;
      pack->vehicleReward = p.vehicleReward;
      for (std::size_t i = 0; i < p.roads.size(); ++i) {
        const RoadContent& r = p.roads[i];
        // The same "1. name" form and child order that LevelPack::Update produces, so a pack needs
        // no update after composing.
        GameObject* roadObject =
            GameObject::Create(std::to_string(i + 1) + ". " + r.name, &packObject->transform());
        Road* road = roadObject->AddComponent<Road>();
        road->name = r.name;
        road->pieces = r.pieces;
        road->accessories = r.accessories;
        road->levelGoal = r.levelGoal;
        road->goalTime = r.goalTime;
        road->goalCommands = r.goalCommands;
        road->forceVehicleType = r.forceVehicleType;
        road->challengeTimerExtension = r.challengeTimerExtension;
        pack->levels.push_back(road);
        screen.roads.push_back({roadObject, r});
      }
      builder->levelPacks.push_back(pack);
    }

    const TrackSettingsContent& track = content.track;
    GameObject* parentBase = GameObject::Create("Track", catalogue);
    parentBase->AddComponent<MeshFilter>();
    builder->trackParentBase = parentBase;
    builder->spawnPosition = track.spawnPosition;
    builder->spawnRotation = track.spawnRotation;
    builder->floorHeight = track.floorHeight;
    builder->scanSpeed = track.scanSpeed;
    builder->gridScale = track.gridScale;

    GameObject* floor = Drawn("Floor", nullptr,
                              PlaneMesh(track.floorSize, {8, 8}), track.floorFinish);
    floor->tag = "Ground";
    floor->GetComponent<MeshRenderer>()->castShadows = false;
    BoxCollider* ground = floor->AddComponent<BoxCollider>();
    ground->size = {track.floorSize.x, 1.0f, track.floorSize.y};
    // Lowered by half its thickness, the collider fills y from -1 to 0 in the floor's axes, so its
    // top is level with the drawn plane.
    ground->center = {0.0f, -0.5f, 0.0f};
    builder->floor = floor;
    // Walls fade out toward the floor; the shadow plane lies just over it.
    if (auto wall = screen.materials.find("wall"); wall != screen.materials.end())
      builder->wallMat = wall->second;
    builder->shadowMat = Material::Create("transparent", glm::vec4(0, 0, 0, 0.3f));

    GameObject* scanObject = GameObject::Create("Scanner");
    ScanEffect* scanner = scanObject->AddComponent<ScanEffect>();
    scanner->scanMatBig = Material::Create("scan", glm::vec4(0.35f, 0.85f, 1.0f, 1.0f));
    scanner->scanMatSmall = Material::Create("scan", glm::vec4(0.35f, 0.85f, 1.0f, 1.0f));
    // Both scan materials take their spacing from the same gridScale as the builder, so changing
    // it in the content keeps them in step.
    for (const MaterialPtr& m : {scanner->scanMatBig, scanner->scanMatSmall}) {
      m->SetFloat("_LineWidth", 0.08f);
      m->SetFloat("_GridSpacing", track.gridScale);
    }
    GameObject* grid = Drawn("BuildGrid", nullptr, PlaneMesh({400.0f, 400.0f}, {40, 40}),
                             track.floorFinish);
    grid->tag = "NoScan";
    // Drawn needs a finish, so the grid first borrows the floor's shared material. It must get its
    // own before the queue is set below, or the floor's material would change too.
    grid->GetComponent<MeshRenderer>()->SetSharedMaterial(
        Material::Create("transparent", glm::vec4(0.35f, 0.85f, 1.0f, 0.15f)));
    grid->GetComponent<MeshRenderer>()->sharedMaterial()->renderQueue = RenderQueue::Transparent;
    scanner->buildGrid = grid;
    builder->scanner = scanner;
    screen.scanner = scanner;

    const LevelCameraContent& cam = track.camera;
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetRotation(QuatFromEuler({cam.pitch, cam.yaw, 0.0f}));
    Camera* camera = camObject->AddComponent<Camera>();
    camera->fieldOfView = cam.fieldOfView;
    // Fog is complete at 3500, short of the far plane, so distant things fade out before they are
    // cut off.
    camera->farClipPlane = 4000.0f;
    camera->fogStart = 1500.0f;
    camera->fogEnd = 3500.0f;
    CamMoveToFit* fit = camObject->AddComponent<CamMoveToFit>();
    fit->thisCam = camera;
    fit->blockSize = cam.blockSize;
    fit->levelScreenCenter = cam.levelScreenCenter;
    fit->offsetCenter = cam.levelScreenCenter;
    fit->zoomHeight = cam.zoomHeight;
    builder->camView = fit;
    screen.camera = fit;

    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetRotation(QuatFromEuler({50.0f, 30.0f, 0.0f}));
    Light* light = sun->AddComponent<Light>();
    light->shadowDistance = 300.0f;
    catalogueObject->SetActive(true);
    return screen;
  }

  const GameContent& content;
  LevelScreen screen;
};

}  // namespace

LevelScreen ComposeLevelScreen(const GameContent& content) {
  LevelScreen screen = Composer(content).Compose();
  // Needs the complete mechanism list and every template in place. `screen` is by now a copy of
  // its own, independent of the temporary Composer.
  AttachPartComponents({&content, &screen});
  return screen;
}

}  // namespace voltrix
