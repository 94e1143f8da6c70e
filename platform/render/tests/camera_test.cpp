/*
 * Checks the camera's projection maths and its lookup functions without a window or any drawing.
 * The projection tests share a fixture camera with a 60 degree field of view and an aspect of 2,
 * so expected viewport positions can be worked out by hand from the tangent of half the angle.
 * They go from world to viewport, back again, and out along rays. The lookup tests build cameras
 * of their own and use the static functions that pick the main camera and order the list.
 */
#include "platform/render/camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using test::EngineFixture;
using CameraLookup = test::EngineFixture;

// The camera keeps the pose its new object starts with until a test calls Pose, and the tests
// count on that being the origin, looking along +z.
class CameraMaths : public EngineFixture {
 protected:
  // The fixed aspect keeps the expected values independent of the current screen size; the screen
  // test has to call ResetAspect first.
  CameraMaths() {
    GameObject* o = GameObject::Create("Camera");
    camera = o->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    camera->SetAspect(2.0f);
  }
  void Pose(const glm::vec3& position, const glm::vec3& eulerDegrees) {
    camera->transform().SetPosition(position);
    camera->transform().SetRotation(QuatFromEuler(eulerDegrees));
  }
  Camera* camera = nullptr;
  // Half of the 60 degrees set in the constructor, about 0.577. Change both together, or the
  // expected frustum edges no longer match the camera.
  const float tanHalf = std::tan(glm::radians(30.0f));
};

// Viewport points carry x and y as fractions of the view and z as a depth in world units, and the
// one tolerance covers all three.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraMaths, PointAheadLandsInTheMiddleAtItsDistance) {
  ExpectNear(camera->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
}

TEST_F(CameraMaths, RightAndUpOfTheViewAxisLandRightAndUpOnScreen) {
  // Looking along +z with y up: +x is to the right, +y up, (0, 0) the bottom left.
  const glm::vec3 right = camera->WorldToViewportPoint({1, 0, 10});
  EXPECT_GT(right.x, 0.5f);
  // One unit sideways at depth 10 is a slope of 0.1. The half width of the view has slope 0.577 *
  // 2 = 1.155, so the point lies 0.087 of the way to the edge, at x = 0.543.
  EXPECT_NEAR(right.x, 0.5f + 0.5f * 0.1f / (tanHalf * 2.0f), 1e-5f);
  EXPECT_GT(camera->WorldToViewportPoint({0, 1, 10}).y, 0.5f);
  EXPECT_LT(camera->WorldToViewportPoint({-1, -1, 10}).x, 0.5f);
}

TEST_F(CameraMaths, FrustumEdgesLandOnTheViewportEdges) {
  const float d = 8.0f;
  // At depth 8 the upper edge is 8 * 0.577 = 4.62 above the axis, which must map to exactly y = 1.
  ExpectNear(camera->WorldToViewportPoint({0, d * tanHalf, d}), {0.5f, 1.0f, d});
  ExpectNear(camera->WorldToViewportPoint({0, -d * tanHalf, d}), {0.5f, 0.0f, d});
  // Horizontally the aspect of 2 widens the view.
  ExpectNear(camera->WorldToViewportPoint({2 * d * tanHalf, 0, d}), {1.0f, 0.5f, d});
  ExpectNear(camera->WorldToViewportPoint({-2 * d * tanHalf, 0, d}), {0.0f, 0.5f, d});
}

TEST_F(CameraMaths, TurnedCameraSeesItsOwnRightOnTheRight) {
  // A quarter turn right looks along +x; its right is then -z.
  Pose({5, 2, 0}, {0, 90, 0});
  ExpectNear(camera->WorldToViewportPoint({15, 2, 0}), {0.5f, 0.5f, 10});
  EXPECT_GT(camera->WorldToViewportPoint({15, 2, -1}).x, 0.5f);
  // Something behind the camera has a negative depth.
  EXPECT_LT(camera->WorldToViewportPoint({0, 2, 0}).z, 0.0f);
}

