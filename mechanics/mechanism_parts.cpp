#include "mechanics/mechanism_parts.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "effects/set_all_materials.h"
#include "levels/part_components.h"
#include "mechanics/destruction_target.h"
#include "mechanics/elevator.h"
#include "mechanics/enemy_vehicle_spawner.h"
#include "effects/collision_sounds.h"
#include "effects/emission_blink.h"
#include "effects/keep_upright.h"
#include "effects/material_instance_value.h"
#include "effects/material_value.h"
#include "effects/texture_scroll.h"
#include "mechanics/generic_exploder.h"
#include "mechanics/joint_to_parent.h"
#include "mechanics/max_angular_velocity.h"
#include "mechanics/pole_length.h"
#include "mechanics/standalone_car_code.h"
#include "mechanics/standalone_program.h"
#include "mechanics/vehicle_exploder.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/transform.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "simulation/single_raycast_wheel.h"
#include "simulation/vehicle_script_runner.h"
#include "programs/program_text.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix {

namespace {

// Every object of `root`'s hierarchy (root included, inactive ones too), parents first.
void Each(GameObject& root, const std::function<void(GameObject&)>& visit) {
  visit(root);
  Transform& t = root.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) Each(t.GetChild(i)->gameObject(), visit);
}


MaterialPtr Finish(const PartLinks& links, const std::string& name) {
  const auto found = links.screen->materials.find(name);
  return found != links.screen->materials.end() ? found->second : nullptr;
}

// Fire, smoke and flying debris: an effect object under `parent`, inactive until something
// shows it. `upright`, it stands up whatever its holder does, so the flames and the smoke rise
// from a barrel lying on its side (a car's explosion is not: the wreck hangs from it). Effects copied out of a run's scene carry "Remains", so stopping
// the run takes them away. A `burst` starts with a fireball, hot embers and charred pieces
// thrown up and falling back; every fire then keeps burning and smoking.
GameObject* Fire(Transform* parent, const std::string& name, float size, bool burst, bool upright = true) {
  GameObject* effect = GameObject::Create(name, parent);
  effect->tag = "Remains";
  effect->SetActive(false);
  if (upright) effect->AddComponent<KeepUpright>();
  ParticleSystem* flames = effect->AddComponent<ParticleSystem>();
  flames->blend = ParticleBlend::Additive;
  flames->startColor = {{1.0f, 0.85f, 0.3f, 1.0f}, {1.0f, 0.35f, 0.05f, 0.9f}};
  flames->startSize = {0.8f * size, 1.6f * size};
  flames->startLifetime = {0.5f, 1.0f};
  flames->startSpeed = {1.5f * size, 3.5f * size};
  flames->coneAngle = 25.0f;
  flames->shapeRadius = 0.4f * size;
  flames->endSize = 0.3f;
  flames->rateOverTime = 50.0f;
  flames->maxParticles = 400;
  GameObject* smokeObject = GameObject::Create(name + " Smoke", &effect->transform());
  ParticleSystem* smoke = smokeObject->AddComponent<ParticleSystem>();
  smoke->startColor = {{0.14f, 0.13f, 0.13f, 0.5f}, {0.36f, 0.34f, 0.32f, 0.35f}};
  smoke->startSize = {0.8f * size, 1.6f * size};
  smoke->startLifetime = {2.0f, 3.5f};
  smoke->startSpeed = {2.0f, 3.5f};
  smoke->coneAngle = 15.0f;
  smoke->shapeRadius = 0.3f * size;
  smoke->endSize = 3.0f;
  smoke->rateOverTime = 10.0f;
  smoke->maxParticles = 200;
  // The smoke rises from above the flames, so the fire shows beneath it.
  smokeObject->transform().SetLocalPosition({0.0f, 1.6f * size, 0.0f});
  if (!burst) return effect;
  GameObject* ballObject = GameObject::Create(name + " Fireball", &effect->transform());
  ParticleSystem* fireball = ballObject->AddComponent<ParticleSystem>();
  fireball->blend = ParticleBlend::Additive;
  fireball->startColor = {{1.0f, 0.8f, 0.4f, 0.8f}, {1.0f, 0.4f, 0.08f, 0.7f}};
  fireball->startSize = {1.2f * size, 2.4f * size};
  fireball->startLifetime = {0.3f, 0.6f};
  fireball->startSpeed = {2.0f * size, 6.0f * size};
  fireball->coneAngle = 180.0f;
  fireball->shapeRadius = 0.5f * size;
  fireball->drag = 2.5f;
  fireball->endSize = 1.6f;
  fireball->burstCount = 40;
  fireball->maxParticles = 80;
  GameObject* emberObject = GameObject::Create(name + " Embers", &effect->transform());
  ParticleSystem* embers = emberObject->AddComponent<ParticleSystem>();
  embers->blend = ParticleBlend::Additive;
  embers->startColor = {{1.0f, 0.8f, 0.35f, 1.0f}, {1.0f, 0.4f, 0.1f, 1.0f}};
  embers->startSize = {0.08f * size, 0.18f * size};
  embers->startLifetime = {0.8f, 1.8f};
  embers->startSpeed = {4.0f, 10.0f};
  embers->coneAngle = 75.0f;
  embers->gravityModifier = 0.6f;
  embers->endAlpha = 0.3f;
  embers->burstCount = 50;
  embers->maxParticles = 60;
  GameObject* debrisObject = GameObject::Create(name + " Debris", &effect->transform());
  ParticleSystem* debris = debrisObject->AddComponent<ParticleSystem>();
  debris->startColor = {{0.06f, 0.05f, 0.05f, 1.0f}, {0.35f, 0.12f, 0.08f, 1.0f}};
  debris->startSize = {0.15f * size, 0.35f * size};
  debris->startLifetime = {1.2f, 2.0f};
  debris->startSpeed = {5.0f, 11.0f};
  debris->coneAngle = 60.0f;
  debris->gravityModifier = 1.0f;
  debris->endAlpha = 0.8f;
  debris->burstCount = 28;
  debris->maxParticles = 30;
  return effect;
}

