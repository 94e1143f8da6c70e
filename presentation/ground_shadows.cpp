/*
 * Casts rays along a light's forward direction to find the ground and lays soft dark discs there.
 * A moving caster's shadow is placed again each frame, while static ones run a routine that
 * retries once a frame until a ray hits, then place and activate their shadow object. Separately,
 * each blob is shown or hidden by the current graphics preset, at its start and whenever ApplyAll
 * runs. The functions at the end build the discs, which share one mesh and one material, and
 * attach them to vehicle models.
 */
#include "presentation/ground_shadows.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/render/mesh_renderer.h"
#include "presentation/options_menu.h"

namespace voltrix {

namespace {

// With no light object the ray goes straight down, so a shadow still lands under its caster.
glm::vec3 ForwardOf(const Handle<GameObject>& object) {
  const GameObject* o = object.Get();
  return o ? o->transform().Forward() : glm::vec3(0, -1, 0);
}

PhysicsWorldRef WorldOf(const GameObject& object) { return PhysicsWorldRef(PhysicsWorld::Of(object)); }

}  // namespace

void ShadowOnGround::Start() { thisScene = WorldOf(gameObject()); }

void ShadowOnGround::Update() {
  // The shadow follows its object into whichever scene it was moved (a run's car is moved into
  // the run's scene after it was made).
  PhysicsWorld* world = PhysicsWorld::Of(gameObject());
  thisScene = PhysicsWorldRef(world);
  const GameObject* from = caster.Get();
  if (!world || !from) return;
  // 1. A miss leaves the shadow where it last lay.
  const std::optional<RaycastHit> hit =
      world->Raycast(from->transform().Position(), ForwardOf(lightDirection), rayLength, groundMask,
                     QueryTriggers::Ignore);
  if (!hit) return;
  // 2-3.
  Transform& shadow = transform();
  shadow.SetPosition(hit->point + hit->normal * groundOffset);
  if (matchRotation) {
    // The reset drops last frame's tilt, so Right() below comes from the parent's heading alone.
    // Without it each frame's result would feed into the next.
    shadow.SetLocalRotation(glm::quat(1, 0, 0, 0));
    // Crossing right with the normal gives a forward that lies in the ground plane: right (1, 0,
    // 0) and normal (0, 1, 0) give (0, 0, 1).
    const glm::vec3 forward = glm::cross(shadow.Right(), hit->normal);
    // When right is nearly parallel to the normal the cross product is close to zero and cannot be
    // normalized; the shadow then keeps the reset rotation.
    if (glm::length(forward) > 1e-4f) shadow.SetRotation(LookRotation(glm::normalize(forward), hit->normal));
  }
}

void ShadowOnGround::VisitFields(FieldVisitor& v) {
  Field(v, "caster", caster);
  Field(v, "groundOffset", groundOffset);
  Field(v, "rayLength", rayLength);
  Field(v, "continuous", continuous);
  Field(v, "matchRotation", matchRotation);
  Field(v, "groundMask", groundMask);
  Field(v, "lightDirection", lightDirection);
}

void ShadowPlacement::Start() { StartRoutine(Place()); }

Routine ShadowPlacement::Place() {
  // 1-2. The ground may not be built yet: look again every frame until it is.
  glm::vec3 ground(0.0f);
  // Zero stands for "no ground found yet". The world is looked up again on each pass, so a world
  // that appears later, or a move to another scene, is picked up.
  while (ground == glm::vec3(0.0f)) {
    thisScene = WorldOf(gameObject());
    if (PhysicsWorld* world = thisScene.Get())
      if (const std::optional<RaycastHit> hit = world->Raycast(transform().Position(), ForwardOf(lightTrans), 1000.0f,
                                                               groundMask, QueryTriggers::Ignore))
        ground = hit->point + glm::vec3(0.0f, offset, 0.0f);
    // Waits only after a miss; without this the loop would never hand control back for the ground
    // to be built.
    if (ground == glm::vec3(0.0f)) co_await EndOfFrame();
  }
  // 3.
  if (GameObject* shadow = shadowObject.Get()) {
    // Positioned before it is activated, so it does not appear at its old place first.
    shadow->transform().SetPosition(ground);
    shadow->SetActive(true);
  }
}

void ShadowPlacement::VisitFields(FieldVisitor& v) {
  Field(v, "lightTrans", lightTrans);
  Field(v, "shadowObject", shadowObject);
  Field(v, "offset", offset);
  Field(v, "groundMask", groundMask);
}

void ShadowRiser::Start() { StartRoutine(Rise()); }

Routine ShadowRiser::Rise() {
  // 1. The foot of the object at ground height; `p` where the light from it meets the ground.
  glm::vec3 ground(0.0f), p(0.0f);
  while (ground == glm::vec3(0.0f)) {
    thisScene = WorldOf(gameObject());
    const glm::vec3 at = transform().Position();
    if (PhysicsWorld* world = thisScene.Get())
      if (const std::optional<RaycastHit> hit = world->Raycast(at, ForwardOf(lightTrans), 1000.0f, groundMask,
                                                               QueryTriggers::Ignore)) {
        // The foot takes x and z from the object but its height from the hit. An object at (0, 5,
        // 0) whose ray hits (3, 0, 0), with offset 0.1, gives ground (0, 0.1, 0) and p (3, 0, 0).
        ground = {at.x, hit->point.y + offset, at.z};
        p = hit->point;
      }
    if (ground == glm::vec3(0.0f)) co_await EndOfFrame();
  }
  GameObject* shadow = shadowObject.Get();
  if (!shadow) co_return;
  // 2.
  Transform& t = shadow->transform();
  t.SetPosition(ground);
  // Lifted by the same offset as the foot, so the two points are level and the shadow turns
  // without tilting.
  const glm::vec3 aim = p + glm::vec3(0.0f, offset, 0.0f);
  // Under a vertical light both points coincide and there is no direction to face, so the shadow
  // keeps its rotation.
  if (glm::length(aim - ground) > 1e-4f) t.LookAt(aim);
  // 3. An override for this object's yaw replaces the general length and shift.
  float length = scaleOffset, shift = positionOffset;
  if (!scaleOverrides.empty()) {
    const float yaw = transform().EulerAngles().y;
    for (std::size_t i = 0; i < rotations.size(); ++i) {
      // Compares angles round the circle: yaw 270 against an entry of -90 differs by 360, which
      // wraps to 0 and matches.
      float difference = std::fmod(std::abs(yaw - rotations[i]), 360.0f);
      difference = std::min(difference, 360.0f - difference);
      // An entry counts only if both override lists reach its index. The search does not stop at a
      // match, so the last of several wins.
      if (difference <= 1e-3f && i < scaleOverrides.size() && i < positionOverrides.size()) {
        length = scaleOverrides[i];
        shift = positionOverrides[i];
      }
    }
  }
  // 4-5.
  t.SetLocalScale({1.0f, 1.0f, length + glm::distance(t.Position(), p)});
  // The shift follows the forward direction set by LookAt above, so it must come after the turn.
  // It also comes after the scaling, whose length is measured from the unshifted foot to p.
  t.SetPosition(t.Position() + shift * t.Forward());
  shadow->SetActive(true);
}

void ShadowRiser::VisitFields(FieldVisitor& v) {
  Field(v, "lightTrans", lightTrans);
  Field(v, "shadowObject", shadowObject);
  Field(v, "scaleOffset", scaleOffset);
  Field(v, "positionOffset", positionOffset);
  Field(v, "scaleOverrides", scaleOverrides);
  Field(v, "positionOverrides", positionOverrides);
  Field(v, "rotations", rotations);
  Field(v, "offset", offset);
  Field(v, "groundMask", groundMask);
}

void StandaloneShadow::Apply() {
  const OptionsMenu* panel = options.Get();
  // Without an options panel the shadow is hidden.
  const bool shown = panel && ShownOn(panel->currentGraphics);
  if (gameObject().ActiveSelf() != shown) gameObject().SetActive(shown);
}

void StandaloneShadow::ApplyAll() {
  if (!Engine::Exists()) return;
  // Walks the engine's object list because a hidden shadow must be reached too, or it could not be
  // shown again.
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    if (!o || o->IsBeingDestroyed()) continue;
    if (StandaloneShadow* shadow = o->GetComponent<StandaloneShadow>()) shadow->Apply();
  }
}

