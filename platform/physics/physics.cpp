#include "platform/physics/physics.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cassert>
#include <mutex>

#include "platform/core/engine.h"
#include "platform/physics/world_internal.h"

namespace voltrix {

namespace physics_detail {
namespace {

// The layer's global state: switches, the layer matrix, and every enabled physics component.
struct Registry {
  Engine* engine = nullptr;  // the engine the layer was installed into
  bool autoSimulation = true;
  std::array<std::uint32_t, 32> layerMatrix{};  // bit b of row a: layers a and b collide
  std::uint64_t nextSerial = 1;
  std::vector<PhysicsComponent*> members;  // enabled, in serial order
  struct RootWatch {
    GameObject* root = nullptr;
    Scene* scene = nullptr;
    int count = 0;
  };
  std::vector<RootWatch> roots;
  /// GameObject::SceneMoves() when the roots were last compared with their scenes.
  std::uint64_t sceneMovesSeen = 0;
};

// Per thread, as the engine it belongs to.
Registry& Reg() {
  thread_local Registry registry;
  return registry;
}

PhysicsWorld* WorldOfObject(const GameObject& object) {
  return object.GetScene() ? PhysicsWorld::Of(*object.GetScene()) : nullptr;
}

// Puts a component into the world its object belongs to now (or into none). With `reread`, a
// component that stays in its world is read again (its place in the hierarchy changed).
void Place(PhysicsComponent& component, bool reread) {
  // An object being destroyed leaves at once: the end of the frame may be many steps away.
  const bool live = Access::Registered(component) && !component.gameObject().IsBeingDestroyed();
  PhysicsWorld* desired = live ? WorldOfObject(component.gameObject()) : nullptr;
  PhysicsWorld*& placed = Access::Placed(component);
  if (desired == placed) {
    if (placed && reread) Access::Impl(*placed).Touch(component);
    return;
  }
  if (placed) Access::Impl(*placed).Remove(component);
  placed = nullptr;
  if (desired) {
    Access::Impl(*desired).Add(component);
    placed = desired;
  }
}

void Watch(PhysicsComponent& component) {
  GameObject* root = &component.transform().Root()->gameObject();
  Access::WatchedRoot(component) = root;
  auto& roots = Reg().roots;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& w) { return w.root == root; });
  if (it == roots.end()) {
    roots.push_back({root, root->GetScene(), 1});
  } else {
    it->count++;
  }
}

void Unwatch(PhysicsComponent& component) {
  GameObject*& root = Access::WatchedRoot(component);
  auto& roots = Reg().roots;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& w) { return w.root == root; });
  assert(it != roots.end() && "a registered physics component always watches its root");
  if (--it->count == 0) roots.erase(it);
  root = nullptr;
}

// Bullet's per-point hook: straightens normals at the inner edges of static triangle meshes, so
// bodies slide over seams between triangles (and between road pieces) without bumping.
bool AdjustInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                         const btCollisionObjectWrapper* wrap1, int partId1, int index1) {
  // Bullet's convex-against-triangles pass puts the triangle mesh second.
  const ObjectTag* tag = TagOf(wrap1->getCollisionObject());
  if (tag && tag->kind == ObjectTag::Kind::Batch &&
      wrap1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    // Double-sided: road meshes may be wound either way.
    btAdjustInternalEdgeContacts(
        point, wrap1, wrap0, partId1, index1,
        BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
  }
  return true;
}

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

}  // namespace

void Replace(PhysicsComponent& component) { Place(component, false); }

void CheckSceneMoves() {
  Registry& reg = Reg();
  // Every body call asks: only a move since the last answer can have changed it.
  if (reg.sceneMovesSeen == GameObject::SceneMoves()) return;
  reg.sceneMovesSeen = GameObject::SceneMoves();
  bool moved = false;
  for (auto& watch : reg.roots) {
    Scene* scene = watch.root->GetScene();
    if (scene != watch.scene) {
      watch.scene = scene;
      moved = true;
    }
  }
  if (!moved) return;
  // Rare: place everything again, in serial order (Place may not change the member list).
  for (PhysicsComponent* member : reg.members) Place(*member, false);
}

