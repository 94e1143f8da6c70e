#include "simulation/vehicle_models.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/maths.h"
#include "platform/mesh/combine.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skid_marks.h"
#include "effects/collision_sounds.h"
#include "effects/set_all_materials.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix {

namespace {

glm::mat4 Pose(const glm::vec3& position, const glm::vec3& eulerDegrees) {
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(QuatFromEuler(eulerDegrees));
}

Mesh PartMesh(const VehiclePartContent& part) {
  if (part.shape == "wedge") return WedgeMesh(part.size);
  if (part.shape == "cylinder") return CylinderMesh(part.size.x * 0.5f, part.size.y, part.sides);
  if (part.shape == "cone") return ConeMesh(part.size.x * 0.5f, part.size.y, part.sides);
  return BoxMesh(part.size);
}

// A looping sound player on a child of the car.
AudioSource* Speaker(GameObject& car, const char* name, AudioClipPtr clip, bool loop,
                     bool playOnAwake) {
  AudioSource* source = GameObject::Create(name, &car.transform())->AddComponent<AudioSource>();
  source->clip = std::move(clip);
  source->loop = loop;
  source->playOnAwake = playOnAwake;
  source->SetVolume(0.0f);  // the sound components set the volume from the first frame
  return source;
}

// What a running car is heard by: its engine, tyres, suspension, knocks and scrapes. The
// catalogue entry's engine loop and pitches are set when a vehicle spawns.
void AddCarSounds(GameObject& car, VehicleController2& controller) {
  const CarSoundClips& clips = CarClips();
  AudioSource* engineSource = Speaker(car, "EngineAudio", nullptr, true, false);
  EngineSounds* engine = car.AddComponent<EngineSounds>();
  engine->controller = &controller;
  engine->source = engineSource;
  engine->minVolume = 0.25f;
  engine->maxVolume = 0.7f;
  engine->revSpeed = 3.0f;
  engine->engineLoadMax = 0.5f;
  controller.engineSource = engineSource;
  controller.engineSounds = engine;

  SkidSound* skid = car.AddComponent<SkidSound>();
  skid->controller = &controller;
  skid->skidSource = Speaker(car, "SkidAudio", clips.skid, true, true);
  skid->skidVolume = 0.9f;
  skid->skidMinPitch = 0.8f;
  skid->skidPitch = 0.02f;
  // A landing compresses the springs by about a third in a tenth of a second: rate 3 to 5.
  skid->suspensionSource = Speaker(car, "SuspensionAudio", clips.suspension, true, true);
  skid->suspensionVolume = 0.15f;
  skid->suspensionPitch = 0.05f;
  skid->suspensionMinPitch = 0.7f;

  // Strengths in newtons (impulse over one step): a 1000 kg car meeting a wall at 1 unit per
  // second is about 5 × 10^4; its hull merely resting on something is its weight, about 10^4,
  // which stays below the lightest knock.
  CollisionSounds* hits = car.AddComponent<CollisionSounds>();
  hits->collisionSource = Speaker(car, "HitAudio", nullptr, false, false);
  hits->collisionSource->SetVolume(1.0f);
  hits->collisionSounds = clips.hits;
  hits->hitThresholds = {15000.0f, 60000.0f, 200000.0f};
  hits->volumeMult = 0.005f;  // full volume from 200 000 N
  hits->minPitch = 0.85f;
  hits->maxPitch = 1.15f;
  hits->rigidbodyMult = 1.0f;
  hits->scrapeSource = Speaker(car, "ScrapeAudio", clips.scrape, true, false);
  hits->scrapeVolumeMult = 60.0f;  // 0.6 at 10 units per second
  hits->scrapeVolumeLerp = 8.0f;
}

// A tyre with its hub, turning about the wheel's own x axis: sub-mesh 0 the tyre, 1 the hub.
std::shared_ptr<const Mesh> WheelMesh(float diameter, float width) {
  const glm::mat4 sideways = glm::mat4_cast(QuatFromEuler({0.0f, 0.0f, 90.0f}));
  const Mesh tyre = CylinderMesh(diameter * 0.5f, width, 12);  // 12 sides: a corner at the top and the bottom
  const Mesh hub = CylinderMesh(diameter * 0.28f, width + 0.03f, 6);
  return std::make_shared<const Mesh>(CombineMeshes({{tyre, sideways}, {hub, sideways}}, SubMeshMode::Keep));
}

}  // namespace