void StandaloneShadow::VisitFields(FieldVisitor& v) { Field(v, "options", options); }

MaterialPtr BlobShadowMaterial() {
  // Built on the first call and shared from then on, so a change to it shows on every blob.
  static const MaterialPtr material = [] {
    // Dark in the middle, fading smoothly to nothing at the rim.
    constexpr int kSize = 64;
    Image image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Maps pixel centres to -1..1 across the image: x = 0 gives about -0.984 and x = 63 about
        // 0.984.
        const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
        const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // Full strength out to radius 0.35, then a smooth fall to nothing at radius 1: r = 0.675
        // gives t = 0.5 and alpha 0.5. The clamp keeps the corners, which lie beyond radius 1,
        // fully transparent.
        const float t = std::clamp((r - 0.35f) / 0.65f, 0.0f, 1.0f);
        const float alpha = 1.0f - t * t * (3.0f - 2.0f * t);
        std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(y * kSize + x) * 4];
        // The texture is plain white and carries only the fade in its alpha; the black is in the
        // material's colour.
        pixel[0] = pixel[1] = pixel[2] = 255;
        pixel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
      }
    auto texture = std::make_shared<Texture>();
    texture->image = std::move(image);
    texture->repeat = false;
    MaterialPtr m = Material::Create("unlit", {0.0f, 0.0f, 0.0f, 0.55f});
    m->name = "BlobShadow";
    m->SetTexture(texture);
    m->renderQueue = RenderQueue::Transparent;
    return m;
  }();
  return material;
}

