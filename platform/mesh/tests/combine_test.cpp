/*
 * Checks that posed meshes merge into one with correct positions, normals, winding, colours and
 * sub-mesh layout. Each case builds its sources from the primitives, places them with Pose and
 * inspects the combined mesh. Signed volume serves as the overall check: it comes out right only
 * when every source keeps its size and its faces still look outward.
 */
#include "platform/mesh/combine.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/mesh/primitives.h"
#include "platform/mesh/tests/mesh_checks.h"

namespace voltrix {
namespace {

using test::NormalsAreFlatAndMatchWinding;
using test::SignedVolume;

// The matrix is translate × rotate × scale, so a vertex is scaled along the mesh's own axes, then
// turned, then moved.
glm::mat4 Pose(const glm::vec3& position, float yawDegrees = 0,
               const glm::vec3& scale = glm::vec3(1)) {
  glm::mat4 m = glm::translate(glm::mat4(1), position);
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  return glm::scale(m, scale);
}

TEST(CombineMeshes, TwoBoxesMergeIntoOneSubMeshAtTheirPoses) {
  const Mesh box = BoxMesh();
  const Mesh both = CombineMeshes({{box, Pose({-2, 0, 0})}, {box, Pose({3, 1, 0}, 0, {2, 2, 2})}});
  EXPECT_EQ(both.Problem(), "");
  EXPECT_EQ(both.SubMeshCount(), 1u);
  EXPECT_EQ(both.TriangleCount(), 24u);
  EXPECT_EQ(both.VertexCount(), 48u);
  const Bounds b = both.LocalBounds();
  // The first box spans x −2.5..−1.5; the second, doubled and centred on (3, 1, 0), spans x 2..4,
  // y 0..2 and z −1..1.
  EXPECT_EQ(b.min, glm::vec3(-2.5f, -0.5f, -1));
  EXPECT_EQ(b.max, glm::vec3(4, 2, 1));
  EXPECT_NEAR(SignedVolume(both), 1.0 + 8.0, 1e-4);
  EXPECT_TRUE(NormalsAreFlatAndMatchWinding(both));
}

TEST(CombineMeshes, KeepingSubMeshesGivesOnePerSourceSubMeshInOrder) {
  Mesh twoMaterials = BoxMesh();
  // Split the box into its first two faces and the rest, as a body with glass would be.
  auto& all = twoMaterials.subMeshes[0];
  // Both halves are copied out through `all` before the assignment replaces the vector it refers
  // to, so `all` must not be used after this statement.
  twoMaterials.subMeshes = {std::vector<std::uint32_t>(all.begin(), all.begin() + 12),
                            std::vector<std::uint32_t>(all.begin() + 12, all.end())};
  const Mesh wedge = WedgeMesh();
  const Mesh kept =
      CombineMeshes({{twoMaterials, Pose({0, 0, 0})}, {wedge, Pose({0, 0, 5})}}, SubMeshMode::Keep);
  ASSERT_EQ(kept.SubMeshCount(), 3u);
  EXPECT_EQ(kept.subMeshes[0].size(), 12u);
  EXPECT_EQ(kept.subMeshes[1].size(), 24u);
  EXPECT_EQ(kept.subMeshes[2].size(), 24u);
  // The wedge's indices were moved past the box's 24 vertices.
  for (std::uint32_t index : kept.subMeshes[2]) EXPECT_GE(index, 24u);
  EXPECT_EQ(kept.Problem(), "");
}

struct MatrixCase {
  const char* name;
  glm::mat4 matrix;
};

// Stretching by (1, 3, 0.5) turns the wedge's slope normal (0, 2, −1) into (0, 2/3, −2) through
// the inverse transpose, which is still perpendicular to the slope; the plain matrix would give
// (0, 6, −0.5). Mirroring reverses the winding, so the corner order has to be swapped back for
// faces to stay outward.
TEST(CombineMeshes, NormalsFollowTheInverseTransposeAndFacesStayOutward) {
  const std::vector<MatrixCase> cases = {
      {"turned", Pose({1, 2, 3}, 37)},
      {"stretched", Pose({0, 0, 0}, 0, {1, 3, 0.5f})},
      {"stretched and turned", Pose({4, 0, -2}, 120, {2, 0.25f, 1})},
      {"mirrored", Pose({0, 0, 0}, 0, {-1, 1, 1})},
      {"mirrored, turned and stretched", Pose({1, 1, 1}, -70, {1.5f, -2, 1})},
  };
  const Mesh wedge = WedgeMesh({1, 1, 2});
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh out = CombineMeshes({{wedge, c.matrix}});
    // Flat normals perpendicular to the transformed faces, and the shell still looks out.
    EXPECT_TRUE(NormalsAreFlatAndMatchWinding(out));
    // A mirroring matrix has a negative determinant but the volume must stay positive: scale (1.5,
    // −2, 1) gives −3, so the wedge of volume 1 must enclose 3.
    const double scale = std::abs(glm::determinant(glm::mat3(c.matrix)));
    EXPECT_NEAR(SignedVolume(out), 1.0 * scale, 1e-4 * scale);
  }
}

TEST(CombineMeshes, ColoursAreKeptAndMissingOnesAreWhite) {
  Mesh tinted = BoxMesh();
  tinted.colors.assign(tinted.VertexCount(), glm::vec4(1, 0, 0, 1));
  const Mesh plain = BoxMesh();
  const Mesh out = CombineMeshes({{plain, glm::mat4(1)}, {tinted, Pose({2, 0, 0})}});
  ASSERT_EQ(out.colors.size(), 48u);
  // Vertices 0 to 23 come from the box without colours and 24 to 47 from the red one, so the first
  // and last entries cover both sources.
  EXPECT_EQ(out.colors[0], glm::vec4(1));
  EXPECT_EQ(out.colors[47], glm::vec4(1, 0, 0, 1));
}

TEST(CombineMeshes, NothingToCombineGivesAnEmptyMeshWithOneSubMesh) {
  const Mesh out = CombineMeshes({});
  EXPECT_EQ(out.VertexCount(), 0u);
  EXPECT_EQ(out.SubMeshCount(), 1u);
  EXPECT_EQ(out.Problem(), "");
}

}  // namespace
}  // namespace voltrix
