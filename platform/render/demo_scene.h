#pragma once
// A fixed reference scene for render checks, pictures and benchmarks: ground, a road with a
// finish gate, a car, a ramp, pillars, trees, a lamp, a translucent finish zone, a spark burst,
// a dust puff and a skid-mark strip, under a sun with shadows.
#include <cstddef>

namespace voltrix {

class Camera;
class GameObject;
class ParticleSystem;
class SkidMarks;

/// How much to add to the reference scene.
struct DemoSceneOptions {
  /// Mesh renderers the scene should have in all; scenery is added to reach it (0: none).
  int renderers = 0;
  /// Triangles the added scenery should bring the scene to (spread over the added renderers).
  std::size_t triangles = 0;
  /// The camera circles the scene slowly (the window's demo).
  bool orbitCamera = false;
  /// The sparks go off again every so often and the dust keeps rising.
  bool repeatEffects = false;
};

/// What was built.
struct DemoScene {
  GameObject* root = nullptr;
  Camera* camera = nullptr;
  ParticleSystem* sparks = nullptr;
  SkidMarks* skids = nullptr;
  int renderers = 0;
  std::size_t triangles = 0;
};

/// Builds the scene into the running engine's active scene.
DemoScene BuildDemoScene(const DemoSceneOptions& options = {});

}  // namespace voltrix
