/*
 * Builds a driving scene entirely in code: a curved road with a finish gate, a car with skid marks
 * and particles, and scenery around it. Everything hangs under one root object, and RoadPoint ties
 * the layout together, since the road, gate, car and much of the scenery are placed from it. The
 * fixed objects come first, then they are counted, and filler pillars make up any shortfall
 * against the requested renderer and triangle numbers. Two small components animate the result
 * when the options ask for it: one circles the camera, the other replays the sparks.
 */
#include "platform/render/demo_scene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/mesh/combine.h"
#include "platform/mesh/primitives.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skid_marks.h"

namespace voltrix {

namespace {

// Circles the camera around the scene's middle, looking at it.
class DemoOrbit final : public Component {
 public:
  VOLTRIX_COMPONENT(DemoOrbit)
  glm::vec3 center{0.0f};
  float radius = 20.0f, height = 9.0f, degreesPerSecond = 6.0f, angle = 0.0f;
  void Update() override {
    angle += degreesPerSecond * Time::DeltaTime();
    const float a = glm::radians(angle);
    // Angle 0 puts the camera on the +z side of the centre. The position must be set before
    // LookAt, which aims from where the object stands. This replaces the pose given at build time
    // from the first update on.
    transform().SetPosition(center + glm::vec3(std::sin(a) * radius, height, std::cos(a) * radius));
    transform().LookAt(center);
  }
};

// Sets the sparks off again now and then, as scraping would.
class DemoSparkTimer final : public Component {
 public:
  VOLTRIX_COMPONENT(DemoSparkTimer)
  ParticleSystem* sparks = nullptr;
  float interval = 1.6f, elapsed = 0.0f;
  void Update() override {
    elapsed += Time::DeltaTime();
    if (elapsed < interval) return;
    // Resetting to zero, not subtracting the interval, drops the overshoot: a long frame sets off
    // one burst, never several to catch up.
    elapsed = 0.0f;
    // `sparks` has no null check, so it must be set before the first interval runs out, and the
    // particle system must live as long as this timer.
    sparks->Play();
  }
};

glm::vec4 Rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

// Makes an object that shows `mesh`, at a position and yaw local to `parent`. Materials go by
// sub-mesh order. Many meshes passed in are built with their base at y = 0, so `position` is then
// the point on the ground where the object stands.
GameObject* Solid(const char* name, Transform* parent, std::shared_ptr<const Mesh> mesh,
                  std::vector<MaterialPtr> materials, const glm::vec3& position,
                  float yawDegrees = 0.0f) {
  GameObject* o = GameObject::Create(name, parent);
  o->transform().SetLocalPosition(position);
  o->transform().SetLocalRotation(QuatFromEuler({0, yawDegrees, 0}));
  o->AddComponent<MeshFilter>(std::move(mesh));
  o->AddComponent<MeshRenderer>(std::move(materials));
  return o;
}

glm::mat4 At(const glm::vec3& position, const glm::vec3& eulerDegrees = glm::vec3(0)) {
  // The rotation applies first and the move second, so a part turns about its own origin and not
  // about the car's.
  return glm::translate(glm::mat4(1), position) * glm::mat4_cast(QuatFromEuler(eulerDegrees));
}

// The road's centre line: a gentle S from the start to the finish gate.
glm::vec3 RoadPoint(float t) {
  // z is linear in t, from -24 at t = 0 to 36 at t = 1, so t can be recovered as (z + 24) / 60.
  // The filler scenery relies on that and must change along with these numbers.
  const float z = -24.0f + 60.0f * t;
  return {5.0f * std::sin(t * 3.0f) - 2.0f, 0.0f, z};
}

// A car from primitives: one mesh with sub-meshes for paint, windows, tyres, headlamps and
// tail lamps.
std::shared_ptr<const Mesh> CarMesh() {
  // The boxes stack without gaps: the body spans y 0.35 to 0.85, the slab on it 0.85 to 0.97, and
  // the windows start at 0.97.
  const Mesh body = CombineMeshes({{BoxMesh({1.8f, 0.5f, 4.0f}), At({0, 0.6f, 0})},
                                   {BoxMesh({1.7f, 0.12f, 3.9f}), At({0, 0.91f, 0})}});
  const Mesh windows = CombineMeshes({{BoxMesh({1.5f, 0.5f, 1.9f}), At({0, 1.22f, -0.3f})}});
  const Mesh wheel = CylinderMesh(0.38f, 0.32f, 12);
  std::vector<CombineInstance> wheels;
  for (const glm::vec3 p : {glm::vec3(-0.86f, 0.38f, 1.25f), glm::vec3(0.86f, 0.38f, 1.25f),
                            glm::vec3(-0.86f, 0.38f, -1.2f), glm::vec3(0.86f, 0.38f, -1.2f)})
    wheels.push_back({wheel, At(p, {0, 0, 90})});
  // Lamps are 0.06 deep and centred at z = 2.01, so they reach from 1.98 to 2.04: sunk into the
  // body, whose end is at 2.0, yet standing proud of it. Flush faces would flicker against the
  // paint.
  const Mesh lamp = BoxMesh({0.42f, 0.16f, 0.06f});
  const Mesh head =
      CombineMeshes({{lamp, At({-0.6f, 0.68f, 2.01f})}, {lamp, At({0.6f, 0.68f, 2.01f})}});
  const Mesh tail =
      CombineMeshes({{lamp, At({-0.6f, 0.68f, -2.01f})}, {lamp, At({0.6f, 0.68f, -2.01f})}});
  // Keep leaves these five parts as separate sub-meshes. Their order must match the material list
  // given to the car: paint, glass, rubber, headlamp, taillamp.
  return std::make_shared<const Mesh>(CombineMeshes({{body, glm::mat4(1)},
                                                     {windows, glm::mat4(1)},
                                                     {CombineMeshes(wheels), glm::mat4(1)},
                                                     {head, glm::mat4(1)},
                                                     {tail, glm::mat4(1)}},
                                                    SubMeshMode::Keep));
}

}  // namespace

// Creates the objects in dependency order: materials, then the road path, then the car, whose pose
// the skid marks need and whose transform parents the sparks and dust. The renderer count comes
// after the fixed scenery because the filler is sized from it. The returned struct holds plain
// pointers to objects and components under the root, so they are of no use once those are
// destroyed.
DemoScene BuildDemoScene(const DemoSceneOptions& options) {
  DemoScene scene;
  GameObject* root = GameObject::Create("Demo");
  scene.root = root;
  Transform* top = &root->transform();

  const MaterialPtr grass = Material::Create("lit", Rgb(0.43f, 0.63f, 0.34f));
  const MaterialPtr asphalt = Material::Create("lit", Rgb(0.30f, 0.31f, 0.35f));
  const MaterialPtr kerb = Material::Create("lit", Rgb(0.93f, 0.93f, 0.90f));
  const MaterialPtr paint = Material::Create("lit", Rgb(0.86f, 0.16f, 0.14f));
  const MaterialPtr glass = Material::Create("lit", Rgb(0.16f, 0.22f, 0.30f));
  const MaterialPtr rubber = Material::Create("lit", Rgb(0.08f, 0.08f, 0.09f));
  const MaterialPtr ramp = Material::Create("lit", Rgb(0.96f, 0.58f, 0.16f));
  const MaterialPtr pillar = Material::Create("lit", Rgb(0.26f, 0.46f, 0.86f));
  const MaterialPtr crate = Material::Create("lit", Rgb(0.95f, 0.80f, 0.30f));
  const MaterialPtr bark = Material::Create("lit", Rgb(0.45f, 0.30f, 0.18f));
  const MaterialPtr leaves = Material::Create("lit", Rgb(0.20f, 0.50f, 0.26f));
  const MaterialPtr rock = Material::Create("lit", Rgb(0.60f, 0.58f, 0.55f));
  const MaterialPtr steel = Material::Create("lit", Rgb(0.55f, 0.57f, 0.60f));
  const MaterialPtr lamp = Material::Create("lit", Rgb(0.25f, 0.22f, 0.10f));
  lamp->SetColor("_EmissionColor", Rgb(1.0f, 0.85f, 0.35f));
  lamp->SetEmission(true);
  const MaterialPtr beacon = Material::Create("lit", Rgb(0.05f, 0.20f, 0.25f));
  beacon->SetColor("_EmissionColor", Rgb(0.20f, 0.95f, 1.0f));
  beacon->SetEmission(true);
  const MaterialPtr zone = Material::Create("transparent", Rgb(0.25f, 0.95f, 0.45f, 0.35f));
  const MaterialPtr windowGlass = Material::Create("transparent", Rgb(0.55f, 0.80f, 1.0f, 0.4f));

  // Sun and sky.
  GameObject* sun = GameObject::Create("Sun", top);
  sun->transform().SetLocalRotation(QuatFromEuler({48, 35, 0}));
  sun->AddComponent<Light>();

  GameObject* cameraObject = GameObject::Create("Main Camera", top);
  cameraObject->tag = "MainCamera";
  // This fixed view looks along the road toward the finish, and it stays in force only when
  // `orbitCamera` is off.
  cameraObject->transform().SetPosition({-6.0f, 5.0f, -9.5f});
  cameraObject->transform().LookAt({2.5f, 0.8f, 6.0f});
  scene.camera = cameraObject->AddComponent<Camera>();
  scene.camera->fieldOfView = 50.0f;
  if (options.orbitCamera) {
    auto* orbit = cameraObject->AddComponent<DemoOrbit>();
    orbit->center = {0.0f, 0.0f, 4.0f};
    orbit->radius = 23.0f;
    orbit->angle = -40.0f;
  }

  GameObject* ground =
      Solid("Ground", top, std::make_shared<const Mesh>(PlaneMesh({400, 400}, {8, 8})), {grass},
            {0, 0, 0});
  ground->tag = "Ground";
  ground->GetComponent<MeshRenderer>()->castShadows = false;

  // The road: a slab swept along the S with white kerbs on both edges.
  std::vector<glm::vec3> path;
  // Inclusive bounds give 25 points, so the path includes both ends of the road, t = 0 and t = 1.
  for (int i = 0; i <= 24; ++i) path.push_back(RoadPoint(static_cast<float>(i) / 24.0f));
  ExtrudeOptions solid;
  solid.closedProfile = true;
  solid.capEnds = true;
  Solid("Road", top,
        std::make_shared<const Mesh>(ExtrudeAlongPath(
            {{-3.0f, 0.12f}, {3.0f, 0.12f}, {3.0f, 0.0f}, {-3.0f, 0.0f}}, path, solid)),
        {asphalt}, {0, 0, 0})
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  for (const float side : {-1.0f, 1.0f}) {
    const float inner = side * 3.0f, outer = side * 3.35f;
    // Both profiles run the same way round: down the side with the larger x, across the bottom,
    // then up the other side. The left kerb has its inner edge at the larger x (-3 against -3.35),
    // so the order of inner and outer swaps. With one shared order, one kerb would be wound the
    // opposite way to the road and the other kerb.
    const std::vector<glm::vec2> profile =
        side < 0
            ? std::vector<glm::vec2>{{inner, 0.25f}, {inner, 0.0f}, {outer, 0.0f}, {outer, 0.25f}}
            : std::vector<glm::vec2>{{outer, 0.25f}, {outer, 0.0f}, {inner, 0.0f}, {inner, 0.25f}};
    Solid("Kerb", top, std::make_shared<const Mesh>(ExtrudeAlongPath(profile, path, solid)), {kerb},
          {0, 0, 0});
  }

  // The finish: a gate with glowing beacons over a translucent zone.
  const glm::vec3 finish = RoadPoint(0.92f);
  const auto post = std::make_shared<const Mesh>(CylinderMesh(0.3f, 4.5f, 8, {0, 2.25f, 0}));
  // Posts of radius 0.3 at 3.9 from the centre line leave their inner faces at 3.6, outside the
  // kerbs, which end at 3.35.
  for (const float x : {-3.9f, 3.9f}) {
    Solid("GatePost", top, post, {steel}, finish + glm::vec3(x, 0, 0));
    Solid("Beacon", top, std::make_shared<const Mesh>(CylinderMesh(0.32f, 0.35f, 8, {0, 4.65f, 0})),
          {beacon}, finish + glm::vec3(x, 0, 0));
  }
  Solid("GateBeam", top, std::make_shared<const Mesh>(BoxMesh({8.4f, 0.5f, 0.5f}, {0, 4.3f, 0})),
        {steel}, finish);
  Solid("GateLight", top, std::make_shared<const Mesh>(BoxMesh({7.2f, 0.14f, 0.56f}, {0, 4.0f, 0})),
        {beacon}, finish);
  // The zone is 4 long and centred 2.5 before the gate, so it covers 4.5 to 0.5 units ahead of it
  // on the start side. Its width of 6 is that of the road between the kerbs.
  GameObject* finishZone = Solid(
      "FinishZone", top, std::make_shared<const Mesh>(BoxMesh({6.0f, 2.2f, 4.0f}, {0, 1.1f, 0})),
      {zone}, finish + glm::vec3(0, 0, -2.5f));
  finishZone->tag = "FinishZone";
  finishZone->GetComponent<MeshRenderer>()->castShadows = false;

  // The car, mid-slide, with its marks behind it.
  const glm::vec3 carPosition = RoadPoint(0.42f) + glm::vec3(0.6f, 0.12f, 0);
  // 208 degrees is a half turn plus 28, so the nose points back toward the start, where the fixed
  // camera stands.
  const float carYaw = 208.0f;
  const MaterialPtr headlamp = Material::Create("lit", Rgb(0.9f, 0.9f, 0.8f));
  headlamp->SetColor("_EmissionColor", Rgb(0.9f, 0.85f, 0.6f));
  headlamp->SetEmission(true);
  const MaterialPtr taillamp = Material::Create("lit", Rgb(0.5f, 0.05f, 0.05f));
  taillamp->SetColor("_EmissionColor", Rgb(0.9f, 0.1f, 0.08f));
  taillamp->SetEmission(true);
  GameObject* car =
      Solid("Car", top, CarMesh(), {paint, glass, rubber, headlamp, taillamp}, carPosition, carYaw);
  car->tag = "Vehicle";

  GameObject* skidHolder = GameObject::Create("SkidMarks", top);
  scene.skids = skidHolder->AddComponent<SkidMarks>();
  scene.skids->markWidth = 0.32f;
  // The marks are added in world space, so the car must already be in its final place here. Moving
  // it afterwards would leave them behind.
  const glm::mat4 carPose = car->transform().LocalToWorldMatrix();
  for (const float x : {-0.86f, 0.86f}) {
    // Each wheel starts again from -1, so its first mark has no predecessor. After that, each
    // returned index is passed to the next call, which links the marks into one trail; without the
    // reset, the second trail would join onto the end of the first.
    int last = -1;
    for (int i = 0; i <= 24; ++i) {
      const float t = static_cast<float>(i) / 24.0f;
      // The marks bend away behind the car: it was sliding into this heading.
      const glm::vec3 local(x + 2.4f * t * t, 0.0f, -1.2f - 9.0f * t);
      const glm::vec3 world = glm::vec3(carPose * glm::vec4(local, 1.0f));
      last = scene.skids->AddSkidMark(world, {0, 1, 0}, 1.0f - 0.7f * t, last);
    }
  }

  // Sparks off the front corner and a dust cloud behind the rear wheels.
  GameObject* sparkObject = GameObject::Create("Sparks", &car->transform());
  sparkObject->transform().SetLocalPosition({-0.95f, 0.3f, 1.7f});
  sparkObject->transform().SetLocalRotation(QuatFromEuler({-40, 0, 30}));
  scene.sparks = sparkObject->AddComponent<ParticleSystem>();
  scene.sparks->burstCount = 70;
  scene.sparks->startSpeed = {2.5f, 6.5f};
  scene.sparks->startSize = {0.16f, 0.30f};
  scene.sparks->startLifetime = {0.5f, 1.0f};
  scene.sparks->startColor = {Rgb(1.0f, 0.75f, 0.25f), Rgb(1.0f, 0.40f, 0.06f)};
  scene.sparks->coneAngle = 55.0f;
  scene.sparks->gravityModifier = 0.8f;
  scene.sparks->endSize = 0.4f;
  scene.sparks->endAlpha = 0.2f;
  scene.sparks->blend = ParticleBlend::Additive;
  scene.sparks->seed = 7;
  GameObject* dustObject = GameObject::Create("Dust", &car->transform());
  dustObject->transform().SetLocalPosition({0.0f, 0.3f, -2.2f});
  auto* dust = dustObject->AddComponent<ParticleSystem>();
  dust->burstCount = 28;
  // Without repeating effects the rate is 0, which leaves the dust with its burst alone.
  dust->rateOverTime = options.repeatEffects ? 12.0f : 0.0f;
  dust->startSpeed = {0.4f, 1.4f};
  dust->startSize = {0.7f, 1.3f};
  dust->startLifetime = {1.6f, 2.6f};
  dust->startColor = {Rgb(0.80f, 0.74f, 0.62f, 0.55f), Rgb(0.66f, 0.60f, 0.50f, 0.45f)};
  dust->coneAngle = 75.0f;
  dust->shapeRadius = 0.6f;
  dust->endSize = 2.4f;
  dust->seed = 11;
  // The pointer is filled in as soon as the timer is added, as its Update needs. Timer and sparks
  // sit under the same root.
  if (options.repeatEffects) root->AddComponent<DemoSparkTimer>()->sparks = scene.sparks;

  // Scenery: a ramp, pillars, crates, a lamp and trees.
  Solid("Ramp", top, std::make_shared<const Mesh>(WedgeMesh({4.0f, 1.4f, 5.0f}, {0, 0.7f, 0})),
        {ramp}, RoadPoint(0.56f) + glm::vec3(-7.5f, 0, 0), -15.0f);
  const auto pillarMesh = std::make_shared<const Mesh>(CylinderMesh(0.6f, 3.0f, 8, {0, 1.5f, 0}));
  for (int i = 0; i < 4; ++i)
    Solid("Pillar", top, pillarMesh, {pillar},
          RoadPoint(0.55f + 0.07f * i) + glm::vec3(6.5f, 0, 0));
  const auto crateMesh = std::make_shared<const Mesh>(BoxMesh({1.2f, 1.2f, 1.2f}, {0, 0.6f, 0}));
  const glm::vec3 crates = RoadPoint(0.47f) + glm::vec3(6.2f, 0, 0);
  Solid("Crate", top, crateMesh, {crate}, crates, 12);
  Solid("Crate", top, crateMesh, {crate}, crates + glm::vec3(1.4f, 0, 0.6f), -20);
  // The third crate rests on the other two: y is one crate height, 1.2, and x and z are halfway
  // between theirs.
  Solid("Crate", top, crateMesh, {crate}, crates + glm::vec3(0.7f, 1.2f, 0.3f), 35);
  const glm::vec3 lampFoot = RoadPoint(0.62f) + glm::vec3(-4.6f, 0, 0);
  Solid("LampPost", top, std::make_shared<const Mesh>(CylinderMesh(0.12f, 4.0f, 6, {0, 2.0f, 0})),
        {steel}, lampFoot);
  Solid("Lamp", top, std::make_shared<const Mesh>(BoxMesh({0.7f, 0.35f, 0.7f}, {0, 4.1f, 0})),
        {lamp}, lampFoot);
  Solid("Shelter", top, std::make_shared<const Mesh>(BoxMesh({2.4f, 1.6f, 1.6f}, {0, 0.8f, 0})),
        {windowGlass}, RoadPoint(0.1f) + glm::vec3(5.5f, 0, 0), 10);

  const auto trunk = std::make_shared<const Mesh>(CylinderMesh(0.22f, 1.4f, 6, {0, 0.7f, 0}));
  // The crown is 3.2 high around y = 2.9, so it starts at 1.3 and overlaps the top 0.1 of the 1.4
  // trunk, leaving no gap.
  const auto crown = std::make_shared<const Mesh>(ConeMesh(1.3f, 3.2f, 7, {0, 2.9f, 0}));
  const auto boulder = std::make_shared<const Mesh>(CylinderMesh(0.9f, 0.8f, 5, {0, 0.3f, 0}));
  const glm::vec3 treeSpots[] = {{-12, 0, 6},  {-14, 0, 14}, {-9, 0, 22}, {12, 0, -4},
                                 {14, 0, 9},   {10, 0, 24},  {-17, 0, 3}, {16, 0, 20},
                                 {-11, 0, 31}, {4, 0, 40},   {-4, 0, 44}, {13, 0, 34}};
  for (std::size_t i = 0; i < std::size(treeSpots); ++i) {
    GameObject* tree = GameObject::Create("Tree", top);
    tree->transform().SetLocalPosition(treeSpots[i]);
    // A different yaw for each tree keeps the few-sided shapes from all showing the same face.
    tree->transform().SetLocalRotation(QuatFromEuler({0, 37.0f * static_cast<float>(i), 0}));
    Solid("Trunk", &tree->transform(), trunk, {bark}, {0, 0, 0});
    Solid("Crown", &tree->transform(), crown, {leaves}, {0, 0, 0});
  }
  // Traffic cones along the near kerb: orange with a white band.
  const auto cone = std::make_shared<const Mesh>(
      CombineMeshes({{ConeMesh(0.28f, 0.75f, 8, {0, 0.375f, 0}), glm::mat4(1)},
                     {BoxMesh({0.6f, 0.05f, 0.6f}, {0, 0.025f, 0}), glm::mat4(1)},
                     {CylinderMesh(0.2f, 0.12f, 8, {0, 0.42f, 0}), glm::mat4(1)}},
                    SubMeshMode::Keep));
  for (int i = 0; i < 5; ++i) {
    const float t = 0.24f + 0.035f * static_cast<float>(i);
    Solid("TrafficCone", top, cone, {ramp, steel, kerb}, RoadPoint(t) + glm::vec3(-3.9f, 0, 0),
          static_cast<float>(i * 17));
  }
  Solid("Boulder", top, boulder, {rock}, {8.5f, 0, -12}, 20);
  Solid("Boulder", top, boulder, {rock}, {-7.0f, 0, 12}, 70);

  // More scenery on demand (the benchmark's larger scene): pillars of rock and trees in rows
  // beyond the road, their side counts chosen to meet the triangle budget.
  auto count = [&] {
    scene.renderers = 0;
    scene.triangles = 0;
    for (const MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
      scene.renderers++;
      scene.triangles += r->gameObject().GetComponent<MeshFilter>()->SharedMesh()->TriangleCount();
    }
  };
  count();
  // Zero when the fixed scene already has enough renderers; the check below then also avoids
  // dividing by zero.
  const int extra = std::max(0, options.renderers - scene.renderers);
  if (extra > 0) {
    // The comparison keeps the unsigned result from wrapping when the fixed scene is already over
    // the target.
    const std::size_t budget =
        options.triangles > scene.triangles ? options.triangles - scene.triangles : 0;
    // A prism of n sides has 4n - 4 triangles; round up so the budget is met.
    const std::size_t each =
        (budget + static_cast<std::size_t>(extra) - 1) / static_cast<std::size_t>(extra);
    // Adding 3 before dividing by 4 rounds up. For 100 pillars and a budget of 2000, each needs 20
    // triangles: 27 / 4 gives 6 sides, and 4 * 6 - 4 = 20. The floor of 3 sides means 8 triangles
    // each even with no budget left, so the total can pass the target.
    const int sides = std::max(3, static_cast<int>((each + 4 + 3) / 4));
    const auto filler = std::make_shared<const Mesh>(CylinderMesh(0.7f, 2.2f, sides, {0, 1.1f, 0}));
    const MaterialPtr palette[] = {rock, pillar, crate, leaves, ramp};
    const int columns = 20;
    for (int i = 0; i < extra; ++i) {
      const int row = i / columns, column = i % columns;
      const float z = 2.0f + 3.2f * static_cast<float>(row);
      // Centres the 20 columns on x = 0, from -32.3 to 32.3.
      const float x = (static_cast<float>(column) - (columns - 1) * 0.5f) * 3.4f;
      // Keep the road itself clear.
      const float roadX = RoadPoint(std::clamp((z + 24.0f) / 60.0f, 0.0f, 1.0f)).x;
      // Pushes a pillar closer than 4.5 to the centre line outward by 4.5, on the side it is
      // already on. In row 0 the road is at x = 2.8, so column 10 at 1.7 moves to -2.8, which is
      // 5.6 away.
      const float shift = std::abs(x - roadX) < 4.5f ? (x < roadX ? -4.5f : 4.5f) : 0.0f;
      Solid("Scenery", top, filler, {palette[i % std::size(palette)]}, {x + shift, 0, z},
            static_cast<float>(i * 23 % 360));
    }
    // Counts again so that the returned totals include the filler.
    count();
  }
  return scene;
}

}  // namespace voltrix