GameObject* MakeBlobShadow(Transform* parent, glm::vec2 size, Handle<OptionsMenu> options) {
  GameObject* blob = GameObject::Create("GroundShadow", parent);
  blob->tag = "NoScan";
  static const std::shared_ptr<const Mesh> disc = std::make_shared<const Mesh>(PlaneMesh({1.0f, 1.0f}));
  GameObject* quad = GameObject::Create("Disc", &blob->transform());
  quad->tag = "NoScan";
  // The size goes on the child disc, so the parent that gets moved and turned stays unscaled.
  quad->transform().SetLocalScale({size.x, 1.0f, size.y});
  quad->AddComponent<MeshFilter>(disc);
  MeshRenderer* renderer = quad->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{BlobShadowMaterial()});
  renderer->castShadows = false;
  renderer->receiveShadows = false;
  blob->AddComponent<StandaloneShadow>()->options = options;
  return blob;
}

void AddVehicleShadows(std::vector<Handle<GameObject>> models, Handle<GameObject> light,
                       Handle<OptionsMenu> options, int groundMask) {
  for (const Handle<GameObject>& each : models) {
    GameObject* model = each.Get();
    if (!model) continue;
    // As wide and long as the body, a little more so the disc's soft rim shows round it.
    glm::vec2 size(2.0f, 4.0f);
    for (std::size_t i = 0; i < model->transform().ChildCount(); ++i) {
      const GameObject& part = model->transform().GetChild(i)->gameObject();
      if (part.tag != "Body") continue;
      if (const MeshFilter* filter = part.GetComponent<MeshFilter>(); filter && filter->SharedMesh()) {
        const glm::vec3 extent = filter->SharedMesh()->LocalBounds().Size();
        // A body 2 wide and 4 long gets a disc 2.5 by 4.6. If several children are tagged "Body",
        // the last with a mesh decides.
        size = {extent.x * 1.25f, extent.z * 1.15f};
      }
    }
    // The ray starts from the middle of the car, above the ground it stands on.
    GameObject* centre = GameObject::Create("ShadowCaster", &model->transform());
    centre->transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    // The blob is a child of the model, so resetting its local rotation in ShadowOnGround gives it
    // the model's heading, while its position is set in world space from the hit.
    GameObject* blob = MakeBlobShadow(&model->transform(), size, options);
    ShadowOnGround* follow = blob->AddComponent<ShadowOnGround>();
    follow->caster = centre;
    follow->lightDirection = light;
    follow->groundMask = groundMask;
  }
}

}  // namespace voltrix
