// A barrel that the car shoves off the road's end blows up on the floor below: a fireball,
// embers and charred pieces thrown up and falling back, then flames and smoke rising from the
// remains, which lie on their side while their fire stands up.
#include <string>

#include <gtest/gtest.h>

#include "effects/keep_upright.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/render/particle_system.h"
#include "platform/util/log.h"
#include "runs/headless_run.h"

namespace voltrix {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(BarrelFire, AnExplodingBarrelThrowsDebrisAndBurnsUpright) {
  Log::SetStderr(false);
  RunOptions options;
  options.pack = "Machine Works";
  options.road = "Barrel Alley";
  options.vehicle = "Cruiser";
  // Past the finish to the road's very end, then braking: the barrels ahead go over the end
  // onto the floor, and the car stays to watch them burn (the run ends standing still).
  options.program = "0,1,7,0:2,1,5,3:";
  options.frameEvery = 0.02f;
  int fires = 0, tilted = 0;
  std::size_t debris = 0, embers = 0, flames = 0, smoke = 0;
  bool debrisFalls = false, smokeRises = false;
  options.onFrame = [&](const glm::vec3&, const glm::quat&, float) {
    for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
      const GameObject* o = slot.object.get();
      if (!o || o->IsBeingDestroyed() || !o->ActiveInHierarchy()) continue;
      if (o->GetComponent<KeepUpright>() && EndsWith(o->name, "Fire")) {
        ++fires;
        const glm::vec3 up = o->transform().Rotation() * glm::vec3(0, 1, 0);
        if (up.y < 0.999f) ++tilted;
      }
      const ParticleSystem* system = o->GetComponent<ParticleSystem>();
      if (!system) continue;
      if (EndsWith(o->name, "Fire Debris")) {
        debris = std::max(debris, system->ParticleCount());
        for (const Particle& p : system->Particles()) debrisFalls = debrisFalls || p.velocity.y < -2.0f;
      } else if (EndsWith(o->name, "Fire Embers")) {
        embers = std::max(embers, system->ParticleCount());
      } else if (EndsWith(o->name, "Fire Smoke")) {
        smoke = std::max(smoke, system->ParticleCount());
        for (const Particle& p : system->Particles()) smokeRises = smokeRises || p.velocity.y > 1.0f;
      } else if (EndsWith(o->name, "Fire")) {
        flames = std::max(flames, system->ParticleCount());
      }
    }
  };
  const RunReport report = RunRoad(options);
  ASSERT_TRUE(report.Ok()) << report.error;
  ASSERT_GT(fires, 0) << "no barrel caught fire on the run";
  EXPECT_EQ(tilted, 0) << "a fire leaned with the barrel it burns on";
  EXPECT_GT(flames, 20u);
  EXPECT_GT(embers, 20u);
  EXPECT_GT(debris, 10u);
  EXPECT_TRUE(debrisFalls) << "the charred pieces never fell back";
  EXPECT_GT(smoke, 5u);
  EXPECT_TRUE(smokeRises);
}

}  // namespace
}  // namespace voltrix
