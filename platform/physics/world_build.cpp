// Building the Bullet side of a world from its components: shapes, mass properties, bodies,
// static scenery, joined static meshes and joints; and noticing what changed.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {

namespace {

// Sleep below these speeds (Bullet's defaults of 0.8 m/s and 1 rad/s would put a slowly sliding
// box to sleep mid-slide).
constexpr btScalar kSleepLinear = 0.05f;
constexpr btScalar kSleepAngular = 0.05f;
// Thinnest half extent of a box; flat boxes are common as floors.
constexpr float kMinHalfExtent = 0.005f;
// Collision margin of convex hulls; the hull is shrunk by it so its outer size stays the mesh's.
constexpr btScalar kHullMargin = 0.02f;
// Largest margin of boxes (Bullet's default); thin boxes get less.
constexpr btScalar kBoxMargin = 0.04f;

// ---------------------------------------------------------------------------------------------
// Frames.

struct FrameScale {
  // The pose holds no scale: its offsets are already in world-sized units, and the scale is kept
  // beside it so that shapes can be sized separately from being placed.
  Pose pose;
  glm::vec3 scale{1.0f};
};

// The frame of `t` in the unscaled frame of `reference` (an ancestor of t, or t itself), or in
// the world when `reference` is null. Composed from local poses, so it does not change when only
// the reference moves.
FrameScale ObjectFrame(const Transform& t, const Transform* reference) {
  FrameScale out;
  // The scale is the object's full world scale even when the pose is relative to a reference,
  // because shapes are sized for the world and a body's frame is unscaled.
  out.scale = glm::abs(t.LossyScale());
  if (!reference) {
    out.pose = {t.Position(), t.Rotation()};
    return out;
  }
  glm::vec3 position(0.0f);
  glm::quat rotation(1, 0, 0, 0);
  // Climbs from `t` to the reference, taking the point through one parent after another. A child
  // at (0, 1, 0) under a parent at (1, 0, 0) with scale 3 gives (0, 1, 0), then (1, 3, 0). When
  // `t` is the reference the loop does not run and the frame is the identity.
  for (const Transform* x = &t; x && x != reference; x = x->Parent()) {
    position = x->LocalPosition() + x->LocalRotation() * (x->LocalScale() * position);
    rotation = x->LocalRotation() * rotation;
  }
  // The climb ends in the reference's local units, so its own scale is still owed: with a
  // reference scaled by 2, the local offset (1, 3, 0) becomes (2, 6, 0). Rounding from the
  // repeated products is taken out of the rotation here.
  out.pose = {reference->LossyScale() * position, glm::normalize(rotation)};
  return out;
}

// Frames recomposed after an unrelated move differ in the last bits; only real moves count.
bool Close(const glm::vec3& x, const glm::vec3& y) {
  const glm::vec3 d = glm::abs(x - y);
  // The tolerance grows with the distance from the origin, as float rounding does: near 0 it is
  // about 0.00001 units, at a coordinate of 100 about 0.001.
  const float size = std::max({std::abs(x.x), std::abs(x.y), std::abs(x.z)});
  return std::max({d.x, d.y, d.z}) <= 1e-5f * (1.0f + size);
}

// The absolute value of the dot product is needed because q and -q are the same rotation. The dot
// is the cosine of half the angle between them, so the limit of 1 - 1e-6 lets through a difference
// of about 0.16 degrees.
bool Close(const Pose& a, const Pose& b) {
  return Close(a.position, b.position) &&
         std::abs(glm::dot(a.rotation, b.rotation)) >= 1.0f - 1e-6f;
}

// ---------------------------------------------------------------------------------------------
// Shapes and their mass properties.

// A collider's shape, sized by its scale, placed in a reference frame, with its mass properties
// per unit of density.
struct Geometry {
  Collider::Shape::Kind kind = Collider::Shape::Kind::Box;
  btTransform frame = btTransform::getIdentity();  // the shape's frame in the reference frame
  btVector3 halfExtents{0.5f, 0.5f, 0.5f};
  // `halfHeight` is half of a capsule's straight part, without the round ends.
  btScalar radius = 0, halfHeight = 0;
  int axis = 1;
  std::vector<btVector3> points;  // hull vertices in the shape frame
  // Stands in for mass when several parts are combined: Combine weighs the parts by their share of
  // the total volume, so they are taken to have one density.
  double volume = 0;
  btVector3 centroid{0, 0, 0};                       // in the shape frame
  btMatrix3x3 inertia = btMatrix3x3::getIdentity();  // per kg, about the centroid, shape axes
  // Stays false for a mesh that yields no hull. Callers must check it before MakeShape, which
  // reads the first hull point without looking.
  bool valid = false;
};

btMatrix3x3 Diagonal(double x, double y, double z) {
  return btMatrix3x3(btScalar(x), 0, 0, 0, btScalar(y), 0, 0, 0, btScalar(z));
}

// Solid box about its centre. With half extents of 0.5 the volume is 8 · 0.125 = 1 and each moment
// is (0.25 + 0.25) / 3 = 1/6 per kilogram.
void BoxMass(Geometry& g, const btVector3& half) {
  const double x = half.x(), y = half.y(), z = half.z();
  g.volume = 8 * x * y * z;
  g.inertia = Diagonal((y * y + z * z) / 3, (x * x + z * z) / 3, (x * x + y * y) / 3);
}

// Volume, centroid and inertia of a convex hull, from tetrahedra fanned out of an inner point.
void HullMass(Geometry& g, const btConvexHullComputer& hull) {
  const int vertexCount = hull.vertices.size();
  // The average of the vertices lies within a convex hull, so the tetrahedra from it to the faces
  // fill the hull without overlap and their volumes share one sign.
  btVector3 inner(0, 0, 0);
  for (int i = 0; i < vertexCount; ++i) inner += hull.vertices[i];
  inner /= btScalar(std::max(vertexCount, 1));
  double volume = 0;
  double first[3] = {0, 0, 0};
  double second[3][3] = {};
  auto addTetrahedron = [&](const btVector3& a, const btVector3& b, const btVector3& c) {
    const btVector3 v[4] = {inner, a, b, c};
    const double six = double((a - inner).dot((b - inner).cross(c - inner)));
    const double vol = six / 6;
    double sum[3] = {0, 0, 0};
    for (const btVector3& p : v)
      for (int i = 0; i < 3; ++i) sum[i] += p[i];
    volume += vol;
    for (int i = 0; i < 3; ++i) first[i] += vol * sum[i] / 4;
    // The second moment of a tetrahedron: V/20 (sum of v vᵀ over its corners + s sᵀ).
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double corners = 0;
        for (const btVector3& p : v) corners += double(p[i]) * p[j];
        second[i][j] += vol / 20 * (corners + sum[i] * sum[j]);
      }
  };
  // Walks each face by its edges and fans it into triangles from its first vertex: a face a, b, c,
  // d gives (a, b, c) and (a, c, d).
  for (int f = 0; f < hull.faces.size(); ++f) {
    const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
    const int a = start->getSourceVertex();
    const btConvexHullComputer::Edge* edge = start->getNextEdgeOfFace();
    int b = edge->getSourceVertex();
    for (edge = edge->getNextEdgeOfFace(); edge != start; edge = edge->getNextEdgeOfFace()) {
      const int c = edge->getSourceVertex();
      addTetrahedron(hull.vertices[a], hull.vertices[b], hull.vertices[c]);
      b = c;
    }
  }
  if (volume < 0) {
    // Faces wound the other way: every term changes sign together.
    volume = -volume;
    for (int i = 0; i < 3; ++i) first[i] = -first[i];
    for (auto& row : second)
      for (double& x : row) x = -x;
  }
  if (volume < 1e-9) return;  // flat: the caller falls back to the bounding box
  const double c[3] = {first[0] / volume, first[1] / volume, first[2] / volume};
  double centred[3][3];
  // Moves the second moment from the origin of the shape frame to the centroid. Skipping this
  // would count the hull's distance from its origin as resistance to turning, a second time once
  // Combine adds its own shift.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) centred[i][j] = second[i][j] - volume * c[i] * c[j];
  // A moment of inertia about an axis sums the spread along the other two, which is the trace
  // minus the axis's own term. For a unit cube the spread is 1/12 per axis, so the result is 3/12
  // - 1/12 = 1/6, the same as BoxMass gives.
  const double trace = centred[0][0] + centred[1][1] + centred[2][2];
  btMatrix3x3 inertia;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      inertia[i][j] = btScalar(((i == j ? trace : 0) - centred[i][j]) / volume);
  g.volume = volume;
  g.centroid = btVector3(btScalar(c[0]), btScalar(c[1]), btScalar(c[2]));
  g.inertia = inertia;
}

