/*
 * Checks the primitive builders and the profile sweep against sizes, counts and volumes worked out
 * by hand. Solids lists closed shapes with their expected triangle count and volume, and one test
 * runs the same checks over the whole table. The other tests look at what volume cannot show, such
 * as which way a slope rises, where the first corner lies or how UVs run. RoadStrip shares one
 * swept road with a right turn between its tests.
 */
#include "platform/mesh/primitives.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/mesh/tests/mesh_checks.h"

namespace voltrix {
namespace {

using test::NormalsAreFlatAndMatchWinding;
using test::SignedVolume;

struct SolidCase {
  const char* name;
  Mesh mesh;
  std::size_t triangles;
  double volume;
};

// A regular polygon is `sides` triangles of area ½ r² sin(2π / sides) around the axis. With radius
// 1 and 4 sides the base area is 0.5 × 4 × 1 = 2. A pyramid on the same base has a third of the
// prism's volume.
double PrismVolume(float radius, float height, int sides) {
  return 0.5 * sides * radius * radius * std::sin(2.0 * std::numbers::pi / sides) * height;
}

// Expected triangles follow the formulas in primitives.h: 8 sides give 4 × 8 − 4 = 28. The L
// covers 2 × 2 less a 1 × 1 notch, area 3, so a length of 2 encloses 6. Its six edges give 12 side
// triangles and its two caps 4 each.
std::vector<SolidCase> Solids() {
  const std::vector<glm::vec2> clockwiseSquare = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  // An L-shaped beam: concave, so the caps need real ear clipping, not a fan.
  const std::vector<glm::vec2> clockwiseL = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  ExtrudeOptions closed;
  closed.closedProfile = true;
  closed.capEnds = true;
  return {
      {"unit box", BoxMesh(), 12, 1.0},
      {"offset box", BoxMesh({2, 3, 4}, {5, -1, 2}), 12, 24.0},
      {"wedge", WedgeMesh({2, 1, 4}), 8, 4.0},
      {"triangular prism", CylinderMesh(1, 2, 3), 8, PrismVolume(1, 2, 3)},
      {"octagonal wheel", CylinderMesh(0.4f, 0.3f, 8, {1, 0, 0}), 28, PrismVolume(0.4f, 0.3f, 8)},
      {"round pillar", CylinderMesh(0.5f, 3, 24), 92, PrismVolume(0.5f, 3, 24)},
      {"square pyramid", ConeMesh(1, 3, 4), 6, 2.0 * 3 / 3.0},
      {"tree crown", ConeMesh(1.2f, 2.5f, 7, {0, 3, 0}), 12, PrismVolume(1.2f, 2.5f, 7) / 3.0},
      {"extruded square", ExtrudeByLength(clockwiseSquare, 5, closed), 12, 20.0},
      {"extruded L beam", ExtrudeByLength(clockwiseL, 2, closed), 2 * 6 + 2 * 4, 6.0},
  };
}

TEST(Primitives, SolidsAreClosedFaceOutwardAndCountTheirTriangles) {
  for (const SolidCase& c : Solids()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh.Problem(), "");
    EXPECT_EQ(c.mesh.TriangleCount(), c.triangles);
    EXPECT_EQ(c.mesh.SubMeshCount(), 1u);
    EXPECT_EQ(c.mesh.uvs.size(), c.mesh.VertexCount());
    EXPECT_TRUE(NormalsAreFlatAndMatchWinding(c.mesh));
    // Positive and exact only if the shell is closed and every face looks out.
    EXPECT_NEAR(SignedVolume(c.mesh), c.volume, 1e-4 * c.volume);
  }
}

TEST(Primitives, BoxFacesLookAlongTheSixAxes) {
  const Mesh box = BoxMesh({2, 2, 2});
  // Slots come in pairs per axis, positive direction first: +x is 0, −x is 1, +y is 2. Each
  // direction must collect the four corners of one face.
  int perAxis[6] = {};
  for (const glm::vec3& n : box.normals) {
    for (int axis = 0; axis < 3; ++axis) {
      if (n[axis] > 0.999f) perAxis[axis * 2]++;
      if (n[axis] < -0.999f) perAxis[axis * 2 + 1]++;
    }
  }
  for (int count : perAxis) EXPECT_EQ(count, 4);
  // Each face lies one unit from the origin, so position · normal is 1 when the normal points
  // outward and would be −1 if it pointed inward.
  for (std::size_t i = 0; i < box.VertexCount(); ++i)
    EXPECT_FLOAT_EQ(glm::dot(box.positions[i], box.normals[i]), 1.0f) << "vertex " << i;
}

TEST(Primitives, WedgeSlopeRisesTowardForward) {
  const Mesh wedge = WedgeMesh({1, 1, 2});
  // The slope rises 1 over a run of 2, along (0, 1, 2). (0, 2, −1) is perpendicular to that and
  // points up and toward the front.
  const glm::vec3 slope = glm::normalize(glm::vec3(0, 2, -1));
  int slopeVertices = 0;
  for (std::size_t i = 0; i < wedge.VertexCount(); ++i) {
    if (glm::dot(wedge.normals[i], slope) > 0.9999f) {
      ++slopeVertices;
      // Low at the front edge (z = -1), high at the back edge (z = +1).
      const glm::vec3 p = wedge.positions[i];
      EXPECT_NEAR(p.y, -0.5f + (p.z + 1.0f) * 0.5f, 1e-6f);
    }
  }
  EXPECT_EQ(slopeVertices, 4);
  const Bounds b = wedge.LocalBounds();
  EXPECT_EQ(b.min, glm::vec3(-0.5f, -0.5f, -1));
  EXPECT_EQ(b.max, glm::vec3(0.5f, 0.5f, 1));
}

TEST(Primitives, CylinderStartsOnForwardAndKeepsItsRadius) {
  const Mesh wheel = CylinderMesh(2, 1, 6);
  // Sides: four corners each; caps: one polygon each.
  EXPECT_EQ(wheel.VertexCount(), 6u * 4 + 2 * 6);
  bool cornerOnForward = false;
  for (const glm::vec3& p : wheel.positions) {
    // Holds for cap vertices too, so a cap with an extra vertex at its centre would fail here.
    EXPECT_NEAR(std::hypot(p.x, p.z), 2.0f, 1e-5f);
    if (std::abs(p.x) < 1e-6f && std::abs(p.z - 2) < 1e-6f) cornerOnForward = true;
  }
  EXPECT_TRUE(cornerOnForward);
}

TEST(Primitives, PlaneFacesUpWithTwoTrianglesPerCell) {
  const Mesh plane = PlaneMesh({4, 6}, {2, 3}, {1, 0.5f, 0});
  EXPECT_EQ(plane.Problem(), "");
  EXPECT_EQ(plane.TriangleCount(), 12u);
  // 2 × 3 cells share their corners on a grid of 3 × 4 vertices, which still shades flat because
  // the whole plane has one normal.
  EXPECT_EQ(plane.VertexCount(), 12u);
  EXPECT_TRUE(NormalsAreFlatAndMatchWinding(plane));
  const Bounds b = plane.LocalBounds();
  EXPECT_EQ(b.min, glm::vec3(-1, 0.5f, -3));
  EXPECT_EQ(b.max, glm::vec3(3, 0.5f, 3));
  EXPECT_EQ(plane.uvs.front(), glm::vec2(0, 0));
  EXPECT_EQ(plane.uvs.back(), glm::vec2(1, 1));
}

// A road strip 2 wide that runs 10 forward and then turns right for 10.
class RoadStrip : public ::testing::Test {
 protected:
  const std::vector<glm::vec2> surface{{-1, 0}, {1, 0}};
  const std::vector<glm::vec3> path{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
  // Members are initialised in declaration order, so `road` must stay below `surface` and `path`.
  Mesh road = ExtrudeAlongPath(surface, path);

  // Searches by distance because mitred corners are computed and may be off by rounding.
  bool HasVertex(const glm::vec3& p) const {
    for (const glm::vec3& q : road.positions)
      if (glm::length(q - p) < 1e-4f) return true;
    return false;
  }
};

TEST_F(RoadStrip, FacesUpAndCountsTwoTrianglesPerSegment) {
  EXPECT_EQ(road.Problem(), "");
  // Two path segments × one profile edge × two triangles.
  EXPECT_EQ(road.TriangleCount(), 4u);
  EXPECT_TRUE(NormalsAreFlatAndMatchWinding(road));
  for (const glm::vec3& n : road.normals) EXPECT_GT(n.y, 0.9999f);
}

// At the 90° turn the two legs' edges meet at (1, 0, 9) and (−1, 0, 11). Each is √2 from the path
// point (0, 0, 10), not 1; an unstretched joint would narrow the road there.
TEST_F(RoadStrip, MitredCornerKeepsTheWidthOnBothLegs) {
  // Going forward (+z) the right side is +x; after the right turn (+x) it is -z.
  EXPECT_TRUE(HasVertex({1, 0, 0}));
  EXPECT_TRUE(HasVertex({-1, 0, 0}));
  EXPECT_TRUE(HasVertex({1, 0, 9}));    // inner corner of the turn
  EXPECT_TRUE(HasVertex({-1, 0, 11}));  // outer corner
  EXPECT_TRUE(HasVertex({10, 0, 9}));
  EXPECT_TRUE(HasVertex({10, 0, 11}));
}

TEST_F(RoadStrip, UvsRunAcrossZeroToOneAndAlongInRoadWidths) {
  float maxV = 0;
  for (const glm::vec2& uv : road.uvs) {
    // The profile has only two points, its ends, so no u may fall between 0 and 1.
    EXPECT_TRUE(uv.x == 0.0f || uv.x == 1.0f);
    maxV = std::max(maxV, uv.y);
  }
  EXPECT_FLOAT_EQ(maxV, 10.0f);  // 20 units of path in widths of 2
}

// Climbing while turning can leave a segment's four corners out of one plane, so each triangle's
// corners are compared with that triangle's own normal. The y check keeps every face within 60° of
// straight up.
TEST(Primitives, ClimbingTurnStaysFlatShadedPerFace) {
  const std::vector<glm::vec2> surface{{-1, 0}, {1, 0}};
  const Mesh ramp = ExtrudeAlongPath(surface, {{0, 0, 0}, {0, 2, 8}, {6, 5, 12}});
  EXPECT_EQ(ramp.Problem(), "");
  EXPECT_TRUE(NormalsAreFlatAndMatchWinding(ramp));
  for (const glm::vec3& n : ramp.normals) EXPECT_GT(n.y, 0.5f);
}

TEST(Primitives, ClosedProfileWithoutCapsIsAnOpenTube) {
  ExtrudeOptions tube;
  tube.closedProfile = true;
  const Mesh pipe = ExtrudeByLength({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, 3, tube);
  // Four walls of two triangles each; caps would add another four.
  EXPECT_EQ(pipe.TriangleCount(), 8u);
  for (std::size_t i = 0; i < pipe.VertexCount(); ++i) {
    // Every wall looks away from the tube's axis.
    const glm::vec2 radial(pipe.positions[i].x, pipe.positions[i].y);
    EXPECT_GT(glm::dot(radial, glm::vec2(pipe.normals[i].x, pipe.normals[i].y)), 0.0f);
  }
}

}  // namespace
}  // namespace voltrix