FinishMaterials MakeFinishMaterials(const VehicleContent& content) {
  FinishMaterials out;
  for (const auto& [name, colour] : content.finishes) {
    MaterialPtr material = Material::Create("lit", colour);
    material->name = name;
    out[name] = material;
  }
  return out;
}

GameObject* BuildVehicleModel(const VehicleEntryContent& entry, const FinishMaterials& finishes,
                              Transform* parent, MaterialPtr paint) {
  const VehicleModelContent& model = entry.model;
  GameObject* root = GameObject::Create(entry.name + "Model", parent);
  root->SetActive(false);

  // The body: one mesh, one sub-mesh per finish (the paint first), in the order parts name them.
  std::vector<std::string> order{"paint"};
  for (const VehiclePartContent& part : model.parts)
    if (std::find(order.begin(), order.end(), part.finish) == order.end()) order.push_back(part.finish);
  std::vector<Mesh> groups;
  std::vector<MaterialPtr> materials;
  if (!paint) {
    paint = Material::Create("lit", entry.defaultColor);
    paint->name = entry.name + "Paint";
  }
  for (const std::string& finish : order) {
    std::vector<Mesh> meshes;
    std::vector<glm::mat4> poses;
    for (const VehiclePartContent& part : model.parts) {
      if (part.finish != finish) continue;
      meshes.push_back(PartMesh(part));
      poses.push_back(Pose(part.position, part.rotation));
    }
    if (meshes.empty()) continue;
    std::vector<CombineInstance> instances;
    for (std::size_t i = 0; i < meshes.size(); ++i) instances.push_back({meshes[i], poses[i]});
    groups.push_back(CombineMeshes(instances, SubMeshMode::Merge));
    const auto found = finishes.find(finish);
    materials.push_back(finish == "paint" ? paint : found != finishes.end() ? found->second : paint);
  }
  std::vector<CombineInstance> bodyParts;
  for (const Mesh& group : groups) bodyParts.push_back({group, glm::mat4(1.0f)});
  GameObject* body = GameObject::Create("Body", &root->transform());
  body->tag = "Body";
  body->AddComponent<MeshFilter>(std::make_shared<const Mesh>(CombineMeshes(bodyParts, SubMeshMode::Keep)));
  body->AddComponent<MeshRenderer>(materials);

  // The wheels, directly under the root, pivots at the wheel centres.
  const std::shared_ptr<const Mesh> wheelMesh = WheelMesh(model.wheelDiameter, model.wheelWidth);
  const auto tyre = finishes.find("tyre");
  const auto hub = finishes.find("hub");
  const std::vector<MaterialPtr> wheelMaterials{tyre != finishes.end() ? tyre->second : paint,
                                                hub != finishes.end() ? hub->second : paint};
  const float y = model.wheelDiameter * 0.5f;
  const struct {
    const char* name;
    glm::vec3 position;
  } wheels[] = {{"FR", {model.halfTrack, y, model.frontAxle}},
                {"FL", {-model.halfTrack, y, model.frontAxle}},
                {"BR", {model.halfTrack, y, model.backAxle}},
                {"BL", {-model.halfTrack, y, model.backAxle}}};
  for (const auto& wheel : wheels) {
    GameObject* part = GameObject::Create(wheel.name, &root->transform());
    // The wheels are what the standard goal counts inside the finish zone.
    part->tag = "Wheel";
    part->transform().SetLocalPosition(wheel.position);
    part->AddComponent<MeshFilter>(wheelMesh);
    part->AddComponent<MeshRenderer>(wheelMaterials);
  }

  // The collision part: a box hull, on the cars' layer.
  GameObject* col = GameObject::Create("Col", &root->transform());
  col->tag = "Vehicle";
  col->SetLayer(kVehicleLayer);
  MeshCollider* collider = col->AddComponent<MeshCollider>();
  collider->sharedMesh = std::make_shared<const Mesh>(BoxMesh(model.colliderSize, model.colliderCenter));
  collider->convex = true;
  collider->friction = 0.4f;
  return root;
}