// The geometry of a collider's shape in a frame (the collider object's frame and scale).
Geometry MakeGeometry(const Collider::Shape& shape, const FrameScale& frame) {
  using Kind = Collider::Shape::Kind;
  Geometry g;
  g.kind = shape.kind;
  const glm::vec3 s = frame.scale;
  // The centre offset is scaled in the collider's own axes before it is turned. PollCollider
  // repeats this sum when it moves an object without rebuilding it, so the two must stay the same.
  const glm::vec3 offset = frame.pose.rotation * (s * shape.center);
  g.frame = btTransform(ToBt(frame.pose.rotation), ToBt(frame.pose.position + offset));
  switch (shape.kind) {
    case Kind::Box: {
      // A box with no thickness, such as a flat floor of size (10, 0, 10), gets a half extent of
      // 0.005 on that axis, which keeps its volume and its moments above zero.
      const glm::vec3 half = glm::max(glm::abs(s * shape.size) * 0.5f, glm::vec3(kMinHalfExtent));
      g.halfExtents = ToBt(half);
      BoxMass(g, g.halfExtents);
      break;
    }
    case Kind::Sphere: {
      // A sphere cannot be stretched, so the largest scale wins: radius 0.5 under scale (1, 3, 2)
      // becomes 1.5.
      g.radius = std::max(std::abs(shape.radius) * std::max({s.x, s.y, s.z}), kMinHalfExtent);
      const double r = g.radius;
      g.volume = 4.0 / 3.0 * SIMD_PI * r * r * r;
      g.inertia = Diagonal(0.4 * r * r, 0.4 * r * r, 0.4 * r * r);
      break;
    }
    case Kind::Capsule: {
      g.axis = std::clamp(shape.direction, 0, 2);
      const float along = s[g.axis];
      const float across = std::max(s[(g.axis + 1) % 3], s[(g.axis + 2) % 3]);
      g.radius = std::max(std::abs(shape.radius) * across, kMinHalfExtent);
      // `height` spans the whole capsule, round ends included. Height 2 and radius 0.5 leave a
      // half height of 1 - 0.5 = 0.5; height 0.8 would give -0.1, which is held at 0 and makes a
      // sphere.
      g.halfHeight = std::max(std::abs(shape.height) * along * 0.5f - g.radius, 0.0f);
      const double r = g.radius, a = g.halfHeight;
      const double cylinder = SIMD_PI * r * r * 2 * a, spheres = 4.0 / 3.0 * SIMD_PI * r * r * r;
      g.volume = cylinder + spheres;
      // The shares of the mass in the cylinder and in the two ends. For radius 0.5 and half height
      // 0.5 the volumes are 0.785 and 0.524, so the shares are 0.6 and 0.4, and the moment about
      // the long axis is 0.6 · 0.125 + 0.4 · 0.1 = 0.115.
      const double fc = cylinder / g.volume, fs = spheres / g.volume;
      const double axial = fc * r * r / 2 + fs * 0.4 * r * r;
      // Distance from the capsule's middle to the centroid of one end: a half sphere's centroid
      // lies 3/8 of its radius from its flat face. The 83/320 · r² below is the half sphere's
      // moment about that centroid, and `ends` squared shifts it to the middle.
      const double ends = a + 3 * r / 8;
      const double transverse =
          fc * (r * r / 4 + (2 * a) * (2 * a) / 12) + fs * (83.0 / 320.0 * r * r + ends * ends);
      double diagonal[3] = {transverse, transverse, transverse};
      diagonal[g.axis] = axial;
      g.inertia = Diagonal(diagonal[0], diagonal[1], diagonal[2]);
      break;
    }
    case Kind::Mesh: {
      // Returns with `valid` still false; the calls below take the address of the first point and
      // need at least one.
      if (!shape.mesh || shape.mesh->positions.empty()) return g;
      std::vector<btVector3> points;
      points.reserve(shape.mesh->positions.size());
      for (const glm::vec3& p : shape.mesh->positions) points.push_back(ToBt(s * p));
      btConvexHullComputer hull;
      // The hull here has the mesh's full size, with no shrinking, because the mass must come from
      // the true outline. MakeShape shrinks the same points later for collision alone.
      hull.compute(&points[0].x(), sizeof(btVector3), int(points.size()), 0, 0);
      if (hull.vertices.size() == 0) return g;
      HullMass(g, hull);
      for (int i = 0; i < hull.vertices.size(); ++i) g.points.push_back(hull.vertices[i]);
      // HullMass returns early for a flat hull and leaves the volume at its initial 0, which is
      // the signal tested here.
      if (g.volume <= 0) {
        // A flat hull: mass as its bounding box, given a little thickness.
        btVector3 lo = g.points[0], hi = g.points[0];
        for (const btVector3& p : g.points) {
          lo.setMin(p);
          hi.setMax(p);
        }
        btVector3 half = (hi - lo) * btScalar(0.5);
        half.setMax(btVector3(kMinHalfExtent, kMinHalfExtent, kMinHalfExtent));
        g.centroid = (lo + hi) * btScalar(0.5);
        BoxMass(g, half);
      }
      break;
    }
  }
  // Set last, so an early return above leaves the geometry marked as unusable.
  g.valid = true;
  return g;
}

// A Bullet shape for the geometry; convex hulls are placed by `bake` (shape frame to target).
std::unique_ptr<btCollisionShape> MakeShape(const Geometry& g, const btTransform& bake) {
  using Kind = Collider::Shape::Kind;
  switch (g.kind) {
    case Kind::Box: {
      auto box = std::make_unique<btBoxShape>(g.halfExtents);
      // The margin is held to half of the thinnest half extent, so a thin box is not made up of
      // margin alone: a half extent of 0.005 gets 0.0025, one of 0.5 gets the full 0.04.
      const btScalar thinnest = g.halfExtents[g.halfExtents.minAxis()];
      box->setMargin(std::min(kBoxMargin, thinnest * btScalar(0.5)));
      GivePolyhedralFeatures(*box);
      return box;
    }
    case Kind::Sphere:
      return std::make_unique<btSphereShape>(g.radius);
    case Kind::Capsule:
      // Bullet's capsule height runs between the centres of the two end spheres, which is twice
      // `halfHeight` and not the collider's full height.
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(g.radius, 2 * g.halfHeight);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(g.radius, 2 * g.halfHeight);
      return std::make_unique<btCapsuleShape>(g.radius, 2 * g.halfHeight);
    case Kind::Mesh: {
      std::vector<btVector3> placed;
      placed.reserve(g.points.size());
      for (const btVector3& p : g.points) placed.push_back(bake * p);
      // Shrink by the margin so the rounded hull Bullet collides with is the mesh's size.
      btConvexHullComputer shrunk;
      // The last argument limits the shrinking to a quarter of the hull's inner radius, so a small
      // hull is not eaten up by the margin. The result is the amount really taken off, and that is
      // the amount the margin must give back; it is not above zero when nothing could be shrunk.
      const btScalar shrink = shrunk.compute(&placed[0].x(), sizeof(btVector3), int(placed.size()),
                                             kHullMargin, btScalar(0.25));
      auto hull = std::make_unique<btConvexHullShape>();
      if (shrink > 0 && shrunk.vertices.size() >= 4) {
        for (int i = 0; i < shrunk.vertices.size(); ++i) hull->addPoint(shrunk.vertices[i], false);
        hull->setMargin(shrink);
      } else {
        // Hulls that are flat or could not be shrunk keep their points as they are, with a margin
        // small enough that the added size hardly shows.
        for (const btVector3& p : placed) hull->addPoint(p, false);
        hull->setMargin(btScalar(0.001));
      }
      hull->recalcLocalAabb();
      GivePolyhedralFeatures(*hull);
      return hull;
    }
  }
  return nullptr;
}

