#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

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

// Finds the first thing a body's swept sphere would pass through: solid objects it collides with.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(const btCollisionObject* me, const btVector3& from, const btVector3& to,
                btScalar radius)
      : ClosestConvexResultCallback(from, to), me(me), radius(radius) {}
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
    const btVector3 normal =
        normalInWorldSpace
            ? result.m_hitNormalLocal
            : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    // The contacts after the step push a body back out as long as its middle stays on the near
    // side of what it met; only a deeper move would pass through. Stopping for less would stall
    // a body sliding on a road whose sphere grazes a triangle (or its margin) at every step.
    const btScalar deeper =
        -normal.dot(m_convexToWorld - m_convexFromWorld) * (1 - result.m_hitFraction);
    if (deeper <= radius) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }

 private:
  const btCollisionObject* me;
  btScalar radius;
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
    // Continuous collision: stop the motion where the sphere swept along it first meets
    // something. The sphere's path is that of the shape's middle, turning with the body.
    if (state->ccdThreshold <= 0) continue;
    btTransform predicted;
    body->predictIntegratedTransform(timeStep, predicted);
    const btTransform& start = body->getWorldTransform();
    const btVector3 from = start * state->ccdCentre;
    const btVector3 to = predicted * state->ccdCentre;
    if ((to - from).length2() <= state->ccdThreshold * state->ccdThreshold) continue;
    btSphereShape sphere(state->ccdRadius);
    SweepCallback sweep(body, from, to, state->ccdRadius);
    convexSweepTest(&sphere, btTransform(start.getBasis(), from), btTransform(start.getBasis(), to),
                    sweep);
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
  RayCallback(const WorldImpl& world, std::uint32_t mask, bool hitTriggers, bool all,
              const BodyState* past = nullptr)
      : world(world), mask(mask), hitTriggers(hitTriggers), all(all), past(past) {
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
    if (past && collider->attached == past) return m_closestHitFraction;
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
  const BodyState* past;
};

struct Ray {
  btVector3 from, to;
  float length = 0;
  bool valid = false;
};

// ---------------------------------------------------------------------------------------------
// Exact rays against boxes, spheres and capsules. Bullet meets every convex shape by an iterative
// cast that stops within a tolerance, so a flat face answers with a normal a few thousandths off
// (a car on ray-cast wheels creeps on it). These shapes are met in closed form instead, in the
// shape's own frame, in double precision; Bullet still picks the candidates and meets meshes and
// hulls.

// Where a ray first enters a shape: the fraction along it and the outward normal, shape frame.
struct ShapeHit {
  double fraction = 0;
  glm::dvec3 normal{0.0};
};

glm::dvec3 ToDouble(const btVector3& v) { return glm::dvec3(v.x(), v.y(), v.z()); }

// A box centred on the origin. Rays from inside see nothing.
bool RayBox(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& half, ShapeHit& hit) {
  double enter = 0, leave = 1;
  int axis = -1;
  double side = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (std::abs(o[i]) > half[i]) return false;
      continue;
    }
    double near = (-half[i] - o[i]) / d[i], far = (half[i] - o[i]) / d[i];
    double faceSide = -1;  // moving up the axis, the ray enters through the lower face
    if (near > far) {
      std::swap(near, far);
      faceSide = 1;
    }
    if (near >= enter) {
      enter = near;
      axis = i;
      side = faceSide;
    }
    leave = std::min(leave, far);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;  // the origin is inside
  hit.fraction = enter;
  hit.normal = glm::dvec3(0.0);
  hit.normal[axis] = side;
  return true;
}

// A sphere of `radius` around `centre`. Rays from inside see nothing.
bool RaySphere(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& centre, double radius,
               ShapeHit& hit) {
  const glm::dvec3 m = o - centre;
  const double a = glm::dot(d, d), b = glm::dot(m, d), c = glm::dot(m, m) - radius * radius;
  if (c < 0 || b >= 0 || a == 0) return false;  // inside, or moving away
  const double disc = b * b - a * c;
  if (disc < 0) return false;
  // The nearer root, written so that nothing cancels: t = c / (a t_far).
  const double t = c / (-b + std::sqrt(disc));
  if (t > 1) return false;
  hit.fraction = t;
  hit.normal = glm::normalize(m + d * t);
  return true;
}

