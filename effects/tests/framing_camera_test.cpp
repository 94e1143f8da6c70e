#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/maths.h"
#include "effects/framing_camera.h"

namespace voltrix {
namespace {

class FramingCameraTest : public ::testing::Test {
 protected:
  FramingCameraTest() {
    GameObject* camObject = GameObject::Create("LevelCamera");
    // Looking down at the road from behind, as the level screen's camera does.
    camObject->transform().SetRotation(QuatFromEuler({60, 0, 0}));
    cam = camObject->AddComponent<Camera>();
    cam->SetAspect(16.0f / 9.0f);
    fit = camObject->AddComponent<CamMoveToFit>();
    fit->thisCam = cam;
    fit->blockSize = 4.0f;
    fit->levelScreenCenter = {0.5f, 0.45f};
    fit->zoomHeight = 0.8f;
    road = GameObject::Create("Track");
  }
  GameObject* Tile(glm::vec3 at, bool active = true, const char* tag = "RoadTile") {
    GameObject* tile = GameObject::Create("Tile", &road->transform());
    tile->tag = tag;
    tile->transform().SetPosition(at);
    tile->SetActive(active);
    return tile;
  }
  // A road of the usual size: tiles every 20 units, turning and climbing.
  void UsualRoad() {
    for (int i = 0; i < 8; ++i) Tile({i * 6.0f - 20.0f, i * 1.5f, i * 20.0f});
  }
  Engine engine;
  Camera* cam;
  CamMoveToFit* fit;
  GameObject* road;
};

TEST_F(FramingCameraTest, BoxOfTilesAtPositiveCoordinatesReachesBackToTheOrigin) {
  Tile({10, 2, 20});
  Tile({30, 5, 60});
  Tile({500, 500, 500}, false);            // hidden tiles are not measured
  Tile({-50, 0, -50}, true, "Untagged");   // nor are other objects
  const Bounds box = fit->RoadBox(*road);
  EXPECT_FLOAT_EQ(box.min.x, -4.0f);
  EXPECT_FLOAT_EQ(box.max.x, 34.0f);
  EXPECT_FLOAT_EQ(box.min.y, 0.0f);  // the height gets no margin
  EXPECT_FLOAT_EQ(box.max.y, 5.0f);
  EXPECT_FLOAT_EQ(box.min.z, -4.0f);
  EXPECT_FLOAT_EQ(box.max.z, 64.0f);
}

TEST_F(FramingCameraTest, FramedRoadSitsOnTheWantedPointWithItsTopAtTheZoomHeight) {
  UsualRoad();
  fit->ViewEntireObject(*road);
  // Centred before the zoom (which comes last and is not followed by re-centring).
  EXPECT_NEAR(fit->screenPoint.x, 0.5f, CamMoveToFit::kCentreTolerance);
  EXPECT_NEAR(fit->screenPoint.y, 0.45f, CamMoveToFit::kCentreTolerance);
  EXPECT_GE(cam->WorldToViewportPoint(fit->upperCorner).y, 0.8f);
  EXPECT_LE(cam->WorldToViewportPoint(fit->upperCorner).y, 0.81f);
  EXPECT_GT(fit->lastMoves.z, 0);
  EXPECT_LT(fit->lastMoves.z, CamMoveToFit::kMaxMoves);
  // The camera never turns.
  EXPECT_NEAR(fit->transform().EulerAngles().x, 60.0f, 1e-3f);
}

TEST_F(FramingCameraTest, PointAlreadyCentredCausesNoSidewaysOrVerticalMove) {
  UsualRoad();
  fit->ViewEntireObject(*road);
  fit->CenterOnPoint(fit->lastBounds, {0.5f, 0.45f}, false);
  const glm::vec3 before = fit->transform().Position();
  const glm::vec2 here(fit->screenPoint.x, fit->screenPoint.y);
  fit->CenterOnPoint(fit->lastBounds, here + glm::vec2(0.004f, -0.004f), false);
  EXPECT_EQ(fit->lastMoves, glm::ivec3(0));
  EXPECT_EQ(fit->transform().Position(), before);
}

TEST_F(FramingCameraTest, UnreachablePointStopsAfterTheMostMovesOnEachAxis) {
  Tile({0, 0, 30});
  fit->ViewEntireObject(*road);
  // Behind the camera the projection flips, so a point far off screen is never reached.
  fit->CenterOnPoint(fit->lastBounds, {40.0f, -40.0f}, false);
  EXPECT_EQ(fit->lastMoves.x, CamMoveToFit::kMaxMoves);
  EXPECT_EQ(fit->lastMoves.y, CamMoveToFit::kMaxMoves);
}

TEST_F(FramingCameraTest, SideMenuShiftsTheRoadIntoTheRestOfTheScreen) {
  GameObject* canvas = GameObject::Create("Canvas");
  RectTransform* rect = canvas->AddComponent<RectTransform>();
  rect->SetSize({1600, 900});
  fit->uiCanvas = rect;
  fit->offsetMenuSize = 400.0f;
  fit->offsetCenter.y = 0.45f;
  UsualRoad();
  // Framed from far enough back that the whole box stays in front of the camera.
  fit->lastBounds = fit->RoadBox(*road);
  fit->transform().SetPosition(fit->lastBounds.Center() - 300.0f * fit->transform().Forward());
  fit->OffsetCameraOnPoint();
  EXPECT_FLOAT_EQ(fit->offsetCenter.x, 0.625f);
  // The vertical moves of a tilted camera change the depths, so x drifts a little after them.
  EXPECT_NEAR(fit->screenPoint.x, 0.625f, 0.02f);
  EXPECT_EQ(fit->lastMoves.z, 0);  // no zoom
}


// A camera turned to look across the roads' diagonal, as the level screen's is: every road,
// whichever way it runs from the start, ends up whole on screen with its far corner on top.
TEST(FramingCameraTurned, EveryCornerOfTheBoxStaysOnScreenWithTheFarCornerHighest) {
  struct Layout {
    const char* name;
    std::vector<glm::vec3> tiles;
  };
  const Layout layouts[] = {
      {"straight ahead", {{0, 0, 40}, {0, 0, 80}, {0, 0, 120}, {0, 0, 160}}},
      {"turning right", {{0, 0, 40}, {20, 0, 70}, {60, 0, 80}, {100, 0, 80}}},
      {"turning left and climbing", {{0, 2, 40}, {-25, 6, 65}, {-60, 10, 75}}},
      {"hairpin back past the start", {{0, 0, 50}, {-30, 0, 70}, {-40, 0, 20}, {-40, 0, -30}}},
      {"short", {{0, 0, 20}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Engine engine;
    GameObject* camObject = GameObject::Create("LevelCamera");
    camObject->transform().SetRotation(QuatFromEuler({50, -45, 0}));
    Camera* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 40.0f;
    cam->SetAspect(16.0f / 9.0f);
    CamMoveToFit* fit = camObject->AddComponent<CamMoveToFit>();
    fit->thisCam = cam;
    fit->blockSize = 8.0f;
    fit->levelScreenCenter = {0.55f, 0.52f};
    fit->zoomHeight = 0.84f;
    GameObject* road = GameObject::Create("Track");
    for (const glm::vec3& at : layout.tiles) {
      GameObject* tile = GameObject::Create("Tile", &road->transform());
      tile->tag = "RoadTile";
      tile->transform().SetPosition(at);
    }
    fit->ViewEntireObject(*road);
    ASSERT_LT(fit->lastMoves.z, CamMoveToFit::kMaxMoves);
    const float top = cam->WorldToViewportPoint(fit->upperCorner).y;
    const Bounds& box = fit->lastBounds;
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z);
      const glm::vec3 v = cam->WorldToViewportPoint(p);
      EXPECT_GT(v.z, 0.0f) << corner;
      EXPECT_GE(v.x, 0.0f) << corner;
      EXPECT_LE(v.x, 1.0f) << corner;
      EXPECT_GE(v.y, 0.0f) << corner;
      EXPECT_LE(v.y, top + 1e-4f) << corner;
    }
  }
}

// The level screen's camera in a landscape and a portrait window: the road is whole in both,
// and as large as the window's narrower measure lets it be. Landscape frames it by its top
// corner's height; portrait, where that height would push its sides out, by its width.
TEST(FramingCameraAspect, TheRoadIsWholeAndFillsTheViewAtEitherAspect) {
  const std::vector<glm::vec3> layouts[] = {
      {{0, 0, 40}, {20, 0, 70}, {60, 0, 80}, {100, 0, 80}},
      {{0, 0, 40}, {0, 0, 80}, {0, 0, 120}, {0, 0, 160}},
      {{0, 0, 50}, {-30, 0, 70}, {-40, 0, 20}, {-40, 0, -30}},
  };
  const struct {
    const char* name;
    float aspect;
    bool byWidth;
  } windows[] = {{"1920x1080", 1920.0f / 1080.0f, false}, {"1080x1920", 1080.0f / 1920.0f, true}};
  for (const auto& window : windows) {
    for (std::size_t layout = 0; layout < std::size(layouts); ++layout) {
      SCOPED_TRACE(std::string(window.name) + " layout " + std::to_string(layout));
      Engine engine;
      GameObject* camObject = GameObject::Create("LevelCamera");
      camObject->transform().SetRotation(QuatFromEuler({50, -45, 0}));
      Camera* cam = camObject->AddComponent<Camera>();
      cam->fieldOfView = 40.0f;
      cam->SetAspect(window.aspect);
      CamMoveToFit* fit = camObject->AddComponent<CamMoveToFit>();
      fit->thisCam = cam;
      fit->blockSize = 8.0f;
      fit->levelScreenCenter = {0.55f, 0.52f};
      fit->zoomHeight = 0.84f;
      GameObject* road = GameObject::Create("Track");
      for (const glm::vec3& at : layouts[layout]) {
        GameObject* tile = GameObject::Create("Tile", &road->transform());
        tile->tag = "RoadTile";
        tile->transform().SetPosition(at);
      }
      fit->ViewEntireObject(*road);
      ASSERT_LT(fit->lastMoves.z, CamMoveToFit::kMaxMoves);
      const Bounds& box = fit->lastBounds;
      glm::vec2 low(1.0f), high(0.0f);
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 v = cam->WorldToViewportPoint({(corner & 1) ? box.max.x : box.min.x,
                                                       (corner & 2) ? box.max.y : box.min.y,
                                                       (corner & 4) ? box.max.z : box.min.z});
        EXPECT_GT(v.z, 0.0f) << corner;
        low = glm::min(low, glm::vec2(v));
        high = glm::max(high, glm::vec2(v));
      }
      EXPECT_GE(low.x, 0.0f);
      EXPECT_LE(high.x, 1.0f);
      EXPECT_GE(low.y, 0.0f);
      EXPECT_LE(high.y, 1.0f);
      const float top = cam->WorldToViewportPoint(fit->upperCorner).y;
      if (window.byWidth) {
        // Far enough back for the sides, and no farther.
        EXPECT_GE(high.x - low.x, CamMoveToFit::kWidthFill - 0.02f);
        EXPECT_LE(top, fit->zoomHeight);
      } else {
        EXPECT_GE(top, fit->zoomHeight);
        EXPECT_LE(top, fit->zoomHeight + CamMoveToFit::kZoomBand);
        EXPECT_LE(high.x - low.x, CamMoveToFit::kWidthFill);
      }
    }
  }
}

// A portrait window's side menu stands above the road: the road stays in the middle, where a
// landscape window shifts it into what the menu leaves beside it.
TEST_F(FramingCameraTest, InAPortraitWindowTheSideMenuLeavesTheRoadInTheMiddle) {
  GameObject* canvas = GameObject::Create("Canvas");
  RectTransform* rect = canvas->AddComponent<RectTransform>();
  rect->SetSize({900, 1600});
  fit->uiCanvas = rect;
  fit->offsetMenuSize = 400.0f;
  fit->offsetCenter.y = 0.45f;
  cam->SetAspect(9.0f / 16.0f);
  UsualRoad();
  fit->lastBounds = fit->RoadBox(*road);
  fit->transform().SetPosition(fit->lastBounds.Center() - 300.0f * fit->transform().Forward());
  fit->OffsetCameraOnPoint();
  EXPECT_FLOAT_EQ(fit->offsetCenter.x, 0.5f);
  EXPECT_NEAR(fit->screenPoint.x, 0.5f, 0.02f);
}

}  // namespace
}  // namespace voltrix
