#pragma once
// A small world for one car: a flat static floor, and a car built by hand with a model whose
// wheels are plain boxes, stepped by hand as a runner steps it.
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/maths.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skid_marks.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {

class CarWorld : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.02f;
  static constexpr float kWheelSize = 0.7f;
  static constexpr float kMaxSpeed = 10.0f;

  CarWorld() {
    Physics::Install(engine);
    SceneManager::Register("CarWorld", [](Scene&) {});
    scene = SceneManager::LoadMain("CarWorld");
    Time::SetFixedDeltaTime(kStep);
    Physics::SetAutoSimulation(false);
    world = PhysicsWorld::Of(*scene);
  }

  /// A static floor of triangles at y = 0 (or a kinematic body when `moving`), `size` across,
  /// centred on `center`.
  GameObject* Floor(glm::vec3 center = {0, 0, 0}, float size = 200.0f, bool moving = false) {
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition(center);
    if (moving) {
      floor->AddComponent<RigidBody>()->isKinematic = true;
      floor->AddComponent<BoxCollider>()->size = {size, 1.0f, size};
      floor->GetComponent<BoxCollider>()->center = {0, -0.5f, 0};
    } else {
      floor->AddComponent<MeshCollider>()->sharedMesh =
          std::make_shared<const Mesh>(PlaneMesh({size, size}, {4, 4}));
    }
    return floor;
  }

  /// A model: box wheels of kWheelSize whose mesh centres sit `offset` outward of their pivots,
  /// a collision box and a body.
  GameObject* Model(float offset) {
    GameObject* model = GameObject::Create("TestModel");
    const struct {
      const char* name;
      glm::vec3 pivot;
      float side;
    } wheels[] = {{"FR", {0.8f, 0.35f, 1.2f}, 1},
                  {"FL", {-0.8f, 0.35f, 1.2f}, -1},
                  {"BR", {0.8f, 0.35f, -1.2f}, 1},
                  {"BL", {-0.8f, 0.35f, -1.2f}, -1}};
    for (const auto& w : wheels) {
      GameObject* wheel = GameObject::Create(w.name, &model->transform());
      wheel->transform().SetLocalPosition(w.pivot);
      wheel->AddComponent<MeshFilter>(std::make_shared<const Mesh>(
          BoxMesh({0.3f, kWheelSize, kWheelSize}, {w.side * offset, 0.0f, 0.0f})));
    }
    GameObject* body = GameObject::Create("BodyShell", &model->transform());
    body->tag = "Body";
    body->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({1.8f, 0.6f, 3.6f}, {0, 0.8f, 0})));
    GameObject* col = GameObject::Create("Col", &model->transform());
    col->tag = "Vehicle";
    col->SetLayer(8);
    MeshCollider* shape = col->AddComponent<MeshCollider>();
    shape->sharedMesh = std::make_shared<const Mesh>(BoxMesh({1.8f, 0.8f, 3.6f}, {0, 0.8f, 0}));
    shape->convex = true;
    model->SetActive(false);
    return model;
  }

  /// The car: a dynamic body of 1000 kg with a controller, mounts and a skid-mark creator,
  /// at `position` turned by `yaw` degrees. Not spawned.
  VehicleController2* Car(glm::vec3 position = {0, 0, 0}, float yaw = 0.0f, float offset = 0.0f) {
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPositionAndRotation(position, QuatFromEuler({0, yaw, 0}));
    RigidBody* rigid = car->AddComponent<RigidBody>();
    rigid->mass = 1000.0f;
    rigid->angularDrag = 0.0f;
    VehicleController2* c = car->AddComponent<VehicleController2>();
    c->thisRigid = rigid;
    VehicleData entry;
    entry.modelTemplate = Model(offset);
    entry.name = "Tester";
    entry.type = VehicleType::sedan;
    c->vehicles = {entry};
    for (int i = 0; i < 6; ++i)
      c->vehicletypes.push_back(VehicleStats{static_cast<VehicleType>(i), 1000, 30, kMaxSpeed, -400});
    for (const char* name : {"MFR", "MFL", "MBR", "MBL"})
      c->wheelPositions.push_back(&GameObject::Create(name, &car->transform())->transform());
    c->suspensionDistance = 0.3f;
    c->spring = 9000.0f;
    c->damp = 2000.0f;
    c->collisionMask = ~(1 << 8);
    c->frictionSleepVelocity = 0.0001f;
    c->dynamicFriction = -1.0f;
    c->frictionCurve.keys = {{0, 5000}, {2, 2000}, {10, 400}};
    c->minSkidVelocity = 2.5f;
    c->maxSkidVelocity = 8.0f;
    c->fullStopThreshold = 2.0f;
    c->fullStopForce = -1500.0f;
    marks = GameObject::Create("Marks")->AddComponent<SkidMarks>();
    marks->minDistance = 0.0f;
    c->skidMarkCreator = marks;
    return c;
  }

  /// One simulation step as a runner takes it: the world, then the wheels.
  void Step(VehicleController2& car) {
    Physics::Simulate(*world, kStep);
    car.ControlUpdate();
  }

  Engine engine;
  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
  SkidMarks* marks = nullptr;
};

}  // namespace voltrix::test