// A capsule along `axis`, its end centres at ±halfHeight. Rays from inside see nothing.
bool RayCapsule(const glm::dvec3& o, const glm::dvec3& d, int axis, double halfHeight,
                double radius, ShapeHit& hit) {
  glm::dvec3 onAxis(0.0);
  onAxis[axis] = std::clamp(o[axis], -halfHeight, halfHeight);
  if (glm::dot(o - onAxis, o - onAxis) < radius * radius) return false;
  // The capsule is the union of its side and its two end spheres: the ray enters it where it
  // first enters one of them.
  bool found = false;
  glm::dvec3 oSide = o, dSide = d;
  oSide[axis] = 0;
  dSide[axis] = 0;
  ShapeHit side;
  if (RaySphere(oSide, dSide, glm::dvec3(0.0), radius, side) &&
      std::abs(o[axis] + d[axis] * side.fraction) <= halfHeight) {
    side.normal[axis] = 0;
    side.normal = glm::normalize(side.normal);
    hit = side;
    found = true;
  }
  for (double end : {-halfHeight, halfHeight}) {
    glm::dvec3 centre(0.0);
    centre[axis] = end;
    ShapeHit cap;
    if (RaySphere(o, d, centre, radius, cap) && (!found || cap.fraction < hit.fraction)) {
      hit = cap;
      found = true;
    }
  }
  return found;
}

// The exact hit of a ray (from, to) on a box, sphere or capsule placed at `place`; false when
// the shape is of another kind (`exact` says which) or the ray misses.
bool RayPrimitive(const btCollisionShape& shape, const btTransform& place, const btVector3& from,
                  const btVector3& to, bool& exact, btScalar& fraction, btVector3& normal) {
  const int type = shape.getShapeType();
  exact = type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
          type == CAPSULE_SHAPE_PROXYTYPE;
  if (!exact) return false;
  const btTransform toShape = place.inverse();
  const glm::dvec3 o = ToDouble(toShape * from);
  const glm::dvec3 d = ToDouble(toShape.getBasis() * (to - from));
  ShapeHit hit;
  bool met = false;
  switch (type) {
    case BOX_SHAPE_PROXYTYPE:
      met = RayBox(o, d, ToDouble(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin()),
                   hit);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      met = RaySphere(o, d, glm::dvec3(0.0), static_cast<const btSphereShape&>(shape).getRadius(),
                      hit);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      met = RayCapsule(o, d, capsule.getUpAxis(), capsule.getHalfHeight(), capsule.getRadius(),
                       hit);
      break;
    }
    default:
      break;
  }
  if (!met) return false;
  fraction = btScalar(hit.fraction);
  normal = (place.getBasis() *
            btVector3(btScalar(hit.normal.x), btScalar(hit.normal.y), btScalar(hit.normal.z)))
               .normalized();
  return true;
}

// Distance from `p` to the convex polygon `face` of `hull`, for a point on the outer side of the
// face's plane (`above` metres above it).
double FaceDistance(const btConvexPolyhedron& hull, const btFace& face, const glm::dvec3& p,
                    double above) {
  const glm::dvec3 n(face.m_plane[0], face.m_plane[1], face.m_plane[2]);
  const glm::dvec3 onPlane = p - n * above;
  const int count = face.m_indices.size();
  // The foot of the perpendicular within the polygon: the plane is the nearest place.
  bool left = false, right = false;
  for (int i = 0; i < count; ++i) {
    const glm::dvec3 a = ToDouble(hull.m_vertices[face.m_indices[i]]);
    const glm::dvec3 b = ToDouble(hull.m_vertices[face.m_indices[(i + 1) % count]]);
    const double turn = glm::dot(glm::cross(b - a, onPlane - a), n);
    left = left || turn > 0;
    right = right || turn < 0;
  }
  if (!(left && right)) return above;
  // Outside it: the nearest edge.
  double nearest = std::numeric_limits<double>::max();
  for (int i = 0; i < count; ++i) {
    const glm::dvec3 a = ToDouble(hull.m_vertices[face.m_indices[i]]);
    const glm::dvec3 b = ToDouble(hull.m_vertices[face.m_indices[(i + 1) % count]]);
    const glm::dvec3 edge = b - a;
    const double length2 = glm::dot(edge, edge);
    const double t = length2 > 0 ? std::clamp(glm::dot(p - a, edge) / length2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, glm::length(p - (a + edge * t)));
  }
  return nearest;
}

