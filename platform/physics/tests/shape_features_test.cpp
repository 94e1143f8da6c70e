// Kept polyhedral features: a box or hull that takes its faces from the per-thread store ends up
// with exactly what Bullet computes for it afresh, and shapes with other corners never share
// features.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {
namespace {

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0; }

// Every member of two polyhedra, bit for bit; the first difference, or empty.
std::string Difference(const btConvexPolyhedron& a, const btConvexPolyhedron& b) {
  if (a.m_vertices.size() != b.m_vertices.size()) return "vertex count";
  for (int i = 0; i < a.m_vertices.size(); ++i)
    if (!SameBits(a.m_vertices[i], b.m_vertices[i])) return "vertex " + std::to_string(i);
  if (a.m_faces.size() != b.m_faces.size()) return "face count";
  for (int i = 0; i < a.m_faces.size(); ++i) {
    if (std::memcmp(a.m_faces[i].m_plane, b.m_faces[i].m_plane, sizeof(a.m_faces[i].m_plane)) != 0)
      return "plane of face " + std::to_string(i);
    if (a.m_faces[i].m_indices.size() != b.m_faces[i].m_indices.size()) return "corners of face " + std::to_string(i);
    for (int k = 0; k < a.m_faces[i].m_indices.size(); ++k)
      if (a.m_faces[i].m_indices[k] != b.m_faces[i].m_indices[k]) return "corner of face " + std::to_string(i);
  }
  if (a.m_uniqueEdges.size() != b.m_uniqueEdges.size()) return "edge count";
  for (int i = 0; i < a.m_uniqueEdges.size(); ++i)
    if (!SameBits(a.m_uniqueEdges[i], b.m_uniqueEdges[i])) return "edge " + std::to_string(i);
  if (!SameBits(a.m_localCenter, b.m_localCenter)) return "centre";
  if (!SameBits(a.m_extents, b.m_extents)) return "extents";
  if (std::memcmp(&a.m_radius, &b.m_radius, sizeof(btScalar)) != 0) return "inner radius";
  if (!SameBits(a.mC, b.mC) || !SameBits(a.mE, b.mE)) return "bounds";
  return {};
}

std::unique_ptr<btConvexHullShape> Hull(const std::vector<btVector3>& points) {
  auto hull = std::make_unique<btConvexHullShape>();
  for (const btVector3& p : points) hull->addPoint(p, false);
  hull->recalcLocalAabb();
  return hull;
}

// A car-like hull: a long box with a sloping nose, and a wedge.
const std::vector<btVector3> kNosedBox{{-1, -0.8f, -2.2f}, {-1, -0.8f, 2.2f}, {-1, 0.8f, -2.2f}, {-1, 0.8f, 1},
                                       {-1, 0, 2.2f},      {1, -0.8f, -2.2f}, {1, -0.8f, 2.2f},  {1, 0.8f, -2.2f},
                                       {1, 0.8f, 1},       {1, 0, 2.2f}};
const std::vector<btVector3> kWedge{{0, 0, 0}, {2, 0, 0}, {0, 0, 3}, {2, 0, 3}, {0, 1, 0}, {2, 1, 0}};

TEST(ShapeFeatures, KeptFeaturesAreBulletsOwnToTheBit) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<btPolyhedralConvexShape>()> make;
  };
  const std::vector<Case> cases{
      {"a cube", [] { return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)); }},
      {"a flat plank", [] { return std::make_unique<btBoxShape>(btVector3(3.1f, 0.04f, 0.7f)); }},
      {"a hull with a sloping nose", [] { return Hull(kNosedBox); }},
      {"a wedge", [] { return Hull(kWedge); }},
  };
  for (const Case& c : cases) {
    auto fresh = c.make();
    ASSERT_TRUE(fresh->initializePolyhedralFeatures()) << c.what;
    // The first made computes and keeps, the later ones copy.
    for (int round = 0; round < 3; ++round) {
      auto given = c.make();
      GivePolyhedralFeatures(*given);
      ASSERT_NE(given->getConvexPolyhedron(), nullptr) << c.what;
      EXPECT_EQ(Difference(*fresh->getConvexPolyhedron(), *given->getConvexPolyhedron()), "")
          << c.what << ", round " << round;
    }
  }
}

TEST(ShapeFeatures, ShapesWithOtherCornersKeepTheirOwn) {
  // Boxes a hair apart and the same box turned into a hull with its corners in another order.
  btBoxShape small(btVector3(0.5f, 0.5f, 0.5f));
  btBoxShape wider(btVector3(0.5f, 0.5f, std::nextafter(0.5f, 1.0f)));
  GivePolyhedralFeatures(small);
  GivePolyhedralFeatures(wider);
  btBoxShape widerFresh(btVector3(0.5f, 0.5f, std::nextafter(0.5f, 1.0f)));
  widerFresh.initializePolyhedralFeatures();
  EXPECT_EQ(Difference(*wider.getConvexPolyhedron(), *widerFresh.getConvexPolyhedron()), "");
  EXPECT_NE(Difference(*small.getConvexPolyhedron(), *wider.getConvexPolyhedron()), "");

  auto wedge = Hull(kWedge);
  std::vector<btVector3> reversed(kWedge.rbegin(), kWedge.rend());
  auto reversedWedge = Hull(reversed);
  GivePolyhedralFeatures(*wedge);
  GivePolyhedralFeatures(*reversedWedge);
  auto reversedFresh = Hull(reversed);
  reversedFresh->initializePolyhedralFeatures();
  EXPECT_EQ(Difference(*reversedWedge->getConvexPolyhedron(), *reversedFresh->getConvexPolyhedron()), "");
}

}  // namespace
}  // namespace voltrix::physics_detail
