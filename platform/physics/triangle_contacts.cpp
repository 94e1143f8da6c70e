// Contacts between a box or convex hull and one triangle of a static mesh, clipped face to face.
//
// Face clipping gives a box resting on a road up to four points from every triangle at every
// step, which is what keeps a sliding box level as it crosses from one triangle to the next
// (points made by one step no longer hold a step later: the box has slid past them). Bullet's
// own clipping path first turns each triangle into a general polyhedron and searches it for
// the largest box it contains, over a thousand containment tests per triangle and step: that
// search alone was most of a run's step. A triangle's polyhedron needs none of it, its two
// faces and three edges are known; so the same clipping is done here with a polyhedron made
// directly, in a scratch reused by every triangle of a thread.
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btPolyhedralConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

#include <cmath>
#include <memory>
#include <new>

#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {

namespace {

// Squared length below which a triangle's edge cross product is no surface at all.
constexpr btScalar kDegenerateArea = btScalar(1e-12);
// A direction whose part along the triangle's normal is below this lies in its plane.
constexpr btScalar kInPlane = btScalar(1e-6);

// Per-thread scratch: the triangle's polyhedron and the clipper's vertex lists keep their
// storage from one triangle to the next.
struct Scratch {
  btConvexPolyhedron triangle;
  btVertexArray worldVertices;
  btVertexArray clipped;
  Scratch() {
    triangle.m_vertices.resize(3);
    triangle.m_faces.resize(2);
    for (int i = 0; i < 2; ++i) triangle.m_faces[i].m_indices.resize(3);
    triangle.m_uniqueEdges.resize(3);
  }
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The triangle as a two-faced polyhedron in its shape's frame; false when it has no area.
bool MakeTrianglePolyhedron(const btTriangleShape& shape, btConvexPolyhedron& out) {
  const btVector3& a = shape.m_vertices1[0];
  const btVector3& b = shape.m_vertices1[1];
  const btVector3& c = shape.m_vertices1[2];
  btVector3 normal = (b - a).cross(c - b);
  if (normal.length2() < kDegenerateArea) return false;
  normal.normalize();
  // The last corner first: where projections tie, the axis search keeps the first corner it
  // meets, and from this one the edge contacts of a box crossing a seam stay level.
  out.m_vertices[0] = c;
  out.m_vertices[1] = a;
  out.m_vertices[2] = b;
  const btScalar offset = -normal.dot(a);
  btFace& front = out.m_faces[0];
  btFace& back = out.m_faces[1];
  for (int i = 0; i < 3; ++i) {
    front.m_indices[i] = i;
    back.m_indices[i] = 2 - i;
    front.m_plane[i] = normal[i];
    back.m_plane[i] = -normal[i];
  }
  front.m_plane[3] = offset;
  back.m_plane[3] = -offset;
  out.m_uniqueEdges[0] = (b - a).normalized();
  out.m_uniqueEdges[1] = (c - b).normalized();
  out.m_uniqueEdges[2] = (a - c).normalized();
  out.m_localCenter = (a + b + c) / btScalar(3);
  btVector3 low = a, high = a;
  low.setMin(b);
  low.setMin(c);
  high.setMax(b);
  high.setMax(c);
  out.mC = high + low;
  out.mE = high - low;
  // The inner object the axis search measures against to skip an axis early: a segment
  // through the centroid along the triangle's longest extent when that lies in its plane (a
  // flat road triangle), else the centroid alone. Reaching past the triangle's edges, the
  // segment makes the search keep a face normal over an edge-against-edge axis at a triangle's
  // border, so a box crossing an inner edge is held up by the road's face, not tipped by the
  // edge.
  out.m_radius = 0;
  out.m_extents.setValue(0, 0, 0);
  const int longest = out.mE.maxAxis();
  if (std::abs(normal[longest]) < kInPlane) out.m_extents[longest] = out.mE[longest] * btScalar(0.5);
  return true;
}

class TriangleClipAlgorithm final : public btCollisionAlgorithm {
 public:
  explicit TriangleClipAlgorithm(const btCollisionAlgorithmConstructionInfo& info)
      : btCollisionAlgorithm(info) {}

  void processCollision(const btCollisionObjectWrapper* convexWrap,
                        const btCollisionObjectWrapper* triangleWrap, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    // Made only inside a mesh's pass, which shares its manifold with every triangle.
    btPersistentManifold* manifold = result->getPersistentManifold();
    if (!manifold) return;
    const auto* convex = static_cast<const btPolyhedralConvexShape*>(convexWrap->getCollisionShape());
    const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    Scratch& scratch = ThreadScratch();
    if (!MakeTrianglePolyhedron(*triangle, scratch.triangle)) return;
    const btTransform& convexWorld = convexWrap->getWorldTransform();
    const btTransform& triangleWorld = triangleWrap->getWorldTransform();
    btVector3 normal;
    if (!btPolyhedralContactClipping::findSeparatingAxis(*convex->getConvexPolyhedron(),
                                                         scratch.triangle, convexWorld,
                                                         triangleWorld, normal, *result))
      return;
    const btScalar threshold =
        manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
    scratch.worldVertices.resize(0);
    for (const btVector3& v : triangle->m_vertices1) scratch.worldVertices.push_back(triangleWorld * v);
    scratch.clipped.resize(0);
    btPolyhedralContactClipping::clipFaceAgainstHull(normal, *convex->getConvexPolyhedron(),
                                                     convexWorld, scratch.worldVertices,
                                                     scratch.clipped, btScalar(-1e30) - threshold,
                                                     threshold, *result);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return btScalar(1);  // the layer sweeps bodies itself
  }

  void getAllContactManifolds(btManifoldArray&) override {}  // the mesh's pass owns the manifold
};

// Clipping where the convex side has its faces built; Bullet's own pair otherwise.
class TriangleClipCreate final : public btCollisionAlgorithmCreateFunc {
 public:
  explicit TriangleClipCreate(btCollisionAlgorithmCreateFunc* fallback) : fallback(fallback) {}

  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* convexWrap,
                                                 const btCollisionObjectWrapper* triangleWrap) override {
    const auto* convex = static_cast<const btPolyhedralConvexShape*>(convexWrap->getCollisionShape());
    if (!convex->getConvexPolyhedron() || !info.m_manifold)
      return fallback->CreateCollisionAlgorithm(info, convexWrap, triangleWrap);
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriangleClipAlgorithm));
    return new (memory) TriangleClipAlgorithm(info);
  }

 private:
  btCollisionAlgorithmCreateFunc* fallback;
};

}  // namespace

TriangleClipping::TriangleClipping(btCollisionDispatcher& dispatcher,
                                   btCollisionConfiguration& configuration) {
  for (const int convex : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE}) {
    creators.push_back(std::make_unique<TriangleClipCreate>(
        configuration.getCollisionAlgorithmCreateFunc(convex, TRIANGLE_SHAPE_PROXYTYPE)));
    dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_SHAPE_PROXYTYPE, creators.back().get());
  }
}

TriangleClipping::~TriangleClipping() = default;

}  // namespace voltrix::physics_detail
