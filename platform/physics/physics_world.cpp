#include "platform/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/world_internal.h"

namespace voltrix {

using namespace physics_detail;

namespace physics_detail {

namespace {

// Rays longer than this are cut here: Bullet needs an end point.
constexpr float kLongestRay = 100000.0f;

}  // namespace

WorldImpl::WorldImpl(PhysicsWorld& owner) : owner(owner) {
  world.setGravity(ToBt(gravity));
  // Pairs in a fixed order, so that two worlds built alike step alike.
  world.getDispatchInfo().m_deterministicOverlappingPairs = true;
  // Static objects never move by themselves; the layer refreshes their bounds when it moves them.
  world.setForceUpdateAllAabbs(false);
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.getSolverInfo().m_numIterations = 6;
  // Boxes and hulls meet triangles and each other face to face (clipped, several points at
  // once): a box sliding fast over a road keeps its support from one triangle to the next.
  world.getDispatchInfo().m_enableSatConvex = true;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &emptyShape);
  fixedBody = std::make_unique<btRigidBody>(info);
}

WorldImpl::~WorldImpl() {
  *aliveToken = false;
  // Everything leaves the Bullet world before the Bullet world goes.
  for (auto& joint : joints) DestroyJoint(*joint);
  for (auto& body : bodies) DestroyBody(*body);
  for (auto& collider : colliders) DropStatic(*collider);
  for (auto& batch : batches)
    if (batch->object) world.removeCollisionObject(batch->object.get());
}

// ---------------------------------------------------------------------------------------------
// One step.

void WorldImpl::Step(float dt) {
  assert(!stepping && !delivering && "a world cannot be stepped from its own contact callbacks");
  stepping = true;
  Refresh(Scope::Bodies);
  PrepareStep(dt);
  // One Bullet step of exactly dt: no sub-steps, nothing interpolated.
  world.stepSimulation(dt, 0, dt);
  steps++;
  WriteBack();
  CollectContacts();
  stepping = false;
  // Callbacks last: they may step other worlds, or even end this one.
  const std::shared_ptr<bool> alive = aliveToken;
  delivering = true;
  DeliverEvents();
  if (*alive) delivering = false;
}

void WorldImpl::PrepareStep(float dt) {
  int iterations = 1;
  for (auto& state : bodies) {
    BodyState& b = *state;
    btRigidBody* body = b.body.get();
    if (!body) continue;
    const bool dynamic = !b.applied.isKinematic;
    if (dynamic) {
      iterations = std::max(iterations, b.applied.solverIterations);
      // Bullet damps by (1 - c)^dt; choose c so a step multiplies by 1 / (1 + dt × drag).
      if (b.dampedFor != dt) {
        auto coefficient = [dt](float drag) {
          const double keep = std::pow(1.0 + double(dt) * std::max(drag, 0.0f), -1.0 / double(dt));
          return btScalar(std::clamp(1.0 - keep, 0.0, 1.0));
        };
        body->setDamping(coefficient(b.applied.drag), coefficient(b.applied.angularDrag));
        b.dampedFor = dt;
      }
      b.eventVelocity = ToGlm(body->getLinearVelocity());
    }
    if (b.component->interpolation == RigidbodyInterpolation::Interpolate) {
      b.before = {b.transform->Position(), b.transform->Rotation()};
    }
    if (b.pendingMove) {
      b.pendingMove = false;
      const btTransform target =
          btTransform(ToBt(b.moveTarget.rotation), ToBt(b.moveTarget.position)) * b.centerFrame;
      if (dynamic) {
        body->setWorldTransform(target);
        body->setInterpolationWorldTransform(target);
        body->activate(true);
      } else {
        // Bullet reads the target at the start of the step and derives the velocity from it.
        b.motion.target = target;
        b.movedThisStep = true;
      }
      PlaceTriggers(b, target);
    }
  }
  world.getSolverInfo().m_numIterations = iterations;
}

void WorldImpl::WriteBack() {
  bool wrote = false;
  for (BodyState* b : writeOrder) {
    btRigidBody* body = b->body.get();
    if (!body) continue;
    const bool kinematic = b->applied.isKinematic;
    b->after = b->before;  // unless it moves below
    if (kinematic) {
      b->eventVelocity = ToGlm(body->getLinearVelocity());
      if (!b->movedThisStep) continue;  // held still: its transform already says where
      b->movedThisStep = false;
    } else if (!body->isActive()) {
      continue;  // asleep: nothing moved
    }
    const btTransform& bodyWorld = kinematic ? b->motion.target : body->getWorldTransform();
    const btTransform objectWorld = bodyWorld * b->centerFrame.inverse();
    const glm::vec3 position = ToGlm(objectWorld.getOrigin());
    const glm::quat rotation = ToGlm(objectWorld.getRotation());
    b->transform->SetPositionAndRotation(position, rotation);
    b->after = {position, rotation};
    if (!b->triggers.empty()) PlaceTriggers(*b, bodyWorld);
    wrote = true;
  }
  if (!wrote) return;
  // Writing a body moves everything below it: what the step wrote is not a move by the game.
  for (auto& b : bodies) {
    b->seenStamp = b->transform->WorldChangeStamp();
    for (ColliderState* c : b->members) c->seenStamp = c->transform->WorldChangeStamp();
  }
}

// ---------------------------------------------------------------------------------------------
// Bullet's step with the layer's additions.

namespace {

// Finds the first thing a compound body's swept sphere would hit: solid objects it collides with.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(const btCollisionObject* me, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), me(me) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectTag* mine = TagOf(me);
    const ObjectTag* theirs = TagOf(other);
    if (other == me || !mine || !theirs || theirs->trigger) return false;
    return PairFilter::Allows(*mine, *theirs) && other->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorldSpace) override {
    if (result.m_hitCollisionObject == me) return 1;
    // Surfaces met while moving away from them (already touching) do not stop the motion.
    const btVector3 normal =
        normalInWorldSpace
            ? result.m_hitNormalLocal
            : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }

 private:
  const btCollisionObject* me;
};

}  // namespace

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
  struct Clamp {
    btRigidBody* body;
    btTransform start;
    btScalar fraction;
  };
  std::vector<Clamp> clamps;
  for (auto& state : owner.bodies) {
    btRigidBody* body = state->body.get();
    if (!body || state->applied.isKinematic || !body->isActive()) continue;
    // The angular velocity limit, before it moves anything.
    const btVector3 spin = body->getAngularVelocity();
    const btScalar limit = std::max(state->applied.maxAngularVelocity, 0.0f);
    if (spin.length2() > limit * limit) body->setAngularVelocity(spin * (limit / spin.length()));
    // Compound bodies: stop the motion where a sphere swept along it first meets something.
    if (state->convexShape ||
        state->applied.collisionDetectionMode == CollisionDetectionMode::Discrete)
      continue;
    btTransform predicted;
    body->predictIntegratedTransform(timeStep, predicted);
    const btTransform& start = body->getWorldTransform();
    if ((predicted.getOrigin() - start.getOrigin()).length2() <=
        body->getCcdSquareMotionThreshold())
      continue;
    btSphereShape sphere(state->ccdRadius);
    SweepCallback sweep(body, start.getOrigin(), predicted.getOrigin());
    btTransform end = predicted;
    end.setBasis(start.getBasis());
    convexSweepTest(&sphere, start, end, sweep);
    if (sweep.hasHit() && sweep.m_closestHitFraction < 1) {
      clamps.push_back({body, start, sweep.m_closestHitFraction});
    }
  }
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  for (const Clamp& clamp : clamps) {
    btTransform moved;
    btTransformUtil::integrateTransform(clamp.start, clamp.body->getLinearVelocity(),
                                        clamp.body->getAngularVelocity(), timeStep * clamp.fraction,
                                        moved);
    clamp.body->proceedToTransform(moved);
  }
}

bool PairFilter::Allows(const ObjectTag& a, const ObjectTag& b) {
  // A body without solid colliders has a placeholder shape that meets nothing.
  if ((!a.solid && !a.trigger) || (!b.solid && !b.trigger)) return false;
  if (a.body && a.body == b.body) return false;
  if (!LayersCollide(a.layer, b.layer)) return false;
  // Triggers report anything that touches them, as long as one side has a body.
  if (a.trigger || b.trigger) return a.body || b.body;
  // Solid pairs need something that moves by itself.
  return a.dynamic || b.dynamic;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) const {
  const ObjectTag* a = TagOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
  const ObjectTag* b = TagOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
  return a && b && Allows(*a, *b);
}

// ---------------------------------------------------------------------------------------------
// Ray casts.

namespace {

// Filters rays by layer mask and trigger policy, and names the collider that was hit.
class RayCallback final : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(const WorldImpl& world, std::uint32_t mask, bool hitTriggers, bool all)
      : world(world), mask(mask), hitTriggers(hitTriggers), all(all) {
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectTag* tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!tag || (!tag->solid && !tag->trigger)) return false;
    if (tag->trigger && !hitTriggers) return false;
    return (tag->queryLayers & mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normalInWorldSpace) override {
    const ObjectTag* tag = TagOf(result.m_collisionObject);
    const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    int triangle = -1;
    ColliderState* collider = nullptr;
    if (tag->kind == ObjectTag::Kind::Batch) {
      collider = tag->batch->Owner(index, &triangle);
    } else {
      collider = world.ContactCollider(*tag, index);
    }
    if (!collider || !((mask >> collider->layer) & 1u)) return m_closestHitFraction;
    if (collider->isTrigger && !hitTriggers) return m_closestHitFraction;
    Hit hit;
    hit.collider = collider;
    hit.fraction = result.m_hitFraction;
    hit.normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_collisionObject->getWorldTransform().getBasis() *
                                          result.m_hitNormalLocal;
    hit.triangle = triangle;
    if (all) {
      hits.push_back(hit);
    } else if (result.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = result.m_hitFraction;
      m_collisionObject = result.m_collisionObject;
      nearest = hit;
    }
    return m_closestHitFraction;
  }

