#pragma once
// A small physics world for tests: an engine with the physics layer installed, automatic
// simulation off, one scene with a world, and helpers that make bodies, floors and meshes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace voltrix::test {

inline constexpr float kStep = 0.02f;

/// Every contact callback a component receives, as "kind:otherObjectName".
class ContactLog : public Component {
 public:
  VOLTRIX_COMPONENT(ContactLog)
  struct Entry {
    std::string kind;
    std::string other;
    glm::vec3 impulse{0.0f};
    glm::vec3 relativeVelocity{0.0f};
    std::size_t points = 0;
    glm::vec3 firstNormal{0.0f};
  };
  std::vector<Entry> entries;

  void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }
  void OnTriggerEnter(Collider& other) override {
    entries.push_back({"TriggerEnter", other.gameObject().name});
  }
  void OnTriggerStay(Collider& other) override {
    entries.push_back({"TriggerStay", other.gameObject().name});
  }
  void OnTriggerExit(Collider& other) override {
    entries.push_back({"TriggerExit", other.gameObject().name});
  }

  int Count(const std::string& kind) const {
    int n = 0;
    for (const Entry& e : entries) n += e.kind == kind;
    return n;
  }
  const Entry* First(const std::string& kind) const {
    for (const Entry& e : entries)
      if (e.kind == kind) return &e;
    return nullptr;
  }

 private:
  void Add(const char* kind, const Collision& c) {
    Entry e{kind, c.gameObject().name, c.impulse, c.relativeVelocity, c.contacts.size()};
    if (!c.contacts.empty()) e.firstNormal = c.contacts[0].normal;
    entries.push_back(e);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    scene = SceneManager::Create("Sim");
    SceneManager::SetActive(scene);
    world = PhysicsWorld::Of(*scene);
  }

  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) Physics::Simulate(*world, kStep);
  }

  /// A box of `size` at `position`; a body of `mass` kg when mass > 0, static scenery otherwise.
  GameObject* Box(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                  float mass = 0, Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent);
    object->transform().SetPosition(position);
    object->AddComponent<BoxCollider>()->size = size;
    if (mass > 0) object->AddComponent<RigidBody>()->mass = mass;
    return object;
  }

  GameObject* Sphere(const std::string& name, const glm::vec3& position, float radius,
                     float mass = 0) {
    GameObject* object = GameObject::Create(name);
    object->transform().SetPosition(position);
    object->AddComponent<SphereCollider>()->radius = radius;
    if (mass > 0) object->AddComponent<RigidBody>()->mass = mass;
    return object;
  }

  /// A static floor whose top is at y = 0.
  GameObject* Floor(const std::string& name = "Floor") {
    return Box(name, {0, -0.5f, 0}, {100, 1, 100});
  }

  Engine engine;
  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
};

/// A flat rectangle in the xz plane at height y, from (x0, z0) to (x1, z1), split into
/// `columns` × `rows` quads (two triangles each), facing up.
inline std::shared_ptr<Mesh> Grid(float x0, float z0, float x1, float z1, float y, int columns,
                                  int rows) {
  auto mesh = std::make_shared<Mesh>();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float x = x0 + (x1 - x0) * float(c) / float(columns);
      const float z = z0 + (z1 - z0) * float(r) / float(rows);
      mesh->positions.push_back({x, y, z});
      mesh->normals.push_back({0, 1, 0});
      mesh->uvs.push_back({float(c), float(r)});
    }
  auto& indices = mesh->subMeshes[0];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::uint32_t i = std::uint32_t(r * (columns + 1) + c);
      const std::uint32_t right = i + 1, up = i + std::uint32_t(columns + 1), diagonal = up + 1;
      indices.insert(indices.end(), {i, up, right, right, up, diagonal});
    }
  return mesh;
}

/// The eight corners and twelve triangles of a box centred on the origin.
inline std::shared_ptr<Mesh> BoxMesh(const glm::vec3& size) {
  auto mesh = std::make_shared<Mesh>();
  const glm::vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i)
    mesh->positions.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  mesh->subMeshes[0] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return mesh;
}

}  // namespace voltrix::test