// Mass properties of a body from its solid parts (geometry in the body object's frame).
struct MassProperties {
  btTransform frame = btTransform::getIdentity();  // centre of mass and principal axes
  btVector3 inertiaPerKg{1, 1, 1};
  glm::vec3 automaticCenter{0.0f};
};

// Merges the parts into one centre of mass and one set of principal axes, as a Bullet body stores
// its inertia as a diagonal about its own origin. The volumes are simply added, so where parts
// overlap the shared space counts twice.
MassProperties Combine(const std::vector<Geometry>& parts, bool automatic,
                       const glm::vec3& chosenCenter) {
  MassProperties out;
  if (parts.empty()) {
    out.frame.setOrigin(ToBt(automatic ? glm::vec3(0.0f) : chosenCenter));
    out.inertiaPerKg = btVector3(1, 1, 1) / btScalar(6);  // a unit cube's
    return out;
  }
  double totalVolume = 0;
  // Volumes become shares that add up to 1: parts of 1 and 3 units weigh 0.25 and 0.75, and with
  // centroids at x = 0 and x = 4 the centre falls at x = 3. Without any volume the parts share
  // equally instead of dividing by zero.
  for (const Geometry& g : parts) totalVolume += g.volume;
  std::vector<double> share(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i)
    share[i] = totalVolume > 0 ? parts[i].volume / totalVolume : 1.0 / double(parts.size());
  btVector3 weighted(0, 0, 0);
  std::vector<btVector3> centroids;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    centroids.push_back(parts[i].frame * parts[i].centroid);
    weighted += centroids[i] * btScalar(share[i]);
  }
  // One part: its own centroid exactly, so a lone shape sits on the centre of mass.
  const btVector3 autoCenter = parts.size() == 1 ? centroids[0] : weighted;
  // Kept even when a chosen centre is in use, so the computed one can still be reported.
  out.automaticCenter = ToGlm(autoCenter);
  const btVector3 center = automatic ? autoCenter : ToBt(chosenCenter);
  // Inertia about the centre, in the axes of the first part (diagonal already for one part).
  const btMatrix3x3 reference = parts[0].frame.getBasis();
  const btQuaternion referenceRotation = parts[0].frame.getRotation();
  btMatrix3x3 total(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    btMatrix3x3 local = parts[i].inertia;
    if (i > 0) {
      // Turns a part's inertia from its own axes into those of the first part, since tensors can
      // be added only in common axes.
      const btMatrix3x3 turn(referenceRotation.inverse() * parts[i].frame.getRotation());
      local = turn * local * turn.transpose();
    }
    // The parallel axis theorem per kilogram: `d` is the part's offset from the chosen centre in
    // the first part's axes, and the shift adds |d|² on the diagonal less the products of its
    // components. An offset of 2 along x adds 4 about y and z and nothing about x.
    const btVector3 d = reference.transpose() * (centroids[i] - center);
    const btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                            -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),
                            -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
    for (int r = 0; r < 3; ++r) total[r] += (local[r] + shift[r]) * btScalar(share[i]);
  }
  btMatrix3x3 rotation;
  // Leaves the principal moments on the diagonal of `total` and the turn to their axes in
  // `rotation`. A single part with diagonal inertia at its own centroid needs no turn, which lets
  // BuildBody use its shape directly.
  total.diagonalize(rotation, btScalar(1e-5), 32);
  // A moment of 0 would be read by Bullet as an axis that cannot be turned at all, so the moments
  // are kept slightly above it.
  const btScalar floor = btScalar(1e-6);
  out.inertiaPerKg = btVector3(std::max(total[0][0], floor), std::max(total[1][1], floor),
                               std::max(total[2][2], floor));
  out.frame = btTransform(reference * rotation, center);
  return out;
}

// Decides whether a lone shape can serve as the body's shape without a compound to place it. The
// limits are an offset under 0.00001 units and a turn under about 0.16 degrees.
bool NearIdentity(const btTransform& t) {
  return t.getOrigin().length2() < btScalar(1e-10) &&
         std::abs(t.getRotation().getW()) > btScalar(1.0 - 1e-6);
}

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

// Layers are bit positions, so they must lie in 0 to 31: layer 3 gives 8. The result serves both
// as Bullet's collision group and as the query mask.
std::uint32_t LayerBit(int layer) { return 1u << layer; }

// Keeps a list ordered by serial, whatever order the components join in. The order decides which
// solid gives a body its material and how parts and batch members line up, so it must not depend
// on timing. The states are held by pointer, so shifting the list leaves their addresses valid.
template <class State>
void InsertBySerial(std::vector<std::unique_ptr<State>>& list, std::unique_ptr<State> state) {
  auto at =
      std::upper_bound(list.begin(), list.end(), state->serial,
                       [](std::uint64_t serial, const auto& s) { return serial < s->serial; });
  list.insert(at, std::move(state));
}

// The state must be in the list: a failed search would erase at the end, which is undefined. The
// erase also frees the state, so pointers to it have to be cleared beforehand.
template <class State>
void EraseState(std::vector<std::unique_ptr<State>>& list, const State* state) {
  list.erase(std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == state; }));
}

}  // namespace

// The snapshot that ApplyPendingSettings compares with the last applied one. A setting left out
// here would go on unnoticed when it is changed during play.
BodySettings Access::SettingsOf(const RigidBody& b) {
  BodySettings s;
  s.mass = b.mass;
  s.drag = b.drag;
  s.angularDrag = b.angularDrag;
  s.useGravity = b.useGravity;
  s.isKinematic = b.isKinematic;
  s.collisionDetectionMode = b.collisionDetectionMode;
  s.solverIterations = b.solverIterations;
  s.maxAngularVelocity = b.maxAngularVelocity;
  s.centerOfMass = b.centerOfMass;
  s.automaticCenterOfMass = b.automaticCenterOfMass;
  return s;
}

// Finds the collider behind a triangle of the joined mesh. The search gives the first range that
// starts after the triangle, so the one before it is the candidate: with ranges starting at 0 and
// 12, triangle 15 belongs to the second, as its local triangle 3. The member is null when that
// collider has left and the batch is not yet rebuilt.
ColliderState* StaticBatch::Owner(int triangle, int* localTriangle) const {
  if (triangle < 0) return nullptr;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), triangle,
                             [](int t, const Range& r) { return t < r.first; });
  if (it == ranges.begin()) return nullptr;
  --it;
  if (triangle >= it->first + it->count) return nullptr;
  if (localTriangle) *localTriangle = triangle - it->first;
  return it->member;
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving.

void WorldImpl::Add(PhysicsComponent& component) {
  // Joining makes the bookkeeping state and links it to the component; nothing enters Bullet yet.
  // The flag set at the end has Rebuild do that, so many components can join at the cost of one
  // rebuild.
  switch (Access::KindOf(component)) {
    case PhysicsComponent::Kind::Body: {
      auto& rb = static_cast<RigidBody&>(component);
      auto state = std::make_unique<BodyState>();
      state->component = &rb;
      state->object = &rb.gameObject();
      state->transform = &rb.transform();
      state->serial = Access::Serial(rb);
      Access::State(rb) = state.get();
      InsertBySerial(bodies, std::move(state));
      break;
    }
    case PhysicsComponent::Kind::Collider: {
      auto& collider = static_cast<Collider&>(component);
      auto state = std::make_unique<ColliderState>();
      state->component = &collider;
      state->object = &collider.gameObject();
      state->transform = &collider.transform();
      state->serial = Access::Serial(collider);
      Access::State(collider) = state.get();
      InsertBySerial(colliders, std::move(state));
      break;
    }
    case PhysicsComponent::Kind::Joint: {
      auto& joint = static_cast<Joint&>(component);
      auto state = std::make_unique<JointState>();
      state->component = &joint;
      state->serial = Access::Serial(joint);
      Access::State(joint) = state.get();
      InsertBySerial(joints, std::move(state));
      break;
    }
  }
  structureDirty = true;
}

