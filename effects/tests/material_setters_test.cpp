#include <gtest/gtest.h>

#include "effects/set_all_materials.h"
#include "platform/core/engine.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {
namespace {

// A car-like hierarchy: a body with two slots, a wheel below it, a lamp below the wheel that is
// switched off, and a neighbour outside the hierarchy that shares the body's paint.
class MaterialSettersTest : public ::testing::Test {
 protected:
  MaterialSettersTest() {
    setter = GameObject::Create("Setter")->AddComponent<SetAllMaterials>();
    car = GameObject::Create("Car");
    body = car->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint, glass});
    wheel = Child("Wheel", car)->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{rubber, paint});
    GameObject* lampObject = Child("Lamp", &wheel->gameObject());
    lamp = lampObject->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint});
    lampObject->SetActive(false);
    neighbour = GameObject::Create("Neighbour")->AddComponent<MeshRenderer>(
        std::vector<MaterialPtr>{paint});
  }
  static GameObject* Child(const char* name, GameObject* parent) {
    return GameObject::Create(name, &parent->transform());
  }
  using List = std::vector<MaterialPtr>;

  Engine engine;
  MaterialPtr paint = Material::Create("lit", {1, 0, 0, 1});
  MaterialPtr glass = Material::Create("transparent", {0.5f, 0.5f, 1, 0.3f});
  MaterialPtr rubber = Material::Create("lit", {0.1f, 0.1f, 0.1f, 1});
  MaterialPtr ghost = Material::Create("silhouette", {0, 1, 1, 0.5f});
  SetAllMaterials* setter;
  GameObject* car;
  MeshRenderer* body;
  MeshRenderer* wheel;
  MeshRenderer* lamp;
  MeshRenderer* neighbour;
};

TEST_F(MaterialSettersTest, SetAllMatsPaintsEverySlotOfActiveRenderersOnly) {
  setter->SetAllMats(*car, ghost);
  EXPECT_EQ(body->sharedMaterials(), (List{ghost, ghost}));
  EXPECT_EQ(wheel->sharedMaterials(), (List{ghost, ghost}));
  EXPECT_EQ(lamp->sharedMaterials(), (List{paint}));       // inactive object left alone
  EXPECT_EQ(neighbour->sharedMaterials(), (List{paint}));  // outside the hierarchy
}

TEST_F(MaterialSettersTest, SetAllMatsOnAChildLeavesItsParentAlone) {
  setter->SetAllMats(wheel->gameObject(), ghost);
  EXPECT_EQ(wheel->sharedMaterials(), (List{ghost, ghost}));
  EXPECT_EQ(body->sharedMaterials(), (List{paint, glass}));
}

TEST_F(MaterialSettersTest, SetAllMatsReplacesARenderersOwnInstancesWithTheSharedMaterial) {
  MaterialPtr own = body->material();  // the body made its own copy of the paint
  ASSERT_NE(own, paint);
  setter->SetAllMats(*car, ghost);
  EXPECT_EQ(body->sharedMaterials(), (List{ghost, ghost}));
  // Shared: a change to the silhouette material shows on the whole car.
  ghost->SetColor({1, 1, 1, 1});
  EXPECT_EQ(body->sharedMaterial()->Color(), glm::vec4(1, 1, 1, 1));
}

TEST_F(MaterialSettersTest, ReplaceMatsSwapsOnlyTheMatchingSlots) {
  setter->ReplaceMats(*car, paint, ghost);
  EXPECT_EQ(body->sharedMaterials(), (List{ghost, glass}));
  EXPECT_EQ(wheel->sharedMaterials(), (List{rubber, ghost}));
  EXPECT_EQ(lamp->sharedMaterials(), (List{paint}));
  EXPECT_EQ(neighbour->sharedMaterials(), (List{paint}));
}

TEST_F(MaterialSettersTest, ReplaceMatsMatchesTheSharedMaterialNotALookAlike) {
  MaterialPtr samePaint = Material::Create("lit", {1, 0, 0, 1});
  setter->ReplaceMats(*car, samePaint, ghost);
  EXPECT_EQ(body->sharedMaterials(), (List{paint, glass}));
  EXPECT_EQ(wheel->sharedMaterials(), (List{rubber, paint}));
}

}  // namespace
}  // namespace voltrix