GameObject* BuildVehicleTemplate(const VehicleContent& content, Transform* parent, MaterialPtr paint) {
  const VehicleTuningContent& tuning = content.tuning;
  GameObject* car = GameObject::Create("PlayerCar", parent);
  car->tag = "Vehicle";
  car->SetActive(false);

  RigidBody* rigid = car->AddComponent<RigidBody>();
  rigid->mass = tuning.mass;
  rigid->drag = tuning.drag;
  rigid->angularDrag = tuning.angularDrag;
  rigid->isKinematic = true;
  rigid->solverIterations = 10;

  VehicleController2* controller = car->AddComponent<VehicleController2>();
  controller->thisRigid = rigid;

  // The catalogue's models stay inactive in a holder of their own beside the car.
  GameObject* models = GameObject::Create("VehicleModels", parent);
  models->SetActive(false);
  const FinishMaterials finishes = MakeFinishMaterials(content);
  for (const VehicleEntryContent& entry : content.vehicles) {
    VehicleData data;
    data.modelTemplate = BuildVehicleModel(entry, finishes, &models->transform(), paint);
    data.name = entry.name;
    data.type = static_cast<VehicleType>(entry.type);
    data.defaultColor = entry.defaultColor;
    data.engineSound = entry.engineSound;
    data.minPitch = entry.minPitch;
    data.maxPitch = entry.maxPitch;
    data.starUnlockAmount = entry.starUnlockAmount;
    data.howToUnlock = entry.howToUnlock;
    controller->vehicles.push_back(std::move(data));
  }
  for (const VehicleClassContent& stats : content.vehicletypes)
    controller->vehicletypes.push_back(VehicleStats{static_cast<VehicleType>(stats.type), stats.maxMotorTorque,
                                                    stats.maxSteeringAngle, stats.maxSpeed, stats.maxBrake});

  controller->fullStopThreshold = tuning.fullStopThreshold;
  controller->fullStopForce = tuning.fullStopForce;
  controller->bodyThrottleRotate = tuning.bodyThrottleRotate;
  controller->bodyBrakeRotate = tuning.bodyBrakeRotate;
  controller->bodyTiltSpeed = tuning.bodyTiltSpeed;
  controller->bodySteerRotate = tuning.bodySteerRotate;
  controller->centerOfMass = tuning.centerOfMass;
  controller->suspensionDistance = tuning.suspensionDistance;
  controller->spring = tuning.spring;
  controller->damp = tuning.damp;
  controller->frictionSleepVelocity = tuning.frictionSleepVelocity;
  controller->dynamicFriction = tuning.dynamicFriction;
  controller->frictionCurve.keys = tuning.frictionCurve;
  controller->minSkidVelocity = tuning.minSkidVelocity;
  controller->maxSkidVelocity = tuning.maxSkidVelocity;
  controller->collisionMask = ~(1 << kVehicleLayer);
  controller->camVisibleMask = ~(1 << kVehicleLayer);

  // The silhouette: the body drawn in one flat colour through whatever hides it.
  controller->materialSetter = car->AddComponent<SetAllMaterials>();
  controller->silhouetteMat = Material::Create("silhouette", {0.35f, 0.85f, 1.0f, 0.55f});
  controller->silhouetteMat->name = "CarSilhouette";
  controller->checkCam = true;
  AddCarSounds(*car, *controller);

  // Mounts directly under the controller, front right, front left, back right, back left.
  for (const char* name : {"MountFR", "MountFL", "MountBR", "MountBL"})
    controller->wheelPositions.push_back(&GameObject::Create(name, &car->transform())->transform());

  // The marks' holder leaves the car when a copy wakes; the template keeps its own.
  GameObject* marks = GameObject::Create("SkidMarks", &car->transform());
  SkidMarks* creator = marks->AddComponent<SkidMarks>();
  creator->maxSections = tuning.skidMarkSections;
  creator->markWidth = tuning.skidMarkWidth;
  creator->fadeDelay = tuning.skidFadeDelay;
  creator->fadeDuration = tuning.skidFadeDuration;
  controller->skidMarks = marks;
  controller->skidMarkCreator = creator;
  return car;
}

}  // namespace voltrix