TEST_F(CameraMaths, ViewportAndWorldRoundTrip) {
  Pose({3, 4, -7}, {25, -40, 10});
  // Centre, two opposite corners and an uneven point, with depths from 1 to 400. The looser
  // tolerance below leaves room for float rounding at the far end.
  const glm::vec3 points[] = {{0.5f, 0.5f, 5}, {0, 0, 1}, {1, 1, 30}, {0.2f, 0.9f, 400}};
  for (const glm::vec3& v : points) {
    SCOPED_TRACE(v.x);
    ExpectNear(camera->WorldToViewportPoint(camera->ViewportToWorldPoint(v)), v, 2e-3f);
  }
}

TEST_F(CameraMaths, ViewportRaysStartOnTheNearPlaneAndPassThroughTheirPoint) {
  Pose({1, 2, 3}, {10, 30, 0});
  const Ray middle = camera->ViewportPointToRay({0.5f, 0.5f, 0});
  ExpectNear(middle.direction, camera->transform().Forward());
  // Projecting the offset from the camera onto the view direction gives the depth of the ray's
  // start, which must equal the near plane distance.
  EXPECT_NEAR(glm::dot(middle.origin - camera->transform().Position(), middle.direction),
              camera->nearClipPlane, 1e-4f);
  const Ray corner = camera->ViewportPointToRay({0.25f, 0.75f, 0});
  // Any point along the ray must project back to the viewport position it came from. The depth is
  // not compared, because 50 units along a slanted ray is not a depth of 50.
  const glm::vec3 v = camera->WorldToViewportPoint(corner.GetPoint(50));
  EXPECT_NEAR(v.x, 0.25f, 1e-4f);
  EXPECT_NEAR(v.y, 0.75f, 1e-4f);
}

TEST_F(CameraMaths, ScreenPointsArePixelsOfTheScreen) {
  camera->ResetAspect();
  Screen::SetSize(640, 480);
  const glm::vec3 p = camera->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(p.x, 320, 1e-3f);
  EXPECT_NEAR(p.y, 240, 1e-3f);
  EXPECT_FLOAT_EQ(camera->Aspect(), 640.0f / 480.0f);
  // Pixel (640, 480) is the upper right corner, as screen y runs upward, so the ray leans toward
  // +x and +y.
  const Ray ray = camera->ScreenPointToRay({640, 480, 0});
  EXPECT_GT(ray.direction.x, 0.0f);
  EXPECT_GT(ray.direction.y, 0.0f);
  // The screen size is static state that the fixture does not own, so 640 x 480 is not left behind
  // for later tests.
  Screen::SetSize(1280, 720);
}

TEST_F(CameraMaths, ScaleOnTheCameraObjectDoesNotDistortTheView) {
  camera->transform().SetLocalScale({3, 0.5f, 2});
  // A point on the upper edge must stay there. If the z scale of 2 got into the view matrix, the
  // depth would come out as 4 instead of 8.
  ExpectNear(camera->WorldToViewportPoint({0, 8 * tanHalf, 8}), {0.5f, 1.0f, 8});
}

TEST_F(CameraLookup, MainCameraIsTheFirstActiveOneTaggedMainCamera) {
  GameObject* untagged = GameObject::Create("Other");
  untagged->AddComponent<Camera>();
  GameObject* first = GameObject::Create("First");
  first->tag = "MainCamera";
  Camera* firstCamera = first->AddComponent<Camera>();
  GameObject* second = GameObject::Create("Second");
  second->tag = "MainCamera";
  Camera* secondCamera = second->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), firstCamera);
  // Switching off the object and switching off the component both take a camera out of the search.
  // The untagged camera is still active at the end, yet the result is null.
  first->SetActive(false);
  EXPECT_EQ(Camera::Main(), secondCamera);
  secondCamera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraLookup, CamerasDrawInIncreasingDepth) {
  Camera* late = GameObject::Create("Late")->AddComponent<Camera>();
  late->depth = 5;
  Camera* early = GameObject::Create("Early")->AddComponent<Camera>();
  early->depth = -1;
  Camera* middle = GameObject::Create("Middle")->AddComponent<Camera>();
  // Creation order is late, early, middle, so the list has to be sorted. Middle keeps the default
  // depth, which must lie between -1 and 5.
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{early, middle, late}));
}

}  // namespace
}  // namespace voltrix
