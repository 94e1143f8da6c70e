#pragma once
// Internal to the physics layer: the Bullet side of worlds, bodies, colliders and joints, shared
// by the layer's own files only.
//
// Ownership: a PhysicsWorld owns every Bullet object made for the components placed in it. A
// component placed in a world has a state record there (BodyState, ColliderState, JointState);
// the record is made when the component joins the world and freed when it leaves, and the Bullet
// objects behind it are remade whenever the structure changes ("rebuild"). Contact events and ray
// hits carry handles, never Bullet pointers, so nothing a callback does can leave them dangling.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace voltrix::physics_detail {

static_assert(sizeof(btScalar) == sizeof(float), "the game's runs are judged on float Bullet");

struct BodyState;
struct ColliderState;
struct JointState;
struct StaticBatch;
struct WorldImpl;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

/// What a Bullet collision object stands for: its user pointer.
struct ObjectTag {
  enum class Kind : std::uint8_t { Body, Solo, Batch };
  Kind kind = Kind::Solo;
  BodyState* body = nullptr;          // Body; a trigger riding on a body
  ColliderState* collider = nullptr;  // Solo
  StaticBatch* batch = nullptr;       // Batch
  int layer = 0;                      // layer used by the pair filter
  std::uint32_t queryLayers = 0;      // layers of the colliders inside, for ray masks
  bool trigger = false;
  bool dynamic = false;  // part of a dynamic body
  bool solid = true;     // false for a body without solid colliders
};

inline const ObjectTag* TagOf(const btCollisionObject* object) {
  return object ? static_cast<const ObjectTag*>(object->getUserPointer()) : nullptr;
}

/// A pose: position and rotation, no scale.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

/// A collider's own Bullet object: static scenery, a static trigger, or a trigger riding on a body.
struct SoloObject {
  ObjectTag tag;
  btTransform shapeFrame = btTransform::getIdentity();  // in its body's object frame, or world
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

/// A collider placed in a world.
struct ColliderState {
  Collider* component = nullptr;
  const GameObject* object = nullptr;  // the component's, kept close for the per-step checks
  const Transform* transform = nullptr;
  std::uint64_t serial = 0;
  BodyState* attached = nullptr;  // the body it is part of, or null (static)
  StaticBatch* batch = nullptr;   // static triangle meshes share a batch
  std::unique_ptr<SoloObject> solo;
  // What was last built, to notice changes.
  Collider::Shape shape;
  bool isTrigger = false;
  float friction = 0, bounce = 0;
  int layer = 0;
  std::uint64_t seenStamp = 0;
  Pose frame;  // in its body's (unscaled) object frame, or in the world
  glm::vec3 scale{1.0f};
  bool dirty = true;
};

/// A body's settings as last applied to Bullet.
struct BodySettings {
  float mass = 0, drag = 0, angularDrag = 0;
  bool useGravity = false, isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  int solverIterations = 0;
  float maxAngularVelocity = 0;
  glm::vec3 centerOfMass{0.0f};
  bool automaticCenterOfMass = true;
  bool operator==(const BodySettings&) const = default;
};

/// Kinematic bodies move through their motion state: Bullet reads the target at the start of a
/// step and derives the velocity that contacts see from the move.
class KinematicMotion final : public btMotionState {
 public:
  void getWorldTransform(btTransform& worldTrans) const override { worldTrans = target; }
  void setWorldTransform(const btTransform&) override {}
  btTransform target = btTransform::getIdentity();
};

/// A rigid body placed in a world.
struct BodyState {
  RigidBody* component = nullptr;
  const GameObject* object = nullptr;
  Transform* transform = nullptr;
  std::uint64_t serial = 0;
  ObjectTag tag;
  KinematicMotion motion;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::vector<ColliderState*> members;   // every collider of the body, checked at every step
  std::vector<ColliderState*> solids;    // compound child i is solids[i]
  std::vector<ColliderState*> triggers;  // ride along as solo objects
  btTransform centerFrame = btTransform::getIdentity();  // body frame in the object frame
  btVector3 inertiaPerKg{1, 1, 1};
  glm::vec3 automaticCenter{0.0f};
  // Continuous collision: a sphere inside the shape, swept along each step's motion when that
  // motion is longer than the threshold (0: discrete).
  btVector3 ccdCentre{0, 0, 0};  // in the body frame: the middle of the shape's bounds
  float ccdRadius = 0;
  float ccdThreshold = 0;
  BodySettings applied;
  int layer = 0;
  int depth = 0;  // hierarchy depth: parents write their transforms first
  std::uint64_t seenStamp = 0;
  bool shapeDirty = true;
  bool rebuilt = false;
  // Step records.
  float dampedFor = -1;  // dt the damping coefficients were computed for
  glm::vec3 eventVelocity{0.0f};
  Pose before, after;  // poses around the last step, for drawing
  bool pendingMove = false;
  bool movedThisStep = false;  // kinematic: a move target was handed to Bullet for this step
  Pose moveTarget;             // object pose asked for by MovePosition/MoveRotation
};

/// A joint placed in a world.
struct JointState {
  Joint* component = nullptr;
  std::uint64_t serial = 0;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  BodyState* own = nullptr;
  BodyState* other = nullptr;
  Joint::Setup setup;
  Handle<RigidBody> connectedBody;
  glm::vec3 anchor{0.0f}, connectedAnchor{0.0f};
  bool autoConfigure = true, enableCollision = false;
  bool dirty = true;
};

/// Static triangle meshes of one layer and material, joined into one Bullet triangle shape so
/// that internal-edge correction works across the seams between them.
struct StaticBatch {
  int layer = 0;
  float friction = 0, bounce = 0;
  ObjectTag tag;
  std::vector<ColliderState*> members;  // in serial order
  struct Range {
    int first = 0;
    int count = 0;
    ColliderState* member = nullptr;
  };
  std::vector<Range> ranges;  // triangles of each member, in order
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  std::unique_ptr<btTriangleInfoMap> edges;
  std::unique_ptr<btCollisionObject> object;
  bool dirty = true;
  /// The member owning a triangle of the joined shape, and the triangle's index in its mesh.
  ColliderState* Owner(int triangle, int* localTriangle) const;
};

/// Bullet's discrete world with the layer's own additions inside the step: the angular velocity
/// limit, and continuous collision. Bullet's own CCD sweeps a sphere from the centre of mass and
/// adds a contact where it meets something; games move the centre of mass freely (cars put it
/// low, even below the road), and such a sphere meets the inner edges of the road from below and
/// throws the car. The layer sweeps from the middle of the shape instead, and only stops the
/// motion where the sphere would pass through something, leaving the push to the next step's
/// contacts.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* configuration,
                WorldImpl& owner)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner(owner) {}

 protected:
  void integrateTransforms(btScalar timeStep) override;

 private:
  WorldImpl& owner;
};

