/*
 * Checks how tyre marks are laid as sections, linked into strips, recycled, faded and turned into
 * a mesh. The index returned by one AddSkidMark call goes into the next to continue a strip, while
 * -1 starts another. OpacityAt and BuildMesh take the viewing time as an argument, so fading is
 * tested without running frames.
 */
#include "platform/render/skid_marks.h"

#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/mesh/tests/mesh_checks.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

class Skids : public test::EngineFixture {
 protected:
  Skids() {
    marks = GameObject::Create("SkidMarks")->AddComponent<SkidMarks>();
    marks->markWidth = 0.4f;
    marks->groundOffset = 0.05f;
  }
  // Lays a straight strip along +z from z0, one section per unit; gives the last index.
  int Strip(float x, float z0, int sections, float opacity = 1.0f) {
    int last = -1;
    // Feeding the returned index back in is what joins the sections; the initial -1 leaves the
    // first unlinked.
    for (int i = 0; i < sections; ++i)
      last = marks->AddSkidMark({x, 0, z0 + static_cast<float>(i)}, {0, 1, 0}, opacity, last);
    return last;
  }
  SkidMarks* marks = nullptr;
};

TEST_F(Skids, AStripOfSectionsGivesOneQuadPerStep) {
  Strip(0, 0, 5);
  EXPECT_EQ(marks->SectionCount(), 5);
  EXPECT_FALSE(marks->IsLinked(0));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(marks->IsLinked(i)) << i;
  const Mesh mesh = marks->BuildMesh(0);
  EXPECT_EQ(mesh.Problem(), "");
  // Five sections have four steps between them, at two triangles per quad.
  EXPECT_EQ(mesh.TriangleCount(), 8u);
  // Every quad faces along the surface normal.
  const auto& idx = mesh.subMeshes[0];
  for (std::size_t t = 0; t < idx.size(); t += 3)
    EXPECT_GT(test::WindingNormal(mesh, idx[t], idx[t + 1], idx[t + 2]).y, 0.999f);
}

TEST_F(Skids, MinusOneStartsANewStripThatIsNotJoinedToTheLast) {
  Strip(0, 0, 3);
  Strip(5, 0, 4);
  EXPECT_EQ(marks->BuildMesh(0).TriangleCount(), 2u * 2 + 3u * 2);
  // Index 3 is the second strip's first section, since the first strip took 0 to 2.
  EXPECT_FALSE(marks->IsLinked(3));
}

TEST_F(Skids, EdgesLieHalfTheWidthEitherSideOfTravelLiftedOffTheGround) {
  Strip(2, 0, 3);
  for (int i = 0; i < 3; ++i) {
    const SkidSection& s = marks->Section(i);
    // Travelling +z on level ground, the right-hand edge is toward +x.
    EXPECT_NEAR(s.right.x, 2.2f, 1e-5f) << i;
    // Half of the 0.4 width is 0.2, so the edges around x = 2 are 1.8 and 2.2.
    EXPECT_NEAR(s.left.x, 1.8f, 1e-5f) << i;
    EXPECT_NEAR(s.left.y, 0.05f, 1e-6f);
  }
}

TEST_F(Skids, ASectionTooCloseToTheLastIsNotLaid) {
  const int first = marks->AddSkidMark({0, 0, 0}, {0, 1, 0}, 1, -1);
  // A rejected section returns the previous index, so a caller can keep passing the result on.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 0.05f}, {0, 1, 0}, 1, first), first);
  EXPECT_EQ(marks->SectionCount(), 1);
  EXPECT_NE(marks->AddSkidMark({0, 0, 0.5f}, {0, 1, 0}, 1, first), first);
}

TEST_F(Skids, TheRingOverwritesTheOldestAndBreaksWhatHungOnIt) {
  marks->maxSections = 4;
  const int last = Strip(0, 0, 6);
  EXPECT_EQ(marks->SectionCount(), 4);
  // Six sections in four slots land in 0, 1, 2, 3, 0, 1.
  EXPECT_EQ(last, 1);  // slots 0 and 1 were reused
  // Slot 2 held the third section; its predecessor (slot 1) is now the sixth: broken.
  EXPECT_FALSE(marks->IsLinked(2));
  EXPECT_TRUE(marks->IsLinked(3));
  // Slot 0 holds the fifth section and follows slot 3, so links survive the wrap.
  EXPECT_TRUE(marks->IsLinked(0));
  EXPECT_TRUE(marks->IsLinked(1));
  EXPECT_EQ(marks->BuildMesh(0).TriangleCount(), 3u * 2);
}

TEST_F(Skids, MarksFadeAfterTheirDelay) {
  marks->fadeDelay = 10;
  marks->fadeDuration = 4;
  Strip(0, 0, 2, 0.8f);
  EXPECT_FLOAT_EQ(marks->OpacityAt(1, 9.0f), 0.8f);
  // Two seconds into the four-second fade, half of 0.8 remains.
  EXPECT_FLOAT_EQ(marks->OpacityAt(1, 12.0f), 0.4f);
  EXPECT_FLOAT_EQ(marks->OpacityAt(1, 20.0f), 0.0f);
  const Mesh half = marks->BuildMesh(12.0f);
  ASSERT_EQ(half.colors.size(), 4u);
  EXPECT_FLOAT_EQ(half.colors[0].a, marks->color.a * 0.4f);
  EXPECT_EQ(marks->BuildMesh(20.0f).TriangleCount(), 0u);
}

TEST_F(Skids, TheLayingTimeIsGameTime) {
  // 50 frames at 50 per second bring game time to one second.
  HeadlessDriver(engine, 50.0f).RunFrames(50);
  const int index = marks->AddSkidMark({0, 0, 0}, {0, 1, 0}, 2.0f, -1);
  EXPECT_NEAR(marks->Section(index).time, 1.0f, 1e-4f);
  EXPECT_EQ(marks->Section(index).opacity, 1.0f);  // clamped
}

TEST_F(Skids, ClearingForgetsEveryMark) {
  const int last = Strip(0, 0, 3);
  const std::uint64_t version = marks->Version();
  marks->Clear();
  EXPECT_EQ(marks->SectionCount(), 0);
  EXPECT_NE(marks->Version(), version);
  // An index from before the clear starts a fresh strip.
  marks->AddSkidMark({0, 0, 9}, {0, 1, 0}, 1, last);
  // The old index 2 no longer names a section, so the new one lands unlinked in slot 0.
  EXPECT_FALSE(marks->IsLinked(0));
}

}  // namespace
}  // namespace voltrix