void BuildElevator(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  Elevator* lift = part.AddComponent<Elevator>();
  lift->thisBody = part.GetComponent<RigidBody>();
  if (GameObject* zone = FindInHierarchy(part, m.forceZone)) lift->forceZone = zone->GetComponent<BoxCollider>();
  lift->moveSpeed = m.moveSpeed;
  lift->forceAmount = m.forceAmount;
  lift->targetName = m.target;
  lift->offVolume = m.offVolume;
  lift->onVolume = m.onVolume;
  // The motor hums quietly while the platform waits and louder while it travels.
  static const AudioClipPtr hum = SynthNoiseLoop("ElevatorMotor", 1.0f, 60.0f, 240.0f, 0.0f, 7);
  AudioSource* motor = GameObject::Create("MotorAudio", &part.transform())->AddComponent<AudioSource>();
  motor->clip = hum;
  motor->loop = true;
  motor->playOnAwake = true;
  motor->SetVolume(m.offVolume);
  lift->source = motor;
}

void BuildElevatorStopper(GameObject& part, GameObject& owner, const MechanismContent& m, const PartLinks&) {
  ElevatorStopper* stopper = part.AddComponent<ElevatorStopper>();
  if (GameObject* lift = FindInHierarchy(owner, m.elevator)) stopper->elevator = lift->GetComponent<Elevator>();
}

void BuildPole(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  PoleLength* pole = part.AddComponent<PoleLength>();
  pole->lookAtTarget = m.target;
  if (!m.layers.empty()) {
    pole->mask = 0;
    for (const int layer : m.layers) pole->mask |= 1 << layer;
  }
}

void BuildJoint(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  // A hinge: the part keeps its place at the anchor and swings about one axis only.
  ConfigurableJoint* joint = part.AddComponent<ConfigurableJoint>();
  joint->axis = m.axis;
  joint->anchor = m.connectionPoint;
  joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
  joint->angularXMotion = JointMotion::Free;
  joint->angularYMotion = joint->angularZMotion = JointMotion::Locked;
  JointToParent* hang = part.AddComponent<JointToParent>();
  hang->joint = joint;
  hang->thisRigid = part.GetComponent<RigidBody>();
  hang->connectionPoint = m.connectionPoint;
}

void BuildSpinLimit(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  MaxAngularVelocity* limit = part.AddComponent<MaxAngularVelocity>();
  limit->rigid = part.GetComponent<RigidBody>();
  limit->maxAngularVelocity = m.maxAngularVelocity;
  limit->iterationCount = m.iterationCount;
}