/// Decides which pairs of Bullet objects meet: the layer matrix, triggers, and body kinds.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
  static bool Allows(const ObjectTag& a, const ObjectTag& b);
};

/// One touching pair of colliders in a step.
struct TouchingPair {
  std::uint64_t serialA = 0, serialB = 0;  // serialA < serialB
  Handle<Collider> a, b;
  bool trigger = false;
  bool operator<(const TouchingPair& other) const {
    return serialA != other.serialA ? serialA < other.serialA : serialB < other.serialB;
  }
};

/// A contact point gathered after a step, before the events are made.
struct ContactSample {
  ColliderState* a = nullptr;  // lower serial
  ColliderState* b = nullptr;
  btVector3 normal;  // pointing from b toward a
  btVector3 point;
  float separation = 0;
  float impulse = 0;
  bool trigger = false;
};

/// One event to deliver, in delivery order.
struct ContactEvent {
  enum class Kind { Enter, Stay, Exit };
  Kind kind = Kind::Enter;
  TouchingPair pair;
  Handle<RigidBody> bodyA, bodyB;
  glm::vec3 velocityA{0.0f}, velocityB{0.0f};
  std::size_t firstSample = 0, sampleCount = 0;
};

/// Face-clipped contacts of boxes and convex hulls with the triangles of static meshes, made
/// without the polyhedron search Bullet runs for every triangle (triangle_contacts.cpp). Lives
/// as long as the dispatcher it is registered with.
struct TriangleClipping {
  TriangleClipping(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration);
  ~TriangleClipping();
  std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> creators;
};

/// Bullet's pools of contact manifolds and pair algorithms, sized for a road with its loose
/// parts rather than Bullet's default of 4,096 each, which every world cleared at its making
/// (a few MB); a busier world takes the rest from the heap, one at a time.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

/// The Bullet side of one PhysicsWorld.
struct WorldImpl {
  explicit WorldImpl(PhysicsWorld& owner);
  ~WorldImpl();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration configuration{PoolSizes()};
  btCollisionDispatcher dispatcher{&configuration};
  TriangleClipping triangleClipping{dispatcher, configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration, *this};
  btEmptyShape emptyShape;
  std::unique_ptr<btRigidBody> fixedBody;  // the world's end of joints without a connected body

  std::vector<std::unique_ptr<BodyState>> bodies;  // serial order
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<JointState>> joints;
  std::vector<std::unique_ptr<StaticBatch>> batches;
  std::vector<BodyState*> writeOrder;             // parents before children
  std::vector<const GameObject*> sceneryObjects;  // objects of colliders without a body

  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  bool structureDirty = false;
  bool refilter = false;
  bool stepping = false;
  bool delivering = false;
  long steps = 0;

  // Contacts: the pairs touching after the last step, and scratch space for the next.
  std::vector<TouchingPair> touching;
  std::vector<ContactSample> samples;
  std::vector<TouchingPair> current;
  std::vector<ContactEvent> events;
  std::vector<Handle<Component>> receivers;
  std::vector<ContactPoint> contactScratch;
  std::shared_ptr<bool> aliveToken = std::make_shared<bool>(true);  // false once destroyed

