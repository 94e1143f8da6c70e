// Rays and convex hulls: a ray that starts inside a hull does not see it (as with boxes, spheres
// and capsules), whether the hull is a body's only shape, one part of a compound, static
// scenery or a trigger; rays from outside still meet its surface.
#include <functional>

#include "platform/core/maths.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

// A van's collision hull: 2 m wide, 1.6 m tall, 4.4 m long, the top of its nose cut by a
// windscreen sloping from (y 0.8, z 1.0) down to (y 0, z 2.2). Centred on its object.
std::shared_ptr<Mesh> VanMesh() {
  auto mesh = std::make_shared<Mesh>();
  for (float x : {-1.0f, 1.0f}) {
    mesh->positions.push_back({x, -0.8f, -2.2f});
    mesh->positions.push_back({x, -0.8f, 2.2f});
    mesh->positions.push_back({x, 0.8f, -2.2f});
    mesh->positions.push_back({x, 0.8f, 1.0f});
    mesh->positions.push_back({x, 0.0f, 2.2f});
  }
  return mesh;
}

// A point of the van's surface and its outward normal, in the van's own axes.
struct Face {
  const char* what;
  glm::vec3 point;
  glm::vec3 normal;
};

const std::vector<Face>& VanFaces() {
  static const std::vector<Face> faces{
      {"roof", {0.2f, 0.8f, -0.6f}, {0, 1, 0}},
      {"floor", {-0.3f, -0.8f, 0.4f}, {0, -1, 0}},
      {"back", {0.4f, 0.1f, -2.2f}, {0, 0, -1}},
      {"nose", {-0.2f, -0.4f, 2.2f}, {0, 0, 1}},
      {"windscreen", {0.1f, 0.4f, 1.6f}, glm::normalize(glm::vec3(0, 1.2f, 0.8f))},
      {"right side", {1, 0, -0.5f}, {1, 0, 0}},
      {"left side", {-1, 0.2f, 0.7f}, {-1, 0, 0}},
  };
  return faces;
}

// Points inside the van's hull, in its own axes. The hull's surface is rounded by a collision
// margin of a few centimetres; the points 1 cm inside a face, or 3 cm inside a corner's three
// faces, lie in that rounded skin, outside the hull's inner core.
const std::vector<Face>& InsidePoints() {
  static const std::vector<Face> points{
      {"centre", {0, 0, 0}, {}},
      {"behind the seats", {0.5f, 0.3f, -1.5f}, {}},
      {"under the windscreen", {-0.6f, 0.2f, 1.5f}, {}},
      {"1 cm under the roof", {0.3f, 0.79f, -1.0f}, {}},
      {"1 cm inside the right side", {0.99f, -0.2f, 0.5f}, {}},
      {"1 cm behind the windscreen", VanFaces()[4].point - VanFaces()[4].normal * 0.01f, {}},
      {"3 cm inside a bottom corner", {-0.97f, -0.77f, -2.17f}, {}},
  };
  return points;
}

std::vector<glm::vec3> AllDirections() {
  std::vector<glm::vec3> out;
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      glm::vec3 d(0.0f);
      d[axis] = side;
      out.push_back(d);
    }
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f}) out.push_back(glm::normalize(glm::vec3(x, y, z)));
  return out;
}

constexpr float kFloorTop = -3.0f;

struct HullCase {
  const char* what;
  // Builds the van somewhere above the floor; returns the object that holds its hull.
  std::function<GameObject*()> build;
  QueryTriggers triggers = QueryTriggers::UseGlobal;
};

void PrintTo(const HullCase& c, std::ostream* out) { *out << c.what; }

class HullRays : public PhysicsTest, public ::testing::WithParamInterface<HullCase> {
 protected:
  HullRays() {
    Box("Floor", {0, kFloorTop - 0.5f, 0}, {100, 1, 100});
    van = GetParam().build();
    Step();  // bodies as a step leaves them
  }

  std::optional<RaycastHit> Ray(const glm::vec3& origin, const glm::vec3& direction,
                                float length = 20) {
    return world->Raycast(origin, direction, length, kAllLayers, GetParam().triggers);
  }
  std::vector<RaycastHit> RayAll(const glm::vec3& origin, const glm::vec3& direction) {
    return world->RaycastAll(origin, direction, 20, kAllLayers, GetParam().triggers);
  }
  glm::vec3 World(const glm::vec3& local) const { return van->transform().TransformPoint(local); }
  glm::vec3 WorldDirection(const glm::vec3& local) const {
    return glm::normalize(van->transform().TransformDirection(local));
  }

  GameObject* van = nullptr;
};