void BuildDestructionTarget(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  // The burst stands beside the target, not under it: the target's object is switched off.
  GameObject* burst = GameObject::Create(part.name + " Burst", part.transform().Parent());
  burst->transform().SetLocalPosition(part.transform().LocalPosition());
  burst->SetActive(false);
  ParticleSystem* sparks = burst->AddComponent<ParticleSystem>();
  sparks->blend = ParticleBlend::Additive;
  sparks->startColor = {m.particleColor, m.particleColor * glm::vec4(1.0f, 1.0f, 1.0f, 0.6f)};
  sparks->burstCount = 80;
  sparks->coneAngle = 180.0f;
  sparks->startSpeed = {4.0f, 10.0f};
  sparks->startSize = {0.2f, 0.5f};
  sparks->startLifetime = {0.5f, 1.2f};
  sparks->gravityModifier = 1.0f;
  sparks->shapeRadius = 0.5f;
  DestructionTarget* target = part.AddComponent<DestructionTarget>();
  target->destroyTag = m.destroyTag;
  target->particles = burst;
}

void BuildExploder(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks& links) {
  GenericExploder* exploder = part.AddComponent<GenericExploder>();
  const MeshFilter* filter = part.GetComponent<MeshFilter>();
  const glm::vec3 size = filter && filter->SharedMesh() ? filter->SharedMesh()->LocalBounds().Size() : glm::vec3(1.0f);
  exploder->explosion = Fire(&part.transform(), part.name + " Fire", std::max(1.0f, size.y), true);
  for (const std::string& name : m.disable)
    if (GameObject* hidden = FindInHierarchy(part, name)) exploder->disable.push_back(hidden);
  exploder->thisRenderer = part.GetComponent<MeshRenderer>();
  exploder->thisRigid = part.GetComponent<RigidBody>();
  exploder->flame = Finish(links, m.flame);
  exploder->explosionRot = m.explosionRot;
  exploder->keepRigid = m.keepRigid;
  // The remains flare white-hot when they catch and settle to a steady burn over two seconds.
  MaterialInstanceValue* glow = part.AddComponent<MaterialInstanceValue>();
  glow->materialTarget = exploder->thisRenderer;
  glow->valueToChange = "_Brightness";
  glow->min = 2.4f;
  glow->max = 1.0f;
  glow->changeSpeed = 0.7f;
  glow->numberOfMats = exploder->thisRenderer ? static_cast<int>(exploder->thisRenderer->sharedMaterials().size()) : 0;
  exploder->matAnim = glow;
}

// The body paint of every model of a car template becomes one shared material, so the spawner
// can repaint whichever model the road's program chooses.
MaterialPtr SharePaint(GameObject& holder) {
  MaterialPtr shared = Material::Create("lit", glm::vec4(1.0f));
  shared->name = "ScriptedCarPaint";
  Each(holder, [&](GameObject& o) {
    if (o.tag != "Body") return;
    MeshRenderer* renderer = o.GetComponent<MeshRenderer>();
    if (!renderer) return;
    std::vector<MaterialPtr> materials = renderer->sharedMaterials();
    for (MaterialPtr& each : materials)
      if (each && each->name.size() >= 5 && each->name.compare(each->name.size() - 5, 5, "Paint") == 0)
        each = shared;
    renderer->SetSharedMaterials(materials);
  });
  return shared;
}

void BuildEnemySpawner(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks& links) {
  if (!links.content) return;
  StandaloneCarCode* code = part.AddComponent<StandaloneCarCode>();
  SetAllMaterials* setMats = part.AddComponent<SetAllMaterials>();
  GameObject* facing = GameObject::Create("SpawnRotation", &part.transform());
  facing->transform().SetLocalEulerAngles(m.rotation);

  // The scripted car's template lives inside the spawner, so every copy of the road gets its
  // own, and the stopper on it names that copy's runner. Its models stay outside the road: a
  // road being revealed swaps the materials of everything under it, and a car spawned from
  // swapped models would keep the reveal's colour.
  GameObject* car = BuildVehicleTemplate(links.content->vehicles, &part.transform());
  car->name = "ScriptedCar";
  GameObject* models = FindInHierarchy(part, "VehicleModels");
  GameObject* holder = GameObject::Create("ScriptedCarModels");
  holder->SetActive(false);
  if (models) models->transform().SetParent(&holder->transform(), false);
  const auto takedown = static_cast<std::size_t>(
      std::find(kGoalKindNames.begin(), kGoalKindNames.end(), "Takedown") - kGoalKindNames.begin());
  if (takedown < links.content->goalTypes.size()) {
    // What the run tracker follows: a marker on the car's object, gone when the car is, whose
    // parent is the body the tracker freezes when the car escapes.
    GameObject* marker = GameObject::Create("TakedownMarker", &car->transform());
    marker->tag = links.content->goalTypes[takedown].targetTag;
  }
  // The car's object holds the body its collision part joins, so it hears that part's contacts.
  car->AddComponent<StandaloneStopper>()->carCode = code;
  DecorateCarTemplate(*car, links);

  EnemyVehicleSpawner* spawner = part.AddComponent<EnemyVehicleSpawner>();
  spawner->trackBuilder = links.screen->builder;
  spawner->enemyVehicleCode = code;
  spawner->enemyVehicle = car;
  spawner->rotationRef = &facing->transform();
  spawner->zoneMat = Finish(links, m.zoneFinish);
  spawner->zoneColor = m.zoneColor;
  spawner->setMats = setMats;
  spawner->toReplace = SharePaint(*holder);
  spawner->newMat = Material::Create("lit", glm::vec4(1.0f));
  spawner->newMat->name = "ScriptedCarColour";
}