bool LayersCollide(int a, int b) { return (Reg().layerMatrix[a] >> b) & 1u; }

std::vector<PhysicsWorld*>& Worlds() {
  thread_local std::vector<PhysicsWorld*> worlds;
  return worlds;
}

}  // namespace physics_detail

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// Components joining and leaving worlds.

void PhysicsComponent::OnEnable() {
  Registry& reg = Reg();
  registered = true;
  serial = reg.nextSerial++;
  reg.members.push_back(this);
  Watch(*this);
  Place(*this, false);
}

void PhysicsComponent::OnDisable() {
  Registry& reg = Reg();
  registered = false;
  Place(*this, false);
  Unwatch(*this);
  auto it = std::find(reg.members.begin(), reg.members.end(), this);
  assert(it != reg.members.end());
  reg.members.erase(it);
}

void PhysicsComponent::OnTransformParentChanged() {
  if (!registered) return;
  Unwatch(*this);
  Watch(*this);
  // The parent may have brought a new scene and a new nearest body.
  Place(*this, true);
}

// ---------------------------------------------------------------------------------------------
// Global switches.

void Physics::Install(Engine& engine) {
  Registry& reg = Reg();
  assert(reg.members.empty() && "install the physics layer before enabling physics components");
  reg.engine = &engine;
  reg.autoSimulation = true;
  reg.layerMatrix.fill(0xFFFFFFFFu);
  reg.roots.clear();
  // Process-wide Bullet hooks: set once for every thread's engine, they read everything they
  // need from the objects.
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    gContactAddedCallback = &AdjustInternalEdges;
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
  });
  SceneManager::SetWorldFactory([](Scene& scene) -> std::unique_ptr<SceneWorld> {
    return std::make_unique<PhysicsWorld>(scene);
  });
  engine.SetFixedStepHook([](float dt) {
    if (!Reg().autoSimulation) return;
    // Scenes may be loaded or unloaded by contact callbacks; hold them by handle.
    std::vector<Handle<Scene>> scenes;
    for (Scene* scene : SceneManager::Loaded()) scenes.emplace_back(scene);
    for (const Handle<Scene>& handle : scenes) {
      Scene* scene = handle.Get();
      if (!scene || scene->IsUnloading()) continue;
      if (PhysicsWorld* world = PhysicsWorld::Of(*scene)) Simulate(*world, dt);
    }
  });
}

bool Physics::Installed() {
  return Reg().engine && Engine::Exists() && &Engine::Get() == Reg().engine;
}

void Physics::SetAutoSimulation(bool enabled) { Reg().autoSimulation = enabled; }

bool Physics::AutoSimulation() { return Reg().autoSimulation; }

void Physics::Simulate(PhysicsWorld& world, float dt) {
  assert(dt > 0 && "a physics step needs a positive length");
  if (!(dt > 0)) return;
  Access::Impl(world).Step(dt);
}

void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
  assert(layerA >= 0 && layerA < 32 && layerB >= 0 && layerB < 32 && "layers are 0..31");
  auto& matrix = Reg().layerMatrix;
  const std::uint32_t bitA = 1u << layerA, bitB = 1u << layerB;
  if (collide) {
    matrix[layerA] |= bitB;
    matrix[layerB] |= bitA;
  } else {
    matrix[layerA] &= ~bitB;
    matrix[layerB] &= ~bitA;
  }
  // Existing pairs were accepted under the old matrix: every world sorts its pairs out again.
  for (PhysicsWorld* world : Worlds()) {
    WorldImpl& impl = Access::Impl(*world);
    impl.refilter = true;
    impl.structureDirty = true;
  }
}

bool Physics::GetLayerCollision(int layerA, int layerB) {
  assert(layerA >= 0 && layerA < 32 && layerB >= 0 && layerB < 32 && "layers are 0..31");
  return LayersCollide(layerA, layerB);
}

// ---------------------------------------------------------------------------------------------
// Event and hit helpers.

GameObject& Collision::gameObject() const { return collider->gameObject(); }

Transform& Collision::transform() const { return collider->transform(); }

Transform& RaycastHit::transform() const { return collider->transform(); }

}  // namespace voltrix