TEST_P(HullRays, RaysFromInsideDoNotSeeTheHull) {
  const char* what = GetParam().what;
  for (const Face& inside : InsidePoints()) {
    const glm::vec3 origin = World(inside.point);
    for (const glm::vec3& d : AllDirections()) {
      const auto hit = Ray(origin, d);
      if (hit) {
        EXPECT_NE(&hit->collider->gameObject(), van)
            << what << ": from " << inside.what << " along " << d.x << " " << d.y << " " << d.z
            << " at distance " << hit->distance;
      }
      for (const RaycastHit& h : RayAll(origin, d))
        EXPECT_NE(&h.collider->gameObject(), van)
            << what << ": every hit from " << inside.what << " along " << d.x << " " << d.y
            << " " << d.z;
    }
    // The ray goes on through the van to what lies beyond it.
    const auto down = Ray(origin, {0, -1, 0});
    ASSERT_TRUE(down) << what << ": from " << inside.what;
    EXPECT_EQ(down->collider->gameObject().name, "Floor") << what << ": from " << inside.what;
    EXPECT_NEAR(down->distance, origin.y - kFloorTop, 1e-3f) << what << ": from " << inside.what;
    const auto all = RayAll(origin, {0, -1, 0});
    ASSERT_EQ(all.size(), 1u) << what << ": from " << inside.what;
    EXPECT_EQ(all[0].collider->gameObject().name, "Floor");
  }
}

TEST_P(HullRays, RaysFromOutsideMeetTheHullsSurface) {
  const char* what = GetParam().what;
  for (const Face& face : VanFaces()) {
    const glm::vec3 point = World(face.point), normal = WorldDirection(face.normal);
    for (float away : {3.0f, 0.005f}) {
      const auto hit = Ray(point + normal * away, -normal);
      ASSERT_TRUE(hit) << what << ": " << face.what << " from " << away << " m";
      EXPECT_EQ(&hit->collider->gameObject(), van) << what << ": " << face.what;
      EXPECT_NEAR(hit->distance, away, 2e-3f) << what << ": " << face.what << " from " << away;
      EXPECT_GT(glm::dot(hit->normal, normal), 0.99f) << what << ": " << face.what;
    }
    // Every hit of a ray through the van names it once, before the floor when it lies below.
    const auto all = RayAll(point + normal * 3.0f, -normal);
    int vans = 0;
    for (const RaycastHit& h : all) vans += &h.collider->gameObject() == van;
    EXPECT_EQ(vans, 1) << what << ": " << face.what;
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(&all[0].collider->gameObject(), van) << what << ": " << face.what;
  }
}

TEST_P(HullRays, ARayJustOutsideTheRoundedCornerStillMeetsIt) {
  // 5 mm inside each of the three faces of the mesh's sharp top corner: the hull's rounded
  // surface passes inside that point, so a ray from there toward the middle enters the hull.
  const glm::vec3 corner(0.995f, 0.795f, -2.195f);
  const glm::vec3 origin = World(corner);
  const glm::vec3 inward = WorldDirection(-corner);
  const auto hit = Ray(origin, inward);
  ASSERT_TRUE(hit) << GetParam().what;
  EXPECT_EQ(&hit->collider->gameObject(), van) << GetParam().what;
  EXPECT_LT(hit->distance, 0.02f) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HullRays,
    ::testing::Values(
        HullCase{"hull alone on a turned body",
                 [] {
                   GameObject* o = GameObject::Create("Van");
                   o->transform().SetPosition({1, 0.5f, 2});
                   o->transform().SetRotation(QuatFromEuler({10, 35, -5}));
                   o->AddComponent<MeshCollider>()->sharedMesh = VanMesh();
                   o->AddComponent<RigidBody>()->useGravity = false;
                   return o;
                 }},
        HullCase{"hull beside a box on one body",
                 [] {
                   GameObject* car = GameObject::Create("Car");
                   car->transform().SetPosition({-2, 0, 1});
                   car->transform().SetRotation(QuatFromEuler({0, -60, 0}));
                   car->AddComponent<RigidBody>()->useGravity = false;
                   GameObject* col = GameObject::Create("Col", &car->transform());
                   col->transform().SetLocalPosition({0, 0.3f, 0.5f});
                   col->transform().SetLocalRotation(QuatFromEuler({-8, 0, 4}));
                   col->AddComponent<MeshCollider>()->sharedMesh = VanMesh();
                   GameObject* bar = GameObject::Create("Bar", &car->transform());
                   bar->transform().SetLocalPosition({5, 0, 0});
                   bar->AddComponent<BoxCollider>();
                   return col;
                 }},
        HullCase{"static convex hull",
                 [] {
                   GameObject* o = GameObject::Create("Van");
                   o->transform().SetPosition({0, 1, -3});
                   o->transform().SetRotation(QuatFromEuler({0, 120, 15}));
                   auto* mesh = o->AddComponent<MeshCollider>();
                   mesh->sharedMesh = VanMesh();
                   mesh->convex = true;
                   return o;
                 }},
        HullCase{"hull trigger riding on a body",
                 [] {
                   GameObject* o = GameObject::Create("Van");
                   o->transform().SetPosition({3, 0, 0});
                   o->transform().SetRotation(QuatFromEuler({-20, 10, 0}));
                   auto* mesh = o->AddComponent<MeshCollider>();
                   mesh->sharedMesh = VanMesh();
                   mesh->isTrigger = true;
                   o->AddComponent<RigidBody>()->isKinematic = true;
                   return o;
                 },
                 QueryTriggers::Collide}));

}  // namespace
}  // namespace voltrix::test