void BuildBlink(GameObject& part, GameObject& owner, const MechanismContent& m, const PartLinks&) {
  const MeshRenderer* renderer = part.GetComponent<MeshRenderer>();
  if (!renderer || !renderer->sharedMaterial()) return;
  // One blinker per lamp material in a piece: two would switch the shared glow back and forth
  // at the same moment, and the lamps would never change.
  bool taken = false;
  Each(owner, [&](GameObject& o) {
    for (const EmissionBlink* other : o.GetComponents<EmissionBlink>()) taken = taken || other->target == renderer->sharedMaterial();
  });
  if (taken) return;
  EmissionBlink* blink = part.AddComponent<EmissionBlink>();
  blink->target = renderer->sharedMaterial();
  blink->target->SetColor("_EmissionColor", m.emissionColor);
  blink->blinkSpeed = m.blinkSpeed;
  blink->delay = m.delay;
}

// A wheel drawn with its axle along x, so the wheel step's spin about x turns it on its axle.
Mesh AxleMesh(float diameter, float width) {
  Mesh mesh = CylinderMesh(diameter * 0.5f, width, 14);
  const glm::mat3 roll(glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));
  for (glm::vec3& p : mesh.positions) p = roll * p;
  for (glm::vec3& n : mesh.normals) n = roll * n;
  return mesh;
}

// The mount is an empty part under the body it holds up; the ray hangs from a plain object
// under the mount (so its down axis is the mount's, whatever the wheel's spin), beside the
// drawn wheel: body / mount / ray, body / mount / wheel.
void BuildRaycastWheel(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks& links) {
  Transform* above = part.transform().Parent();
  RigidBody* body = above ? above->gameObject().GetComponent<RigidBody>() : nullptr;
  if (!body) return;
  GameObject* wheel = GameObject::Create(part.name + " Wheel", &part.transform());
  wheel->AddComponent<MeshFilter>(std::make_shared<const Mesh>(AxleMesh(m.wheelDiameter, m.wheelWidth)));
  if (MaterialPtr tyre = Finish(links, m.finish)) wheel->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{tyre});
  wheel->transform().SetLocalPosition({0.0f, -(m.suspensionDistance + m.wheelDiameter * 0.5f), 0.0f});
  GameObject* ray = GameObject::Create(part.name + " Ray", &part.transform());
  SingleRaycastWheel* w = ray->AddComponent<SingleRaycastWheel>();
  w->thisRigid = body;
  w->wheelPosition = &part.transform();
  w->wheel = &wheel->transform();
  w->suspensionDistance = m.suspensionDistance;
  w->collisionMask = ~(1 << kVehicleLayer);
  w->spring = m.spring;
  w->damp = m.damp;
  w->dynamicFriction = m.dynamicFriction;
  w->frictionSleepVelocity = m.frictionSleepVelocity;
  w->frictionCurve.keys = m.frictionCurve;
  w->steeringAngle = m.steeringAngle;
  w->drivingForce = m.drivingForce;
  w->brakeForce = m.brakeForce;
}

void BuildScroll(GameObject& part, GameObject& owner, const MechanismContent& m, const PartLinks&) {
  const MeshRenderer* renderer = part.GetComponent<MeshRenderer>();
  if (!renderer || !renderer->sharedMaterial()) return;
  // One scroller per shared material in a piece, or the pattern would run at twice the speed.
  bool taken = false;
  Each(owner, [&](GameObject& o) {
    for (const TextureScroll* other : o.GetComponents<TextureScroll>()) taken = taken || other->targetMat == renderer->sharedMaterial();
  });
  if (taken) return;
  TextureScroll* scroll = part.AddComponent<TextureScroll>();
  scroll->targetMat = renderer->sharedMaterial();
  scroll->Scroll = m.scroll;
}