void WorldImpl::Remove(PhysicsComponent& component) {
  switch (Access::KindOf(component)) {
    case PhysicsComponent::Kind::Body: {
      auto& rb = static_cast<RigidBody&>(component);
      BodyState* b = Access::State(rb);
      if (b->body) {
        // The velocity goes along when the body moves to another world.
        Access::RestingVelocity(rb) = ToGlm(b->body->getLinearVelocity());
        Access::RestingAngularVelocity(rb) = ToGlm(b->body->getAngularVelocity());
      }
      // Comes before the state is erased, because joints and triggers still refer to this body and
      // are detached through it.
      DestroyBody(*b);
      for (auto& c : colliders) {
        if (c->attached != b) continue;
        // The collider is looked at afresh in the next Rebuild: it either finds another body
        // further up or becomes static.
        c->attached = nullptr;
        c->dirty = true;
      }
      writeOrder.erase(std::remove(writeOrder.begin(), writeOrder.end(), b), writeOrder.end());
      Access::State(rb) = nullptr;
      EraseState(bodies, b);
      break;
    }
    case PhysicsComponent::Kind::Collider: {
      auto& collider = static_cast<Collider&>(component);
      ColliderState* c = Access::State(collider);
      if (BodyState* b = c->attached) {
        // The body keeps its Bullet shape until its rebuild; the collider no longer answers for it.
        std::replace(b->solids.begin(), b->solids.end(), c, static_cast<ColliderState*>(nullptr));
        // Triggers and members are removed outright, while a solid above leaves a null in its
        // place: the position in `solids` matches the shape's position in the compound, and
        // closing the gap would hand later shapes to the wrong collider.
        std::erase(b->triggers, c);
        std::erase(b->members, c);
        b->shapeDirty = true;
      }
      DropStatic(*c);
      // Has to happen while the state still exists, as it is freed a few lines below.
      ForgetPairsOf(*c);
      Access::State(collider) = nullptr;
      EraseState(colliders, c);
      break;
    }
    case PhysicsComponent::Kind::Joint: {
      auto& joint = static_cast<Joint&>(component);
      JointState* j = Access::State(joint);
      DestroyJoint(*j);
      Access::State(joint) = nullptr;
      EraseState(joints, j);
      break;
    }
  }
  structureDirty = true;
}