  // Membership (world_build.cpp).
  void Add(PhysicsComponent& component);
  void Remove(PhysicsComponent& component);
  /// The component's place in the hierarchy changed: read it again at the next refresh.
  void Touch(PhysicsComponent& component);
  /// How much of the world a refresh looks at.
  enum class Scope {
    Structure,  // components that joined, left or were re-parented (ray casts)
    Bodies,     // and moved transforms and changed fields of bodies and their colliders (steps)
    Everything  // and of scenery too (SyncTransforms)
  };
  /// Brings Bullet up to date with the components.
  void Refresh(Scope scope);
  void PollChanges(bool scenery);
  void PollCollider(ColliderState& collider, bool& destroyed);
  void LeaveIfDestroyed();
  void Rebuild();
  void BuildBody(BodyState& body);
  void DestroyBody(BodyState& body);
  void BuildStatic(ColliderState& collider);
  void DropStatic(ColliderState& collider);
  void BuildBatch(StaticBatch& batch);
  void BuildJoint(JointState& joint);
  void DestroyJoint(JointState& joint);
  void ApplySettings(BodyState& body);
  /// Applies the body's changed settings; false when they need a new Bullet body (marked).
  bool ApplyPendingSettings(BodyState& body);
  void Teleport(BodyState& body);
  void PlaceTriggers(const BodyState& body, const btTransform& bodyWorld);
  void ReAddEverything();
  BodyState* FindBody(const Collider& collider) const;
  bool SameAsBuilt(const ColliderState& collider) const;
  /// The body's world transform as its object stands now.
  btTransform BodyWorldFromObject(const BodyState& body) const;

  // Stepping (physics_world.cpp).
  void Step(float dt);
  void PrepareStep(float dt);
  void WriteBack();

  // Contacts (world_events.cpp).
  void CollectContacts();
  void DeliverEvents();
  void ForgetPairsOf(const ColliderState& collider);
  ColliderState* ContactCollider(const ObjectTag& tag, int index) const;
  glm::vec3 EventVelocity(const ColliderState* collider) const;
};

/// Reaches the private parts of the layer's classes.
struct Access {
  static std::uint64_t& Serial(PhysicsComponent& c) { return c.serial; }
  static PhysicsWorld*& Placed(PhysicsComponent& c) { return c.placedWorld; }
  static PhysicsWorld* Placed(const PhysicsComponent& c) { return c.placedWorld; }
  static GameObject*& WatchedRoot(PhysicsComponent& c) { return c.watchedRoot; }
  static bool& Registered(PhysicsComponent& c) { return c.registered; }
  static PhysicsComponent::Kind KindOf(const PhysicsComponent& c) { return c.PhysicsKind(); }
  static BodyState*& State(RigidBody& b) { return b.state; }
  static BodyState* State(const RigidBody& b) { return b.state; }
  static ColliderState*& State(Collider& c) { return c.state; }
  static ColliderState* State(const Collider& c) { return c.state; }
  static JointState*& State(Joint& j) { return j.state; }
  static WorldImpl& Impl(PhysicsWorld& w) { return *w.impl; }
  static glm::vec3& RestingVelocity(RigidBody& b) { return b.restingVelocity; }
  static glm::vec3& RestingAngularVelocity(RigidBody& b) { return b.restingAngularVelocity; }
  static glm::vec3& CenterOfMassField(RigidBody& b) { return b.centerOfMass; }
  static bool& AutomaticCenterOfMassField(RigidBody& b) { return b.automaticCenterOfMass; }
  static BodySettings SettingsOf(const RigidBody& b);
};

/// Checks the scenes of the root objects that hold physics components, and moves components
/// whose object changed scene into that scene's world (MoveToScene sends no notice).
void CheckSceneMoves();
/// Puts a component into the world its object belongs to now, or into none while its object is
/// being destroyed.
void Replace(PhysicsComponent& component);
/// Whether the two layers collide, from the global matrix.
bool LayersCollide(int a, int b);
/// Work done inside every world's step, after the layer has brought Bullet up to date and
/// before Bullet moves anything: forces and impulses it applies act in this very step (the
/// wheel colliders). Hooks run in the order they were first added; adding one again does
/// nothing.
using StepHook = void (*)(PhysicsWorld& world, float dt);
void AddStepHook(StepHook hook);
void RunStepHooks(PhysicsWorld& world, float dt);
/// Every world alive, in creation order.
std::vector<PhysicsWorld*>& Worlds();
/// The body state behind a rigid body, with its pending settings applied; null when the body is
/// in no world.
BodyState* LiveBody(const RigidBody& body);
/// Gives a box or hull shape its faces and edges, which the contact clipping needs, as Bullet's
/// own `initializePolyhedralFeatures` computes them: the same features to the bit, but worked
/// out once per thread for each set of corners and copied after that.
void GivePolyhedralFeatures(btPolyhedralConvexShape& shape);

}  // namespace voltrix::physics_detail
