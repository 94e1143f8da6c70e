// Bullet works a polyhedral shape's faces out with a hull search and up to a thousand
// containment tests for its inner sphere, a tenth of a verifying run's time when each run made
// its road's boxes and hulls anew. A road makes the same few shapes again and again, so the
// features are kept per thread, keyed by the exact corners they were computed from.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {

namespace {

// Enough for every distinct shape of the shipped roads many times over; past it the cache starts
// again rather than grow with shapes an editor session makes and drops.
constexpr std::size_t kMaxKeptFeatures = 4096;

// The corners a shape gives Bullet's feature search, bit for bit.
std::string CornerKey(const btPolyhedralConvexShape& shape) {
  const int count = shape.getNumVertices();
  std::string key(static_cast<std::size_t>(count) * 3 * sizeof(btScalar), '\0');
  char* out = key.data();
  for (int i = 0; i < count; ++i) {
    btVector3 corner;
    shape.getVertex(i, corner);
    std::memcpy(out, corner.m_floats, 3 * sizeof(btScalar));
    out += 3 * sizeof(btScalar);
  }
  return key;
}

}  // namespace

void GivePolyhedralFeatures(btPolyhedralConvexShape& shape) {
  thread_local std::unordered_map<std::string, std::unique_ptr<btConvexPolyhedron>> kept;
  std::string key = CornerKey(shape);
  if (const auto found = kept.find(key); found != kept.end()) {
    shape.setPolyhedralFeatures(*found->second);
    return;
  }
  shape.initializePolyhedralFeatures();
  const btConvexPolyhedron* computed = shape.getConvexPolyhedron();
  if (!computed) return;
  if (kept.size() >= kMaxKeptFeatures) kept.clear();
  kept.emplace(std::move(key), std::make_unique<btConvexPolyhedron>(*computed));
}

}  // namespace voltrix::physics_detail