void WorldImpl::Touch(PhysicsComponent& component) {
  switch (Access::KindOf(component)) {
    case PhysicsComponent::Kind::Body:
      break;  // its own colliders say whether it changed; the order of writing is redone anyway
    case PhysicsComponent::Kind::Collider:
      if (ColliderState* c = Access::State(static_cast<Collider&>(component))) c->dirty = true;
      break;
    case PhysicsComponent::Kind::Joint:
      if (JointState* j = Access::State(static_cast<Joint&>(component))) j->dirty = true;
      break;
  }
  structureDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Noticing changes.

void WorldImpl::Refresh(Scope scope) {
  // The structure is brought up to date before polling, so PollChanges compares against states
  // that have been built. What polling finds is rebuilt in the same call, so the caller does not
  // wait a step for it. Scope::Structure stops before polling, and static colliders are polled for
  // Scope::Everything alone.
  CheckSceneMoves();
  if (structureDirty) Rebuild();
  if (scope == Scope::Structure) return;
  PollChanges(scope == Scope::Everything);
  if (structureDirty) Rebuild();
}

// Returns false when the change needs a new Bullet body, in which case the caller should leave the
// rest of this body to the rebuild. Changes such as mass or gravity are applied to the living
// body, so `b.body` must exist.
bool WorldImpl::ApplyPendingSettings(BodyState& b) {
  const BodySettings now = Access::SettingsOf(*b.component);
  if (now == b.applied) return true;
  // Kinematic or not, and the centre of mass, decide the Bullet body itself.
  if (now.isKinematic != b.applied.isKinematic || now.centerOfMass != b.applied.centerOfMass ||
      now.automaticCenterOfMass != b.applied.automaticCenterOfMass) {
    b.shapeDirty = structureDirty = true;
    return false;
  }
  ApplySettings(b);
  return true;
}

void WorldImpl::LeaveIfDestroyed() {
  // The components are gathered first, since Remove erases states from the very lists walked here.
  std::vector<PhysicsComponent*> leaving;
  for (auto& b : bodies)
    if (b->object->IsBeingDestroyed()) leaving.push_back(b->component);
  for (auto& c : colliders)
    if (c->object->IsBeingDestroyed()) leaving.push_back(c->component);
  for (auto& j : joints)
    if (j->component->gameObject().IsBeingDestroyed()) leaving.push_back(j->component);
  for (PhysicsComponent* component : leaving) Replace(*component);
}

// Compares a collider with what was built from it, cheapest test first. It changes flags and moves
// lone objects but does not build or remove, so the caller may go on iterating. An object being
// destroyed is just reported, for LeaveIfDestroyed to handle after the loops.
void WorldImpl::PollCollider(ColliderState& c, bool& destroyed) {
  if (c.object->IsBeingDestroyed()) {
    destroyed = true;
    return;
  }
  if (c.dirty) return;
  const Collider& collider = *c.component;
  if (c.object->Layer() != c.layer || collider.isTrigger != c.isTrigger ||
      collider.friction != c.friction || collider.bounce != c.bounce ||
      !collider.Matches(c.shape)) {
    c.dirty = structureDirty = true;
    return;
  }
  const std::uint64_t stamp = c.transform->WorldChangeStamp();
  if (stamp == c.seenStamp) return;
  // Remembered before the frames are compared, so a stamp that changed without a real move costs
  // one comparison and not one per poll.
  c.seenStamp = stamp;
  // For a part of a body the frame is relative to that body: driving the body about changes the
  // stamp but not this frame, and so causes no rebuild.
  const Transform* reference = c.attached ? c.attached->transform : nullptr;
  const FrameScale frame = ObjectFrame(*c.transform, reference);
  const bool sameScale = Close(frame.scale, c.scale);
  if (sameScale && Close(frame.pose, c.frame)) return;
  if (c.solo && sameScale) {
    // A static collider or a riding trigger moved: move its object, nothing else changes.
    c.frame = frame.pose;
    const glm::vec3 offset = frame.pose.rotation * (frame.scale * c.shape.center);
    const btTransform shapeFrame(ToBt(frame.pose.rotation), ToBt(frame.pose.position + offset));
    c.solo->shapeFrame = shapeFrame;
    if (c.attached) {
      if (c.attached->body) PlaceTriggers(*c.attached, c.attached->body->getWorldTransform());
    } else {
      // A static object is not moved by the simulation, so its place is set here and its
      // broadphase box refreshed with it; otherwise queries would go on finding it at the old
      // place.
      c.solo->object->setWorldTransform(shapeFrame);
      world.updateSingleAabb(c.solo->object.get());
    }
    return;
  }
  if (c.attached) {
    // A solid part that moved, or a part whose scale changed, alters the body's shape and mass, so
    // the whole body is built again. In the other branch a static collider rebuilds itself or its
    // batch.
    c.attached->shapeDirty = structureDirty = true;
  } else {
    c.dirty = structureDirty = true;
  }
}

void WorldImpl::PollChanges(bool scenery) {
  // Objects being destroyed leave before the step, whatever the time scale: the end of the
  // frame may be many steps away. Scenery is many objects and only this is checked each step.
  bool destroyed = false;
  for (const GameObject* object : sceneryObjects) destroyed |= object->IsBeingDestroyed();
  for (auto& state : bodies) {
    BodyState& b = *state;
    if (b.object->IsBeingDestroyed()) {
      destroyed = true;
      continue;
    }
    // The order of the test matters: a body that waits for its rebuild may have no Bullet body
    // yet, and ApplyPendingSettings would reach into it.
    if (b.shapeDirty || !ApplyPendingSettings(b)) continue;
    if (b.object->Layer() != b.layer) {
      b.shapeDirty = structureDirty = true;
      continue;
    }
    const std::uint64_t stamp = b.transform->WorldChangeStamp();
    if (stamp != b.seenStamp) {
      // Something other than the step moved the object: the body follows it.
      b.seenStamp = stamp;
      if (b.body) Teleport(b);
    }
    for (ColliderState* c : b.members)
      if (c) PollCollider(*c, destroyed);
  }
  if (scenery) {
    for (auto& c : colliders)
      if (!c->attached) PollCollider(*c, destroyed);
  }
  for (auto& state : joints) {
    JointState& j = *state;
    const Joint& joint = *j.component;
    if (joint.gameObject().IsBeingDestroyed()) {
      destroyed = true;
      continue;
    }
    if (j.dirty) continue;
    // `connectedAnchor` is part of the comparison although BuildJoint writes it itself when it
    // configures the anchor; the value it wrote is stored in the state as well, so that does not
    // look like a change.
    const bool same =
        joint.Describe() == j.setup && joint.connectedBody == j.connectedBody &&
        joint.anchor == j.anchor && joint.autoConfigureConnectedAnchor == j.autoConfigure &&
        joint.connectedAnchor == j.connectedAnchor && joint.enableCollision == j.enableCollision;
    if (!same) j.dirty = structureDirty = true;
  }
  if (destroyed) LeaveIfDestroyed();
}

// ---------------------------------------------------------------------------------------------
// Rebuilding.

bool WorldImpl::SameAsBuilt(const ColliderState& c) const {
  // A re-parented car or a part moved within its body often ends where it was: no rebuild.
  const Collider& collider = *c.component;
  if (c.object->Layer() != c.layer || collider.isTrigger != c.isTrigger ||
      collider.friction != c.friction || collider.bounce != c.bounce || !collider.Matches(c.shape))
    return false;
  const FrameScale frame = ObjectFrame(*c.transform, c.attached ? c.attached->transform : nullptr);
  return Close(frame.scale, c.scale) && Close(frame.pose, c.frame);
}

// Takes the nearest body upwards that is placed in this world. The components are gone through one
// by one because a body without state, or one in another world, is passed over and the search goes
// on to the parent.
BodyState* WorldImpl::FindBody(const Collider& collider) const {
  for (const Transform* t = &collider.transform(); t; t = t->Parent()) {
    for (const auto& component : t->gameObject().Components()) {
      auto* rb = dynamic_cast<RigidBody*>(component.get());
      if (!rb) continue;
      BodyState* state = Access::State(*rb);
      if (state && Access::Placed(*rb) == &owner) return state;
    }
  }
  return nullptr;
}

void WorldImpl::Rebuild() {
  // Cleared before the work and not after it: DropStatic raises the flag again when a collider
  // leaves a batch during the pass, and that request must survive.
  structureDirty = false;
  if (refilter) {
    refilter = false;
    ReAddEverything();
  }
  // BuildBody sets `rebuilt`, and the joint step below reads it, so marks from an earlier pass
  // have to go first.
  for (auto& b : bodies) b->rebuilt = false;
  // 1. Which body each collider is part of; static ones are built here.
  for (auto& state : colliders) {
    ColliderState& c = *state;
    BodyState* body = FindBody(*c.component);
    if (body != c.attached) {
      // The old body still has this collider's shape built in, so it has to be rebuilt without it.
      if (c.attached) c.attached->shapeDirty = true;
      DropStatic(c);
      c.attached = body;
      c.dirty = true;
    }
    if (!c.dirty) continue;
    c.dirty = false;
    if (!c.attached) {
      BuildStatic(c);
    } else if (!SameAsBuilt(c)) {
      c.attached->shapeDirty = true;
    }
  }
  // 2. Bodies.
  for (auto& b : bodies)
    if (b->shapeDirty) BuildBody(*b);
  // 3. Joined static meshes.
  for (auto it = batches.begin(); it != batches.end();) {
    StaticBatch& batch = **it;
    // Empty batches go here and not in DropStatic, where a collider about to rejoin the same batch
    // would see it destroyed and made anew.
    if (batch.members.empty()) {
      if (batch.object) world.removeCollisionObject(batch.object.get());
      it = batches.erase(it);
      continue;
    }
    if (batch.dirty) BuildBatch(batch);
    ++it;
  }
  // 4. Joints, once both ends stand.
  for (auto& j : joints) {
    // A rebuilt body is a different Bullet object, perhaps with another centre of mass, so the
    // joint's frames have to be computed again. A joint without a constraint is tried again in
    // each rebuild, which covers one whose other end joined late.
    const bool bodyChanged = (j->own && j->own->rebuilt) || (j->other && j->other->rebuilt);
    if (j->dirty || !j->constraint || bodyChanged) BuildJoint(*j);
  }
  // 5. Parents write their transforms before their children.
  writeOrder.clear();
  for (auto& b : bodies) {
    b->depth = Depth(b->component->transform());
    writeOrder.push_back(b.get());
  }
  // A stable sort leaves bodies of equal depth in serial order, so the order of writing is the
  // same from run to run.
  std::stable_sort(writeOrder.begin(), writeOrder.end(),
                   [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
  sceneryObjects.clear();
  for (auto& c : colliders)
    if (!c->attached) sceneryObjects.push_back(c->object);
}

// Bullet's body origin is the centre of mass with the principal axes, not the object's origin.
// Multiplying by the inverse of `centerFrame` goes the other way, as PlaceTriggers does.
btTransform WorldImpl::BodyWorldFromObject(const BodyState& b) const {
  const Transform& t = b.component->transform();
  return btTransform(ToBt(t.Rotation()), ToBt(t.Position())) * b.centerFrame;
}

void WorldImpl::DestroyBody(BodyState& b) {
  // Constraints hold references to both of their bodies, so they must leave the world before the
  // body is freed. Marking the joint dirty has the next joint step build it again if both ends
  // exist by then.
  for (auto& j : joints) {
    if (j->own != &b && j->other != &b) continue;
    DestroyJoint(*j);
    j->dirty = true;
  }
  for (ColliderState* c : b.triggers) {
    if (!c || !c->solo) continue;
    world.removeCollisionObject(c->solo->object.get());
    c->solo.reset();
  }
  if (b.body) {
    world.removeRigidBody(b.body.get());
    b.body.reset();
  }
  // The body is gone by now, so nothing points at the shape. A compound does not own its children,
  // so `childShapes` is released after it.
  b.shape.reset();
  b.childShapes.clear();
}

void WorldImpl::BuildBody(BodyState& b) {
  RigidBody& rb = *b.component;
  // The motion carries across a rebuild (a collider added to a moving body).
  glm::vec3 linear = Access::RestingVelocity(rb), angular = Access::RestingAngularVelocity(rb);
  // Has to be read before DestroyBody frees the Bullet body. Without one, the velocities stored in
  // the component are used, such as those Remove saved when the body left another world.
  if (b.body) {
    linear = ToGlm(b.body->getLinearVelocity());
    angular = ToGlm(b.body->getAngularVelocity());
  }
  DestroyBody(b);
  b.applied = Access::SettingsOf(rb);
  b.layer = rb.gameObject().Layer();
  const bool kinematic = b.applied.isKinematic;

  // The parts, in collider order.
  b.members.clear();
  b.solids.clear();
  b.triggers.clear();
  for (auto& c : colliders) {
    if (c->attached != &b) continue;
    b.members.push_back(c.get());
    (c->component->isTrigger ? b.triggers : b.solids).push_back(c.get());
  }
  const Transform& bodyTransform = rb.transform();
  std::vector<Geometry> parts;
  std::vector<ColliderState*> solids;
  std::uint32_t queryLayers = 0;
  for (ColliderState* c : b.solids) {
    const Collider& collider = *c->component;
    const FrameScale frame = ObjectFrame(collider.transform(), &bodyTransform);
    // What the shape is built from is recorded even if the geometry turns out empty. The collider
    // stays in `members`, so polling notices when its mesh changes.
    c->shape = collider.Describe();
    c->isTrigger = false;
    c->friction = collider.friction;
    c->bounce = collider.bounce;
    c->layer = collider.gameObject().Layer();
    c->frame = frame.pose;
    c->scale = frame.scale;
    c->seenStamp = collider.transform().WorldChangeStamp();
    c->dirty = false;
    Geometry g = MakeGeometry(c->shape, frame);
    if (!g.valid) continue;  // an empty mesh adds nothing
    parts.push_back(std::move(g));
    solids.push_back(c);
    queryLayers |= LayerBit(c->layer);
  }
  // The list now holds just the solids that gave a shape, in step with `parts`: `solids[i]` is the
  // collider of compound child i.
  b.solids = solids;

  // Centre of mass and principal axes.
  const MassProperties mass =
      Combine(parts, b.applied.automaticCenterOfMass, b.applied.centerOfMass);
  b.centerFrame = mass.frame;
  b.inertiaPerKg = mass.inertiaPerKg;
  b.automaticCenter = mass.automaticCenter;

  // Shapes: one part in the body frame directly (cheaper to collide), otherwise a compound.
  const btTransform toBody = b.centerFrame.inverse();
  if (parts.empty()) {
    b.shape = std::make_unique<btEmptyShape>();
  } else if (parts.size() == 1 && (parts[0].kind == Collider::Shape::Kind::Mesh ||
                                   NearIdentity(toBody * parts[0].frame))) {
    // A lone hull can take this path wherever it sits, because its points are moved into the
    // body's frame. Other kinds cannot be moved that way and need the compound unless they already
    // sit on it.
    b.shape = MakeShape(parts[0], toBody * parts[0].frame);
  } else {
    // The compound builds its bounding tree from nine parts on; with fewer, testing the children
    // in turn is enough.
    auto compound = std::make_unique<btCompoundShape>(parts.size() > 8);
    for (const Geometry& g : parts) {
      b.childShapes.push_back(MakeShape(g, btTransform::getIdentity()));
      compound->addChildShape(toBody * g.frame, b.childShapes.back().get());
    }
    b.shape = std::move(compound);
  }
  // The swept sphere of continuous collision: in the middle of the shape's bounds, within them.
  btVector3 lo, hi;
  // With bounds of half extents (0.5, 0.5, 0.1) the radius is 0.1 · 0.9 = 0.09, so the sphere fits
  // within the thinnest side. The lower limit keeps it above zero for an empty shape.
  b.shape->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 half = (hi - lo) * btScalar(0.5);
  b.ccdCentre = (lo + hi) * btScalar(0.5);
  b.ccdRadius = std::max(half[half.minAxis()] * btScalar(0.9), btScalar(kMinHalfExtent));

  // The Bullet body, where the object stands.
  const btTransform bodyWorld = BodyWorldFromObject(b);
  // Set before the Bullet body is made, because its constructor asks the motion state of a
  // kinematic body where to start.
  b.motion.target = bodyWorld;
  // Only kinematic bodies need a motion state; Bullet would write every dynamic one each step.
  btRigidBody::btRigidBodyConstructionInfo info(0, kinematic ? &b.motion : nullptr, b.shape.get(),
                                                btVector3(0, 0, 0));
  info.m_startWorldTransform = bodyWorld;
  b.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body;
  // Without this flag addRigidBody would put the world's gravity on the body and undo `useGravity`
  // being off.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A kinematic body is moved from outside, and one that fell asleep could miss a move.
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setLinearVelocity(ToBt(linear));
    body.setAngularVelocity(ToBt(angular));
  }
  // Bullet has one material per body: its first solid collider's.
  // Bullet has one material per body: its first solid collider's.
  if (!b.solids.empty()) {
    body.setFriction(b.solids[0]->friction);
    body.setRestitution(b.solids[0]->bounce);
  }
  b.tag = ObjectTag{};
  b.tag.kind = ObjectTag::Kind::Body;
  b.tag.body = &b;
  b.tag.layer = b.layer;
  b.tag.queryLayers = queryLayers;
  b.tag.dynamic = !kinematic;
  b.tag.solid = !b.solids.empty();
  body.setUserPointer(&b.tag);
  // Must come before the body enters the world: it was constructed with mass 0, which Bullet
  // treats as static, and addRigidBody sorts bodies by that.
  ApplySettings(b);
  world.addRigidBody(&body, int(LayerBit(b.layer)), -1);

  // Triggers ride along as objects of their own.
  for (ColliderState* c : b.triggers) {
    const Collider& collider = *c->component;
    const FrameScale frame = ObjectFrame(collider.transform(), &bodyTransform);
    c->shape = collider.Describe();
    c->isTrigger = true;
    c->friction = collider.friction;
    c->bounce = collider.bounce;
    c->layer = collider.gameObject().Layer();
    c->frame = frame.pose;
    c->scale = frame.scale;
    c->seenStamp = collider.transform().WorldChangeStamp();
    c->dirty = false;
    Geometry g = MakeGeometry(c->shape, frame);
    if (!g.valid) continue;
    auto solo = std::make_unique<SoloObject>();
    solo->shape = MakeShape(g, btTransform::getIdentity());
    solo->shapeFrame = g.frame;
    solo->object = std::make_unique<btCollisionObject>();
    solo->object->setCollisionShape(solo->shape.get());
    // A trigger reports overlaps without pushing. It is kinematic rather than static since it
    // moves with its body, and it is placed by PlaceTriggers instead of being simulated.
    solo->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    solo->object->setActivationState(DISABLE_DEACTIVATION);
    solo->tag.kind = ObjectTag::Kind::Solo;
    solo->tag.body = &b;
    solo->tag.collider = c;
    solo->tag.layer = c->layer;
    solo->tag.queryLayers = LayerBit(c->layer);
    solo->tag.trigger = true;
    solo->tag.dynamic = !kinematic;
    solo->object->setUserPointer(&solo->tag);
    // Undoing `centerFrame` leads from the centre of mass back to the object, whose frame is the
    // one `g.frame` is given in.
    solo->object->setWorldTransform(bodyWorld * b.centerFrame.inverse() * g.frame);
    world.addCollisionObject(solo->object.get(), int(LayerBit(c->layer)), -1);
    c->solo = std::move(solo);
  }

  // Remembering the present stamp keeps the next poll from taking the object's current place for a
  // move and teleporting the body.
  b.seenStamp = rb.transform().WorldChangeStamp();
  b.before = b.after = {rb.transform().Position(), rb.transform().Rotation()};
  b.pendingMove = false;
  b.shapeDirty = false;
  b.rebuilt = true;
}

void WorldImpl::ApplySettings(BodyState& b) {
  btRigidBody& body = *b.body;
  b.applied = Access::SettingsOf(*b.component);
  const bool kinematic = b.applied.isKinematic;
  assert((kinematic || b.applied.mass > 0) && "a dynamic body needs a mass above 0");
  if (!kinematic) {
    // Where asserts are off, a mass of 0 or less ends up as a millionth of a kilogram, as 0 would
    // make the body immovable.
    const btScalar mass = std::max(b.applied.mass, 1e-6f);
    body.setMassProps(mass, b.inertiaPerKg * mass);
    // setMassProps changes the inertia in the body's own axes; this brings the world-space tensor
    // the solver uses into line with it.
    body.updateInertiaTensor();
  }
  // Comes after the mass, because Bullet stores gravity as a force, the acceleration times the
  // mass known at the time.
  body.setGravity(!kinematic && b.applied.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
  b.dampedFor = -1;  // recomputed for the next step's length
  const bool continuous =
      !kinematic && b.applied.collisionDetectionMode != CollisionDetectionMode::Discrete;
  // Bullet's own continuous collision stays off: the layer sweeps in DynamicsWorld.
  body.setCcdMotionThreshold(0);
  body.setCcdSweptSphereRadius(0);
  // The radius was 0.9 of the thinnest half extent, so dividing gives that extent back: 0.09
  // becomes a threshold of 0.1. Zero stands for no continuous collision.
  b.ccdThreshold = continuous ? b.ccdRadius / btScalar(0.9) : btScalar(0);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
}

void WorldImpl::Teleport(BodyState& b) {
  const btTransform bodyWorld = BodyWorldFromObject(b);
  btRigidBody& body = *b.body;
  body.setWorldTransform(bodyWorld);
  // Bullet derives a kinematic body's velocity from the difference to this transform. Left at the
  // old place, a teleport would look like one very fast move and knock away what it touches.
  body.setInterpolationWorldTransform(bodyWorld);
  b.motion.target = bodyWorld;
  // A body that was asleep may have lost its support by the move, so it has to be simulated again.
  if (!b.applied.isKinematic) body.activate(true);
  world.updateSingleAabb(&body);
  PlaceTriggers(b, bodyWorld);
}

void WorldImpl::PlaceTriggers(const BodyState& b, const btTransform& bodyWorld) {
  const btTransform objectWorld = bodyWorld * b.centerFrame.inverse();
  for (ColliderState* c : b.triggers) {
    if (!c || !c->solo) continue;
    c->solo->object->setWorldTransform(objectWorld * c->solo->shapeFrame);
    world.updateSingleAabb(c->solo->object.get());
  }
}

// ---------------------------------------------------------------------------------------------
// Static scenery.

void WorldImpl::DropStatic(ColliderState& c) {
  if (c.solo) {
    world.removeCollisionObject(c.solo->object.get());
    c.solo.reset();
  }
  if (StaticBatch* batch = c.batch) {
    // The joined mesh still contains the triangles until BuildBatch runs, so the range stays and
    // just its member is cleared. Owner then answers null for them instead of a pointer to a state
    // that may be freed.
    batch->members.erase(std::remove(batch->members.begin(), batch->members.end(), &c),
                         batch->members.end());
    for (auto& range : batch->ranges)
      if (range.member == &c) range.member = nullptr;
    batch->dirty = true;
    structureDirty = true;
    c.batch = nullptr;
  }
}

void WorldImpl::BuildStatic(ColliderState& c) {
  // Makes a repeated build possible: the collider may have been a lone object before and belong in
  // a batch now, or the other way round.
  DropStatic(c);
  const Collider& collider = *c.component;
  c.shape = collider.Describe();
  c.isTrigger = collider.isTrigger;
  c.friction = collider.friction;
  c.bounce = collider.bounce;
  c.layer = collider.gameObject().Layer();
  const FrameScale frame = ObjectFrame(collider.transform(), nullptr);
  c.frame = frame.pose;
  c.scale = frame.scale;
  c.seenStamp = collider.transform().WorldChangeStamp();

  // Exact triangles are for solid meshes not marked convex. A convex mesh, or a mesh used as a
  // trigger, goes on below and becomes a hull of its own.
  if (c.shape.kind == Collider::Shape::Kind::Mesh && !c.shape.convex && !c.isTrigger) {
    // An empty mesh ends here with its description recorded but nothing in the world; a later
    // change of the shape is found by polling.
    if (!c.shape.mesh || c.shape.mesh->TriangleCount() == 0) return;
    // Exact triangles, joined with the other static meshes of this layer and material.
    auto it = std::find_if(batches.begin(), batches.end(), [&](const auto& batch) {
      return batch->layer == c.layer && batch->friction == c.friction && batch->bounce == c.bounce;
    });
    if (it == batches.end()) {
      auto batch = std::make_unique<StaticBatch>();
      batch->layer = c.layer;
      batch->friction = c.friction;
      batch->bounce = c.bounce;
      batches.push_back(std::move(batch));
      it = batches.end() - 1;
    }
    StaticBatch& batch = **it;
    auto at =
        std::upper_bound(batch.members.begin(), batch.members.end(), c.serial,
                         [](std::uint64_t s, const ColliderState* m) { return s < m->serial; });
    batch.members.insert(at, &c);
    // The triangles are not added here: Rebuild builds the batch after all colliders have been
    // sorted, so many joining at once cost one build.
    batch.dirty = true;
    c.batch = &batch;
    return;
  }

  const Geometry g = MakeGeometry(c.shape, frame);
  if (!g.valid) return;
  auto solo = std::make_unique<SoloObject>();
  solo->shape = MakeShape(g, btTransform::getIdentity());
  solo->shapeFrame = g.frame;
  solo->object = std::make_unique<btCollisionObject>();
  solo->object->setCollisionShape(solo->shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  solo->object->setCollisionFlags(flags);
  solo->object->setFriction(c.friction);
  solo->object->setRestitution(c.bounce);
  solo->object->setWorldTransform(g.frame);
  solo->object->setActivationState(ISLAND_SLEEPING);
  solo->tag.kind = ObjectTag::Kind::Solo;
  solo->tag.collider = &c;
  solo->tag.layer = c.layer;
  solo->tag.queryLayers = LayerBit(c.layer);
  solo->tag.trigger = c.isTrigger;
  solo->object->setUserPointer(&solo->tag);
  world.addCollisionObject(solo->object.get(), int(LayerBit(c.layer)), -1);
  c.solo = std::move(solo);
}

void WorldImpl::BuildBatch(StaticBatch& batch) {
  // Taken apart from the outside in: the object points at the shape, and the shape at the edge
  // map, the mesh and through it the arrays. The arrays can be cleared once nothing reads them.
  if (batch.object) world.removeCollisionObject(batch.object.get());
  batch.object.reset();
  batch.edges.reset();
  batch.shape.reset();
  batch.mesh.reset();
  batch.vertices.clear();
  batch.indices.clear();
  batch.ranges.clear();
  batch.dirty = false;
  // World-space triangles of every member, in member order.
  for (ColliderState* member : batch.members) {
    const Mesh& mesh = *member->shape.mesh;
    const glm::mat4 toWorld = member->component->transform().LocalToWorldMatrix();
    // Indices of a mesh count from its own first vertex and are shifted by the vertices already
    // joined: after a mesh of 8 vertices, index 2 of the next becomes 10.
    const int base = int(batch.vertices.size() / 3);
    const int first = int(batch.indices.size() / 3);
    for (const glm::vec3& p : mesh.positions) {
      const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1.0f));
      batch.vertices.insert(batch.vertices.end(), {w.x, w.y, w.z});
    }
    for (const auto& sub : mesh.subMeshes) {
      // Indices left over at the end that do not make a full triangle are skipped: 7 indices give
      // 2 triangles.
      for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
          assert(sub[i + k] < mesh.positions.size() && "a mesh index points past its vertices");
          batch.indices.push_back(
              base + int(std::min<std::size_t>(sub[i + k], mesh.positions.size() - 1)));
        }
      }
    }
    batch.ranges.push_back({first, int(batch.indices.size() / 3) - first, member});
  }
  const int triangles = int(batch.indices.size() / 3);
  // A batch without triangles has no object, which is why the other places that use `object` test
  // it first.
  if (triangles == 0) return;
  // Bullet keeps the addresses of these arrays and does not copy them. They must be complete by
  // now and stay unchanged as long as the mesh lives, since growing them could move them.
  batch.mesh = std::make_unique<btTriangleIndexVertexArray>(
      triangles, batch.indices.data(), int(3 * sizeof(int)), int(batch.vertices.size() / 3),
      batch.vertices.data(), int(3 * sizeof(btScalar)));
  batch.shape = std::make_unique<btBvhTriangleMeshShape>(batch.mesh.get(), true, true);
  batch.edges = std::make_unique<btTriangleInfoMap>();
  // Records how neighbouring triangles meet, so contacts on the edges between them can be
  // corrected and a body does not catch on a seam of a flat floor. The custom material flag below
  // is what makes Bullet call the contact callback where such a correction is made.
  btGenerateInternalEdgeInfo(batch.shape.get(), batch.edges.get());
  batch.object = std::make_unique<btCollisionObject>();
  batch.object->setCollisionShape(batch.shape.get());
  batch.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  batch.object->setFriction(batch.friction);
  batch.object->setRestitution(batch.bounce);
  batch.object->setActivationState(ISLAND_SLEEPING);
  batch.tag.kind = ObjectTag::Kind::Batch;
  batch.tag.batch = &batch;
  batch.tag.layer = batch.layer;
  batch.tag.queryLayers = LayerBit(batch.layer);
  batch.object->setUserPointer(&batch.tag);
  world.addCollisionObject(batch.object.get(), int(LayerBit(batch.layer)), -1);
}

