#pragma once
// Bullet by hand, set up as the physics layer sets up its worlds: the side the benchmarks
// measure the layer against.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix::bench {

inline btVector3 Bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 Glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

/// The layer's inner-edge correction of contacts with a triangle mesh.
inline bool RawInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int partId1, int index1) {
  if (wrap1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE &&
      wrap1->getCollisionObject()->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, partId1, index1,
                                 BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
  return true;
}

/// Bullet's contact hook is one per process: while this lives, the raw world's is installed.
class RawContactHook {
 public:
  RawContactHook() : layerHook(gContactAddedCallback) { gContactAddedCallback = &RawInternalEdges; }
  ~RawContactHook() { gContactAddedCallback = layerHook; }
  RawContactHook(const RawContactHook&) = delete;
  RawContactHook& operator=(const RawContactHook&) = delete;

 private:
  ContactAddedCallback layerHook;
};

/// A world holding one static road of triangles (x, y, z per vertex; three indices per
/// triangle), with the layer's settings: deterministic pairs, inner-edge info, and face-clipped
/// contacts unless `clippedContacts` is false.
struct RawRoadWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> roadShape;
  btTriangleInfoMap edges;
  btCollisionObject road;

  RawRoadWorld(std::vector<float> roadVertices, std::vector<int> roadIndices, bool clippedContacts,
               int solverIterations)
      : vertices(std::move(roadVertices)), indices(std::move(roadIndices)) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.getDispatchInfo().m_enableSatConvex = clippedContacts;
    world.setForceUpdateAllAabbs(false);
    world.getSolverInfo().m_numIterations = solverIterations;
    mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size() / 3), vertices.data(), static_cast<int>(3 * sizeof(float)));
    roadShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
    btGenerateInternalEdgeInfo(roadShape.get(), &edges);
    road.setCollisionShape(roadShape.get());
    road.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    road.setFriction(0.6f);
    road.setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(&road);
  }
};

}  // namespace voltrix::bench