// Whether a point (world space) lies inside a convex hull placed at `place`. Bullet collides with
// the hull's points rounded by its margin, so inside means nearer to the inner hull than the
// margin. False for other shapes, and for a hull too flat to have faces.
bool InsideHull(const btCollisionShape& shape, const btTransform& place, const btVector3& point) {
  if (shape.getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE) return false;
  const auto& convex = static_cast<const btConvexHullShape&>(shape);
  const btConvexPolyhedron* hull = convex.getConvexPolyhedron();
  if (!hull || hull->m_faces.size() < 4) return false;
  const glm::dvec3 p = ToDouble(place.invXform(point));
  const double margin = convex.getMargin();
  // Below every face plane: inside the inner hull. A margin or more above one: outside the
  // rounded hull. In between, the distance to the nearest face decides.
  double highest = -std::numeric_limits<double>::max();
  for (int f = 0; f < hull->m_faces.size(); ++f) {
    const btScalar* plane = hull->m_faces[f].m_plane;
    highest = std::max(highest, glm::dot(glm::dvec3(plane[0], plane[1], plane[2]), p) + plane[3]);
  }
  if (highest <= 0) return true;
  if (highest >= margin) return false;
  for (int f = 0; f < hull->m_faces.size(); ++f) {
    const btFace& face = hull->m_faces[f];
    const double above =
        glm::dot(glm::dvec3(face.m_plane[0], face.m_plane[1], face.m_plane[2]), p) +
        face.m_plane[3];
    if (above > 0 && FaceDistance(*hull, face, p, above) < margin) return true;
  }
  return false;
}

// Hands Bullet's hits on one child of a compound on, naming the child.
class ChildRays final : public btCollisionWorld::RayResultCallback {
 public:
  ChildRays(btCollisionWorld::RayResultCallback& parent, int child)
      : parent(parent), child(child) {
    m_closestHitFraction = parent.m_closestHitFraction;
    m_flags = parent.m_flags;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info{-1, child};
    btCollisionWorld::LocalRayResult named(result.m_collisionObject, &info,
                                           result.m_hitNormalLocal, result.m_hitFraction);
    m_closestHitFraction = parent.addSingleResult(named, normalInWorldSpace);
    return m_closestHitFraction;
  }

 private:
  btCollisionWorld::RayResultCallback& parent;
  int child;
};

// Walks Bullet's broadphase along the ray and meets each candidate the callback accepts.
class RayWalk final : public btBroadphaseRayCallback {
 public:
  RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
      : from(from), to(to), result(result) {
    fromFrame.setOrigin(from);
    toFrame.setOrigin(to);
    const btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] =
          direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = direction.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == 0) return false;  // nothing can come nearer
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    const int type = shape->getShapeType();
    if (type == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      // Roads: Bullet's own triangle ray test is exact already.
      btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, shape,
                                      object->getWorldTransform(), result);
    } else if (type == COMPOUND_SHAPE_PROXYTYPE) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        Meet(object, *compound->getChildShape(i),
             object->getWorldTransform() * compound->getChildTransform(i), i);
    } else {
      Meet(object, *shape, object->getWorldTransform(), -1);
    }
    return true;
  }

 private:
  void Meet(const btCollisionObject* object, const btCollisionShape& shape,
            const btTransform& place, int child) {
    bool exact = false;
    btScalar fraction = 1;
    btVector3 normal;
    if (RayPrimitive(shape, place, from, to, exact, fraction, normal)) {
      if (fraction > result.m_closestHitFraction) return;
      btCollisionWorld::LocalShapeInfo info{-1, child};
      btCollisionWorld::LocalRayResult hit(object, child >= 0 ? &info : nullptr, normal, fraction);
      result.addSingleResult(hit, true);
      return;
    }
    if (exact) return;  // a primitive the ray misses
    // Bullet's cast answers a ray from inside a hull with a hit where it starts; like the
    // primitives, a hull is not seen from inside.
    if (InsideHull(shape, place, from)) return;
    if (child < 0) {
      btCollisionWorld::rayTestSingle(fromFrame, toFrame, const_cast<btCollisionObject*>(object),
                                      &shape, place, result);
    } else {
      ChildRays named(result, child);
      btCollisionWorld::rayTestSingle(fromFrame, toFrame, const_cast<btCollisionObject*>(object),
                                      &shape, place, named);
    }
  }

  btVector3 from, to;
  btTransform fromFrame = btTransform::getIdentity(), toFrame = btTransform::getIdentity();
  btCollisionWorld::RayResultCallback& result;
};

// Casts the ray through the world into `callback`.
void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
  RayWalk walk(from, to, callback);
  world.getBroadphase()->rayTest(from, to, walk);
}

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
                                                QueryTriggers triggers, const RigidBody* past) {
  const Ray ray = MakeRay(origin, direction, maxDistance);
  if (!ray.valid) return std::nullopt;
  impl->Refresh(WorldImpl::Scope::Structure);
  const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                               ? queriesHitTriggers
                               : triggers == QueryTriggers::Collide;
  // A body of another world has no colliders here; nothing is looked through.
  const BodyState* skipped = past && Access::Placed(*past) == this ? Access::State(*past) : nullptr;
  RayCallback callback(*impl, static_cast<std::uint32_t>(layerMask), hitTriggers, false, skipped);
  CastRay(impl->world, ray.from, ray.to, callback);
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
  CastRay(impl->world, ray.from, ray.to, callback);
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
