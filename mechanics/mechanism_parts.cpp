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
#include "effects/emission_blink.h"
#include "effects/material_instance_value.h"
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
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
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

// Fire and smoke: an effect object under `parent`, inactive until something shows it. Effects
// copied out of a run's scene carry "Remains", so stopping the run takes them away.
GameObject* Fire(Transform* parent, const std::string& name, float size, bool burst) {
  GameObject* effect = GameObject::Create(name, parent);
  effect->tag = "Remains";
  effect->SetActive(false);
  ParticleSystem* flames = effect->AddComponent<ParticleSystem>();
  flames->blend = ParticleBlend::Additive;
  flames->startColor = {{1.0f, 0.85f, 0.3f, 1.0f}, {1.0f, 0.35f, 0.05f, 0.9f}};
  flames->startSize = {0.6f * size, 1.4f * size};
  flames->startLifetime = {0.4f, 0.9f};
  flames->startSpeed = {1.0f * size, 3.0f * size};
  flames->coneAngle = burst ? 180.0f : 25.0f;
  flames->shapeRadius = 0.4f * size;
  flames->endSize = 0.3f;
  flames->burstCount = burst ? 60 : 0;
  flames->rateOverTime = 40.0f;
  flames->maxParticles = 400;
  GameObject* smokeObject = GameObject::Create(name + " Smoke", &effect->transform());
  ParticleSystem* smoke = smokeObject->AddComponent<ParticleSystem>();
  smoke->startColor = {{0.15f, 0.15f, 0.15f, 0.7f}, {0.35f, 0.33f, 0.3f, 0.5f}};
  smoke->startSize = {1.0f * size, 2.0f * size};
  smoke->startLifetime = {1.5f, 3.0f};
  smoke->startSpeed = {1.0f, 2.5f};
  smoke->coneAngle = 15.0f;
  smoke->shapeRadius = 0.3f * size;
  smoke->endSize = 2.5f;
  smoke->rateOverTime = 12.0f;
  smoke->maxParticles = 200;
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
  GameObject* explosion = Fire(&car.transform(), "Explosion", 2.0f, true);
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
  RegisterRunnerLink("elevator", LinkElevator);
  RegisterRunnerLink("enemySpawner", LinkSpawner);
  RegisterRoadBuilder("scriptedProgram", BuildScriptedProgram);
  RegisterCarDecorator("exploder", AddExploder);
}

}  // namespace voltrix
