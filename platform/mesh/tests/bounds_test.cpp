/*
 * Checks how bounds behave under transforms and at their edges, and how normals are rebuilt on
 * shared and split corners. Shapes come from the primitive builders or from a hand-made
 * tetrahedron, so expected values can be worked out by hand. Rotated results go through ExpectNear
 * because of rounding, while untransformed bounds are compared exactly. The last test breaks a
 * valid box step by step and reads the message that Problem returns.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/mesh/combine.h"
#include "platform/mesh/mesh.h"
#include "platform/mesh/primitives.h"
#include "platform/mesh/tests/mesh_checks.h"

namespace voltrix {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The rotation is applied first and the translation second, so a mesh centred on the origin turns
// in place and its centre lands exactly on `position`.
glm::mat4 Yaw(float degrees, const glm::vec3& position = glm::vec3(0)) {
  return glm::rotate(glm::translate(glm::mat4(1), position), glm::radians(degrees),
                     glm::vec3(0, 1, 0));
}

struct RotationCase {
  float yaw;
  glm::vec3 size;
};

TEST(WorldBounds, BoxUnderRotationCoversItsTurnedCorners) {
  // A 2 × 1 × 1 box: a quarter turn swaps x and z; 45° widens both to (2 + 1) / sqrt 2.
  const float diagonal = 3.0f / std::sqrt(2.0f);
  const RotationCase cases[] = {
      {0, {2, 1, 1}}, {90, {1, 1, 2}}, {45, {diagonal, 1, diagonal}}, {180, {2, 1, 1}}};
  const Mesh box = BoxMesh({2, 1, 1});
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.yaw);
    const Bounds b = WorldBounds(box, Yaw(c.yaw, {10, 0, -5}));
    ExpectNear(b.Size(), c.size);
    ExpectNear(b.Center(), {10, 0, -5});
    // The box's own corners are its bounds' corners, so the corner shortcut agrees.
    const Bounds loose = box.LocalBounds().TransformedBy(Yaw(c.yaw, {10, 0, -5}));
    ExpectNear(loose.Size(), c.size);
  }
}

// A turned local box is measured by its corners, so at 30° its width grows to 2 × (cos 30° + sin
// 30°) ≈ 2.73. The pillar's own corners stand 11.25° apart, the nearest 3.75° off the x axis,
// which gives 2 × cos 3.75° ≈ 1.996.
TEST(WorldBounds, ExactBoundsAreTighterThanTurnedLocalBoundsForRoundShapes) {
  const Mesh pillar = CylinderMesh(1, 2, 32);
  const glm::mat4 turned = Yaw(30);
  const Bounds exact = WorldBounds(pillar, turned);
  const Bounds loose = pillar.LocalBounds().TransformedBy(turned);
  EXPECT_LT(exact.Size().x, loose.Size().x - 0.3f);
  EXPECT_NEAR(exact.Size().x, 2.0f, 0.02f);
}

TEST(Bounds, ContainsAndIntersectsIncludeTheFaces) {
  // Spans x −2..2, y 0..2 and z −2..2, so (2, 0, −2) below is exactly a corner.
  const Bounds zone = Bounds::FromCenterSize({0, 1, 0}, {4, 2, 4});
  EXPECT_TRUE(zone.Contains({2, 0, -2}));
  EXPECT_TRUE(zone.Contains({0, 1, 0}));
  EXPECT_FALSE(zone.Contains({2.001f, 1, 0}));
  EXPECT_FALSE(Bounds{}.Contains({0, 0, 0}));
  // This box starts at x = 2 and only touches the zone's face; the next one starts at 2.1 and
  // leaves a gap.
  EXPECT_TRUE(zone.Intersects(Bounds::FromCenterSize({3, 1, 0}, {2, 1, 1})));
  EXPECT_FALSE(zone.Intersects(Bounds::FromCenterSize({3.1f, 1, 0}, {2, 1, 1})));
  EXPECT_FALSE(zone.Intersects(Bounds{}));
}

TEST(Bounds, EncapsulatingEmptyBoundsChangesNothing) {
  Bounds b = Bounds::FromCenterSize({1, 1, 1}, {2, 2, 2});
  b.Encapsulate(Bounds{});
  EXPECT_EQ(b.min, glm::vec3(0));
  EXPECT_EQ(b.max, glm::vec3(2));
  Bounds grown;
  grown.Encapsulate(b);
  EXPECT_FALSE(grown.empty);
  EXPECT_EQ(grown.max, glm::vec3(2));
}

// A tetrahedron whose four corners are shared by its faces, as imported meshes are.
Mesh SharedTetrahedron() {
  Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  // Each face is wound to look outward: 0, 1, 2 gives (0, −1, 0), and the slanted face 1, 3, 2
  // gives (1, 1, 1) before normalising.
  m.subMeshes = {{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2}};
  return m;
}

TEST(RecalculateNormals, SharedCornersAverageTheirFacesWeightedByArea) {
  Mesh tetra = SharedTetrahedron();
  RecalculateNormals(tetra);
  ASSERT_EQ(tetra.normals.size(), 4u);
  EXPECT_GT(test::SignedVolume(tetra), 0.0);
  // The corner at the origin touches three equal right-angled faces.
  ExpectNear(tetra.normals[0], glm::normalize(glm::vec3(-1, -1, -1)));
  for (const glm::vec3& n : tetra.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
}

TEST(RecalculateNormals, RestoresFlatNormalsOfALowPolyMesh) {
  Mesh wedge = WedgeMesh({3, 1, 2});
  const std::vector<glm::vec3> original = wedge.normals;
  // Overwrites the normals with one wrong direction, so the comparison passes only if they are
  // really recomputed from the triangles.
  for (glm::vec3& n : wedge.normals) n = glm::vec3(0, 0, 1);
  RecalculateNormals(wedge);
  for (std::size_t i = 0; i < original.size(); ++i) ExpectNear(wedge.normals[i], original[i]);
}

TEST(MakeFlatShaded, GivesEachTriangleItsOwnCornersAndFaceNormal) {
  Mesh tetra = SharedTetrahedron();
  tetra.colors.assign(4, glm::vec4(0.5f));
  MakeFlatShaded(tetra);
  // Four triangles with three corners each need 12 vertices, and the colours must be copied along
  // with the corners.
  EXPECT_EQ(tetra.VertexCount(), 12u);
  EXPECT_EQ(tetra.TriangleCount(), 4u);
  EXPECT_EQ(tetra.colors.size(), 12u);
  EXPECT_EQ(tetra.Problem(), "");
  EXPECT_TRUE(test::NormalsAreFlatAndMatchWinding(tetra));
}

TEST(MeshProblem, NamesWhatIsInconsistent) {
  Mesh m = BoxMesh();
  // 36 indices plus one is not a multiple of three. The two zeros added below make 39, which
  // completes the triangle and lets the out-of-range index 99 be reported instead.
  m.subMeshes[0].push_back(99);
  EXPECT_NE(m.Problem().find("whole triangles"), std::string::npos);
  m.subMeshes[0].insert(m.subMeshes[0].end(), {0, 0});
  EXPECT_NE(m.Problem().find("vertex 99"), std::string::npos);
  m = BoxMesh();
  m.uvs.pop_back();
  EXPECT_NE(m.Problem().find("UVs"), std::string::npos);
}

}  // namespace
}  // namespace voltrix