void WorldImpl::ReAddEverything() {
  // Pairs are accepted when objects enter: enter again under the new layer matrix.
  for (auto& batch : batches) {
    if (!batch->object) continue;
    world.removeCollisionObject(batch->object.get());
    world.addCollisionObject(batch->object.get(), int(LayerBit(batch->layer)), -1);
  }
  for (auto& c : colliders) {
    // Triggers riding on a body are left to the loop below, which enters them again together with
    // their body.
    if (!c->solo || c->attached) continue;
    world.removeCollisionObject(c->solo->object.get());
    world.addCollisionObject(c->solo->object.get(), int(LayerBit(c->layer)), -1);
  }
  for (auto& b : bodies) {
    if (!b->body) continue;
    world.removeRigidBody(b->body.get());
    world.addRigidBody(b->body.get(), int(LayerBit(b->layer)), -1);
    for (ColliderState* c : b->triggers) {
      if (!c || !c->solo) continue;
      world.removeCollisionObject(c->solo->object.get());
      world.addCollisionObject(c->solo->object.get(), int(LayerBit(c->layer)), -1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Joints.

void WorldImpl::DestroyJoint(JointState& j) {
  if (j.constraint) {
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  // DestroyBody finds a body's joints through these pointers, so they must not outlive the
  // constraint.
  j.own = j.other = nullptr;
}

namespace {

void SetAxis(btGeneric6DofSpring2Constraint& c, int index, JointMotion motion, btScalar lo,
             btScalar hi) {
  switch (motion) {
    case JointMotion::Locked:
      c.setLimit(index, 0, 0);
      break;
    case JointMotion::Limited:
      // Limits given the wrong way round are sorted, because Bullet would take 30 to -10 as a free
      // axis instead of -10 to 30.
      c.setLimit(index, std::min(lo, hi), std::max(lo, hi));
      break;
    case JointMotion::Free:
      c.setLimit(index, 1, -1);  // Bullet reads a lower limit above the upper as free
      break;
  }
}

void SetDrive(btGeneric6DofSpring2Constraint& c, int index, const JointDrive& drive,
              btScalar target, btScalar targetVelocity) {
  // Bullet measures the connected end from this end; the layer measures this end from the other.
  if (drive.positionSpring > 0 || drive.positionDamper > 0) {
    // Spring and motor are switched on independently, so a drive may have either or both. With
    // neither, the axis stays undriven, as the constraint is new on each build.
    c.enableSpring(index, true);
    c.setStiffness(index, std::max(drive.positionSpring, 0.0f));
    c.setDamping(index, std::max(drive.positionDamper, 0.0f));
    c.setEquilibriumPoint(index, -target);
  }
  if (drive.maximumForce > 0) {
    c.enableMotor(index, true);
    c.setTargetVelocity(index, -targetVelocity);
    // The cap turns an infinite or extremely large force into a finite number.
    c.setMaxMotorForce(index, std::min(drive.maximumForce, 1e30f));
  }
}

// The x-y-z angles of a rotation, read the way Bullet's six-axis joint reads them.
btVector3 AnglesXYZ(const btMatrix3x3& m) {
  auto element = [&](int i) { return m[i % 3][i / 3]; };
  const btScalar sinY = element(2);
  // At a quarter turn about y the x and z axes coincide and just their combined angle can be told,
  // so all of it is given to x and z is set to 0.
  if (sinY >= 1) return btVector3(btAtan2(element(3), element(4)), SIMD_HALF_PI, 0);
  if (sinY <= -1) return btVector3(-btAtan2(element(3), element(4)), -SIMD_HALF_PI, 0);
  return btVector3(btAtan2(-element(5), element(8)), btAsin(sinY),
                   btAtan2(-element(1), element(0)));
}

void Configure(btGeneric6DofSpring2Constraint& c, const Joint::Setup& s) {
  for (int i = 0; i < 3; ++i) {
    SetAxis(c, i, s.linear[i], -s.linearLimit, s.linearLimit);
    SetDrive(c, i, s.linearDrive[i], s.targetPosition[i], s.targetVelocity[i]);
  }
  // The middle of three x-y-z angles covers a quarter turn to either side, so the limit stops just
  // short of it: 120 becomes 89 degrees, and -30 is read as 30.
  const btScalar y = btRadians(std::min(std::abs(s.angularYLimit), 89.0f));
  const btScalar z = btRadians(std::abs(s.angularZLimit));
  SetAxis(c, 3, s.angular[0], btRadians(s.lowAngularXLimit), btRadians(s.highAngularXLimit));
  SetAxis(c, 4, s.angular[1], -y, y);
  SetAxis(c, 5, s.angular[2], -z, z);
  // Bullet measures the connected frame's rotation from this one as x-y-z angles.
  const btVector3 angles = AnglesXYZ(btMatrix3x3(ToBt(glm::inverse(s.targetRotation))));
  // The angles are negated because SetDrive negates its target once more. For a target turned 90
  // degrees about z, the inverse read by AnglesXYZ gives z = +90, -90 is passed on, and the spring
  // comes to rest at +90 in Bullet's measure.
  for (int i = 0; i < 3; ++i)
    SetDrive(c, 3 + i, s.angularDrive[i], -angles[i], s.targetAngularVelocity[i]);
}

}  // namespace

void WorldImpl::BuildJoint(JointState& j) {
  DestroyJoint(j);
  Joint& joint = *j.component;
  j.setup = joint.Describe();
  j.connectedBody = joint.connectedBody;
  j.anchor = joint.anchor;
  j.autoConfigure = joint.autoConfigureConnectedAnchor;
  j.enableCollision = joint.enableCollision;
  j.connectedAnchor = joint.connectedAnchor;
  // Cleared before the returns below, so a joint that cannot be built yet is not reported as
  // changed; its missing constraint is what makes Rebuild try again.
  j.dirty = false;
  RigidBody* ownBody = joint.gameObject().GetComponent<RigidBody>();
  BodyState* own = ownBody ? Access::State(*ownBody) : nullptr;
  if (!own || Access::Placed(*ownBody) != &owner || !own->body) return;
  BodyState* other = nullptr;
  if (RigidBody* connected = joint.connectedBody.Get()) {
    other = Access::State(*connected);
    // Both ends must stand in this world, and a body cannot be joined to itself. Without a
    // connected body the joint goes on and is fixed to the world.
    if (!other || Access::Placed(*connected) != &owner || !other->body || other == own) return;
  }
  // The joint's frame in the world: at the anchor, with x along `axis` and y along the
  // secondary axis made square to it.
  const Transform& t = joint.transform();
  glm::vec3 x = t.Rotation() * j.setup.axis;
  x = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::vec3(1, 0, 0);
  glm::vec3 z = glm::cross(x, t.Rotation() * j.setup.secondaryAxis);
  // The secondary axis is parallel to x or zero, so another is picked: world up, unless x itself
  // is nearly vertical. For x = (1, 0, 0) that gives z = (0, 0, 1) and y = (0, 1, 0).
  if (glm::length(z) < 1e-6f)
    z = glm::cross(x, std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
  z = glm::normalize(z);
  const glm::vec3 y = glm::cross(z, x);
  // The constructor takes its values row by row, so the three axes end up as columns, which makes
  // the matrix turn joint axes into world axes.
  const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  const glm::vec3 anchorWorld = t.TransformPoint(joint.anchor);
  const btTransform frameWorld(basis, ToBt(anchorWorld));
  btTransform connectedWorld = frameWorld;
  if (joint.autoConfigureConnectedAnchor) {
    joint.connectedAnchor =
        other ? other->component->transform().InverseTransformPoint(anchorWorld) : anchorWorld;
  } else {
    connectedWorld.setOrigin(
        ToBt(other ? other->component->transform().TransformPoint(joint.connectedAnchor)
                   : joint.connectedAnchor));
  }
  // Stored again, as the automatic anchor may just have been written to the component. Keeping the
  // earlier value would make the joint look changed at the next poll and rebuild it over and over.
  j.connectedAnchor = joint.connectedAnchor;
  btRigidBody& bodyB = other ? *other->body : *fixedBody;
  // Both frames are relative to the Bullet bodies, that is to their centres of mass, and hold for
  // the poses at this moment: the way the two bodies stand now is the joint's rest position.
  const btTransform frameA = own->body->getWorldTransform().inverse() * frameWorld;
  const btTransform frameB = bodyB.getWorldTransform().inverse() * connectedWorld;
  auto constraint =
      std::make_unique<btGeneric6DofSpring2Constraint>(*own->body, bodyB, frameA, frameB, RO_XYZ);
  Configure(*constraint, j.setup);
  // The more demanding body decides: 6 and 12 iterations give 12.
  int iterations = own->applied.solverIterations;
  if (other) iterations = std::max(iterations, other->applied.solverIterations);
  constraint->setOverrideNumSolverIterations(iterations);
  own->body->activate(true);
  // Bullet's flag asks whether to switch collisions between the two bodies off, the opposite of
  // `enableCollision`.
  world.addConstraint(constraint.get(), !joint.enableCollision);
  j.constraint = std::move(constraint);
  j.own = own;
  j.other = other;
}

}  // namespace voltrix::physics_detail
