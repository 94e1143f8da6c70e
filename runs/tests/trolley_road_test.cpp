// Runaway Trolley: a trolley of powder on four single ray-cast wheels stands on the road. Rammed
// and let go at the right speed, it rolls on alone and comes to rest in the delivery zone; a car
// that keeps on behind it shoves it past the zone and off the road's end, where it burns. The
// lamps beside it warm up as the road is built, the hazard board at the road's end runs, and the
// trolley knocks when the car strikes it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/material_value.h"
#include "effects/texture_scroll.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/util/log.h"
#include "runs/headless_run.h"
#include "simulation/single_raycast_wheel.h"

namespace voltrix {
namespace {

constexpr const char* kPack = "Machine Works";
constexpr const char* kRoad = "Runaway Trolley";

template <class T>
std::vector<T*> Live() {
  std::vector<T*> out;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    GameObject* o = slot.object.get();
    if (!o || o->IsBeingDestroyed() || !o->ActiveInHierarchy()) continue;
    for (T* c : o->GetComponents<T>()) out.push_back(c);
  }
  return out;
}

GameObject* Trolley() {
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    GameObject* o = slot.object.get();
    if (o && !o->IsBeingDestroyed() && o->ActiveInHierarchy() && o->name == "Trolley" && o->GetComponent<RigidBody>())
      return o;
  }
  return nullptr;
}

RunOptions Options(const std::string& program) {
  RunOptions o;
  o.pack = kPack;
  o.road = kRoad;
  o.vehicle = "Cruiser";
  o.program = program;
  o.maxSeconds = 20.0f;
  return o;
}

std::string ReferenceProgram() {
  const GameContentRead read = LoadGameContent();
  EXPECT_TRUE(read.content) << read.error;
  if (!read.content) return {};
  for (const PackContent& pack : read.content->packs)
    for (const RoadContent& road : pack.roads)
      if (road.name == kRoad) return road.reference.program;
  ADD_FAILURE() << "no road named " << kRoad;
  return {};
}

TEST(RunawayTrolley, TheRammedTrolleyRollsOnAloneAndStopsInTheZone) {
  Log::SetStderr(false);
  RunOptions options = Options(ReferenceProgram());
  bool knocked = false;
  float lowestLamp = 10.0f;
  options.frameEvery = 0.02f;
  options.onFrame = [&](const glm::vec3&, const glm::quat&, float) {
    if (GameObject* trolley = Trolley())
      if (const AudioSource* knock = trolley->GetComponent<AudioSource>()) knocked = knocked || knock->IsPlaying();
    for (const MaterialValue* lamp : Live<MaterialValue>())
      if (lamp->materialTarget) lowestLamp = std::min(lowestLamp, lamp->materialTarget->GetFloat("_Brightness"));
  };
  std::vector<SingleRaycastWheel*> wheels;
  glm::vec3 trolleyAt{0.0f}, zoneAt{0.0f};
  glm::vec2 chevronOffset{0.0f};
  float lampAtEnd = 0.0f;
  options.afterRun = [&] {
    wheels = Live<SingleRaycastWheel>();
    if (GameObject* trolley = Trolley()) {
      trolleyAt = trolley->transform().Position();
      for (SingleRaycastWheel* w : wheels) {
        EXPECT_EQ(w->thisRigid.Get(), trolley->GetComponent<RigidBody>());
        EXPECT_TRUE(w->grounded) << w->gameObject().name;
        EXPECT_GT(w->wheelSize, 0.45f);
      }
    }
    for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
      if (GameObject* o = slot.object.get(); o && o->ActiveInHierarchy() && o->CompareTag("FinishZone"))
        zoneAt = o->transform().Position();
    for (const TextureScroll* scroll : Live<TextureScroll>())
      if (scroll->targetMat) chevronOffset = scroll->targetMat->GetTextureOffset();
    for (const MaterialValue* lamp : Live<MaterialValue>())
      if (lamp->materialTarget) lampAtEnd = lamp->materialTarget->GetFloat("_Brightness");
  };
  const RunReport report = RunRoad(options);
  ASSERT_TRUE(report.Ok()) << report.error;
  EXPECT_EQ(report.outcome, "complete") << report.failure;
  EXPECT_TRUE(report.completeAward && report.timeAward && report.commandAward);
  // Four wheels of its own carry it, and it stands in the zone.
  ASSERT_EQ(wheels.size(), 4u);
  EXPECT_NEAR(glm::distance(glm::vec2(trolleyAt.x, trolleyAt.z), glm::vec2(zoneAt.x, zoneAt.z)), 0.0f, 4.0f);
  // The car stopped well short of it: the trolley rolled the last of the way by itself.
  EXPECT_GT(glm::distance(report.position, trolleyAt), 8.0f) << report.position.x << ", " << report.position.z;
  EXPECT_TRUE(knocked) << "the car struck the trolley without a sound";
  // The lamps came up from dim to full while the road stood; the hazard stripes ran.
  EXPECT_LT(lowestLamp, 0.5f);
  EXPECT_FLOAT_EQ(lampAtEnd, 1.6f);
  EXPECT_GT(chevronOffset.x, 2.0f);
}

// The road needs both halves of the answer. A single command (any type and strength, every
// tenth of a second at full throttle, every half second otherwise) either loses the trolley off
// the end or, pushing it all the way at a crawl, is far behind the time goal.
TEST(RunawayTrolley, NoOneCommandProgramSolvesTheRoad) {
  Log::SetStderr(false);
  struct Kind {
    std::string amount;
    std::string type;
    int tenthsStep;
  };
  for (const Kind& kind : {Kind{"1", "0", 1}, Kind{"0.66", "0", 5}, Kind{"0.33", "0", 5}, Kind{"-1", "4", 5}}) {
    for (int tenths = kind.tenthsStep; tenths <= 100; tenths += kind.tenthsStep) {
      const std::string program = "0," + kind.amount + "," + std::to_string(tenths / 10) + "." +
                                  std::to_string(tenths % 10) + "," + kind.type + ":";
      const RunReport report = RunRoad(Options(program));
      ASSERT_TRUE(report.Ok()) << program << ": " << report.error;
      EXPECT_FALSE(report.outcome == "complete" && report.timeAward)
          << program << " solves the road in " << report.timeText;
    }
  }
}

}  // namespace
}  // namespace voltrix