  struct Hit {
    ColliderState* collider = nullptr;
    btScalar fraction = 1;
    btVector3 normal;
    int triangle = -1;
  };
  Hit nearest;            // the closest-hit query's answer
  std::vector<Hit> hits;  // every hit, for RaycastAll

 private:
  const WorldImpl& world;
  std::uint32_t mask;
  bool hitTriggers;
  bool all;
};

struct Ray {
  btVector3 from, to;
  float length = 0;
  bool valid = false;
};

Ray MakeRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) {
  Ray ray;
  const float norm = glm::length(direction);
  if (!(norm > 1e-12f) || !(maxDistance > 0)) return ray;
  ray.length = std::isfinite(maxDistance) ? std::min(maxDistance, kLongestRay) : kLongestRay;
  ray.from = ToBt(origin);
  ray.to = ToBt(origin + direction / norm * ray.length);
  ray.valid = true;
  return ray;
}

RaycastHit ToHit(const Ray& ray, const RayCallback::Hit& hit) {
  RaycastHit out;
  out.point = ToGlm(ray.from.lerp(ray.to, hit.fraction));
  out.normal = ToGlm(hit.normal.normalized());
  out.distance = hit.fraction * ray.length;
  out.collider = hit.collider->component;
  if (hit.collider->attached) out.rigidbody = hit.collider->attached->component;
  out.triangleIndex = hit.triangle;
  return out;
}

}  // namespace

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// The public world.

PhysicsWorld::PhysicsWorld(Scene& scene) : scene(scene), impl(std::make_unique<WorldImpl>(*this)) {
  Worlds().push_back(this);
}

PhysicsWorld::~PhysicsWorld() {
  // Components still placed here (their scene goes first, so normally none) are let go.
  for (auto& b : impl->bodies) {
    Access::Placed(*b->component) = nullptr;
    Access::State(*b->component) = nullptr;
  }
  for (auto& c : impl->colliders) {
    Access::Placed(*c->component) = nullptr;
    Access::State(*c->component) = nullptr;
  }
  for (auto& j : impl->joints) {
    Access::Placed(*j->component) = nullptr;
    Access::State(*j->component) = nullptr;
  }
  impl.reset();
  auto& worlds = Worlds();
  worlds.erase(std::find(worlds.begin(), worlds.end(), this));
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
  return dynamic_cast<PhysicsWorld*>(scene.World());
}

PhysicsWorld* PhysicsWorld::Of(const GameObject& object) {
  return object.GetScene() ? Of(*object.GetScene()) : nullptr;
}

glm::vec3 PhysicsWorld::Gravity() const { return impl->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  impl->gravity = gravity;
  impl->world.setGravity(ToBt(gravity));
  for (auto& b : impl->bodies)
    if (b->body) impl->ApplySettings(*b);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, int layerMask,
                                                QueryTriggers triggers) {
  const Ray ray = MakeRay(origin, direction, maxDistance);
  if (!ray.valid) return std::nullopt;
  impl->Refresh(WorldImpl::Scope::Structure);
  const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                               ? queriesHitTriggers
                               : triggers == QueryTriggers::Collide;
  RayCallback callback(*impl, static_cast<std::uint32_t>(layerMask), hitTriggers, false);
  impl->world.rayTest(ray.from, ray.to, callback);
  if (!callback.nearest.collider) return std::nullopt;
  return ToHit(ray, callback.nearest);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin,
                                                 const glm::vec3& direction, float maxDistance,
                                                 int layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  const Ray ray = MakeRay(origin, direction, maxDistance);
  if (!ray.valid) return out;
  impl->Refresh(WorldImpl::Scope::Structure);
  const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                               ? queriesHitTriggers
                               : triggers == QueryTriggers::Collide;
  RayCallback callback(*impl, static_cast<std::uint32_t>(layerMask), hitTriggers, true);
  impl->world.rayTest(ray.from, ray.to, callback);
  // The nearest hit of each collider, nearest first; ties in collider order.
  auto& hits = callback.hits;
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    if (a.collider->serial != b.collider->serial) return a.collider->serial < b.collider->serial;
    return a.fraction < b.fraction;
  });
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const auto& a, const auto& b) { return a.collider == b.collider; }),
             hits.end());
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.collider->serial < b.collider->serial;
  });
  out.reserve(hits.size());
  for (const auto& hit : hits) out.push_back(ToHit(ray, hit));
  return out;
}

void PhysicsWorld::SyncTransforms() { impl->Refresh(WorldImpl::Scope::Everything); }

long PhysicsWorld::StepCount() const { return impl->steps; }

PhysicsWorld* PhysicsWorldRef::Get() const {
  Scene* target = scene.Get();
  return target && !target->IsUnloading() ? PhysicsWorld::Of(*target) : nullptr;
}

PhysicsWorld* PhysicsWorldRef::operator->() const {
  PhysicsWorld* world = Get();
  assert(world && "using a physics world whose scene is gone");
  return world;
}

}  // namespace voltrix
