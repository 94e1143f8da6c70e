/*
 * Casts many short rays down onto a flat mesh in a narrow band around z = 50 and prints how many
 * miss or return a tilted normal. It asserts nothing, so its result is the printed counts.
 */
#include <cstdio>
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {
TEST_F(PhysicsTest, ZzProbeEdges) {
  GameObject* g = GameObject::Create("G");
  g->AddComponent<MeshCollider>()->sharedMesh = std::make_shared<const Mesh>(PlaneMesh({2000.0f, 2000.0f}, {40, 40}));
  int bad = 0, miss = 0, n = 0;
  for (float x = 1.0f; x < 4.0f; x += 0.0137f) {
    for (int k = -50; k <= 50; ++k) {
      // Floats just below 50 lie about 3.8e-6 apart, so several neighbouring k round to the same
      // z.
      const float z = std::nextafter(50.0f, 0.0f) + k * 1e-6f;
      for (glm::vec3 dir : {glm::vec3(0, -1, 0), glm::vec3(0.01f, -1, 0.02f), glm::vec3(-0.03f, -1, 0.01f)}) {
        ++n;
        auto hit = world->Raycast({x, 0.5f, z}, dir, 1.0f);
        if (!hit) { if (miss++ < 10) std::printf("miss at %.7g %.9g\n", x, z); continue; }
        if (std::abs(hit->normal.y - 1) > 1e-6f) { if (bad++ < 10) std::printf("bad %.7g %.9g n=(%g %g %g) d=%g\n", x, z, hit->normal.x, hit->normal.y, hit->normal.z, hit->distance); }
      }
    }
  }
  std::printf("n=%d bad=%d miss=%d\n", n, bad, miss);
}
}  // namespace
}  // namespace voltrix::test