void BuildMaterialValue(GameObject& part, GameObject& owner, const MechanismContent& m, const PartLinks&) {
  const MeshRenderer* renderer = part.GetComponent<MeshRenderer>();
  if (!renderer || !renderer->sharedMaterial()) return;
  bool taken = false;
  Each(owner, [&](GameObject& o) {
    for (const MaterialValue* other : o.GetComponents<MaterialValue>()) taken = taken || other->materialTarget == renderer->sharedMaterial();
  });
  if (taken) return;
  MaterialValue* value = part.AddComponent<MaterialValue>();
  value->materialTarget = renderer->sharedMaterial();
  value->valueToChange = m.property;
  value->min = m.min;
  value->max = m.max;
  value->changeSpeed = m.changeSpeed;
}

void BuildKnock(GameObject& part, GameObject&, const MechanismContent& m, const PartLinks&) {
  // A short hollow knock, the same clip for every struck part.
  static const AudioClipPtr knock = SynthThump("Knock", 260.0f, 0.22f, 0.35f, 23);
  AudioSource* source = part.AddComponent<AudioSource>();
  source->clip = knock;
  SimpleCollisionSound* sound = part.AddComponent<SimpleCollisionSound>();
  sound->soundSource = source;
  sound->volumeMult = m.volumeMult;
  // Either order of the two reads as the range between them.
  sound->pitchMin = std::min(m.pitchMin, m.pitchMax);
  sound->pitchMax = std::max(m.pitchMin, m.pitchMax);
}

void LinkElevator(GameObject& part, GameObject& runner) {
  if (Elevator* lift = part.GetComponent<Elevator>()) lift->carCode = dynamic_cast<Component*>(runner.GetComponent<LevelScriptRunner>());
}

void LinkSpawner(GameObject& part, GameObject& runner) {
  EnemyVehicleSpawner* spawner = part.GetComponent<EnemyVehicleSpawner>();
  Component* code = dynamic_cast<Component*>(runner.GetComponent<LevelScriptRunner>());
  if (!spawner || !code) return;
  spawner->mainCarCode = code;
  // The scripted car falls silent with the player's car when the run ends.
  if (GameObject* car = spawner->enemyVehicle.Get()) ListenToRunner(*car, *code);
}

void BuildScriptedProgram(GameObject& roadObject, const RoadContent& road, const PartLinks&) {
  if (!road.scriptedCar) return;
  StandaloneProgram* program = roadObject.AddComponent<StandaloneProgram>();
  program->vehicleSelection = road.scriptedCar->vehicleIndex;
  // The content loader has checked the text; a command it could not read is not there.
  program->carCode = ReadProgram(road.scriptedCar->program).commands;
  program->carColor = road.scriptedCar->color;
}

void AddExploder(GameObject& car, const PartLinks&) {
  VehicleController2* controller = car.GetComponent<VehicleController2>();
  if (!controller || car.GetComponent<VehicleExploder>()) return;
  GameObject* explosion = Fire(&car.transform(), "Explosion", 2.0f, true, false);
  // The ash rides with the wreck; under the explosion it lights up when the car blows.
  GameObject* ash = Fire(&explosion->transform(), "Ash", 1.0f, false);
  ash->SetActive(true);
  VehicleExploder* exploder = car.AddComponent<VehicleExploder>();
  exploder->controller = controller;
  exploder->explosion = explosion;
  exploder->ash = &ash->transform();
  exploder->black = Material::Create("lit", glm::vec4(0.08f, 0.07f, 0.07f, 1.0f));
  exploder->black->name = "Burnt";
}

}  // namespace

void RegisterMechanismParts() {
  RegisterPartBuilder("elevator", BuildElevator);
  RegisterPartBuilder("elevatorStopper", BuildElevatorStopper);
  RegisterPartBuilder("pole", BuildPole);
  RegisterPartBuilder("joint", BuildJoint);
  RegisterPartBuilder("spinLimit", BuildSpinLimit);
  RegisterPartBuilder("destructionTarget", BuildDestructionTarget);
  RegisterPartBuilder("exploder", BuildExploder);
  RegisterPartBuilder("enemySpawner", BuildEnemySpawner);
  RegisterPartBuilder("blink", BuildBlink);
  RegisterPartBuilder("raycastWheel", BuildRaycastWheel);
  RegisterPartBuilder("scroll", BuildScroll);
  RegisterPartBuilder("materialValue", BuildMaterialValue);
  RegisterPartBuilder("knock", BuildKnock);
  RegisterRunnerLink("elevator", LinkElevator);
  RegisterRunnerLink("enemySpawner", LinkSpawner);
  RegisterRoadBuilder("scriptedProgram", BuildScriptedProgram);
  RegisterCarDecorator("exploder", AddExploder);
}

}  // namespace voltrix
