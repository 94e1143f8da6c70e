// The catalogue's models and the vehicle template built from the content.
#include <gtest/gtest.h>

#include "content/program_content.h"
#include "content/vehicle_content.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skid_marks.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"

namespace voltrix {
namespace {

// Builds the catalogue's models and the template car from vehicles.json and checks them from
// single parts up to spawned cars. The fixture installs physics, loads an empty scene and reads
// the content anew for each test. A test then builds models directly, or builds the template,
// picks an entry through selectedVehicle, copies the template with Instantiate and calls
// SpawnVehicle on the copy. Sizes, colours and tuning are compared with the same loaded content,
// so retuning a car in the JSON needs no new numbers here.
class VehicleModels : public ::testing::Test {
 protected:
  VehicleModels() {
    Physics::Install(engine);
    SceneManager::Register("Models", [](Scene&) {});
    SceneManager::LoadMain("Models");
    const VehicleContentRead read = LoadVehicleContent(ContentFolder() / "vehicles.json");
    // A failed read is recorded without stopping the constructor, and content then keeps its
    // default value, so the first failure to look at is this one with the reader's own error text.
    EXPECT_TRUE(read.content) << read.error;
    if (read.content) content = *read.content;
  }
  // Declared before content, so it exists before the constructor body uses it and is destroyed
  // after content.
  Engine engine;
  VehicleContent content;
};

TEST_F(VehicleModels, EveryModelFollowsTheNamingRules) {
  const FinishMaterials finishes = MakeFinishMaterials(content);
  for (const VehicleEntryContent& entry : content.vehicles) {
    GameObject* model = BuildVehicleModel(entry, finishes);
    EXPECT_FALSE(model->ActiveSelf()) << entry.name;
    Transform& root = model->transform();
    for (const char* wheel : {"FR", "FL", "BR", "BL"}) {
      Transform* part = root.Find(wheel);
      ASSERT_NE(part, nullptr) << entry.name << " " << wheel;
      // Together with Find this pins the wheel as a direct child of the root, not a part nested
      // deeper.
      EXPECT_EQ(part->Parent(), &root);
      ASSERT_NE(part->gameObject().GetComponent<MeshFilter>(), nullptr);
      // The box is taken in world space, so the part's offset, rotation and scale all count. A
      // wheel of diameter 0.6 has to span y from 0 to 0.6 here; one centred on the root would
      // start at -0.3 and fail.
      const Bounds box = part->gameObject().GetComponent<MeshFilter>()->SharedMesh()->BoundsUnder(part->LocalToWorldMatrix());
      EXPECT_NEAR(box.Size().y, entry.model.wheelDiameter, 1e-4f) << entry.name;
      EXPECT_NEAR(box.min.y, 0.0f, 1e-4f) << entry.name << ": the tyre stands on the ground";
    }
    int cols = 0, bodies = 0;
    // Counting over the direct children catches a duplicate part, which Find would hide by
    // returning a single match. The collision part is recognised by its name, the painted body by
    // its tag.
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
      GameObject& part = root.GetChild(i)->gameObject();
      if (part.name == "Col") {
        cols += 1;
        EXPECT_EQ(part.tag, "Vehicle");
        EXPECT_NE(part.GetComponent<MeshCollider>(), nullptr);
        EXPECT_EQ(part.Layer(), kVehicleLayer);
      }
      if (part.tag == "Body") {
        bodies += 1;
        const MeshRenderer* renderer = part.GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->sharedMaterial()->Color(), entry.defaultColor) << entry.name << ": painted first";
        // One material per submesh: a shorter or longer list would no longer match the mesh's
        // parts.
        EXPECT_EQ(renderer->sharedMaterials().size(),
                  part.GetComponent<MeshFilter>()->SharedMesh()->SubMeshCount()) << entry.name;
      }
    }
    EXPECT_EQ(cols, 1) << entry.name;
    EXPECT_EQ(bodies, 1) << entry.name;
  }
}

TEST_F(VehicleModels, TemplateCarriesTheCatalogueTuningMountsAndSkidMarks) {
  GameObject* car = BuildVehicleTemplate(content);
  EXPECT_FALSE(car->ActiveSelf());
  EXPECT_EQ(car->tag, "Vehicle");
  VehicleController2* c = car->GetComponent<VehicleController2>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->vehicles.size(), content.vehicles.size());
  ASSERT_EQ(c->vehicletypes.size(), 6u);
  // Entry i must hold the type whose enum value is i, so the position in the list and the type can
  // stand for each other. Swapping two entries breaks this even though the count stays six.
  for (std::size_t i = 0; i < c->vehicletypes.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(c->vehicletypes[i].type), i);
  ASSERT_EQ(c->wheelPositions.size(), 4u);
  for (const Handle<Transform>& mount : c->wheelPositions) EXPECT_EQ(mount->Parent(), &car->transform());
  // The template is kinematic, so forces do not move a copy until its isKinematic is cleared.
  EXPECT_TRUE(c->thisRigid && c->thisRigid->isKinematic);
  EXPECT_EQ(c->thisRigid->mass, content.tuning.mass);
  EXPECT_TRUE(c->skidMarkCreator);
  EXPECT_EQ(c->skidMarkCreator->maxSections, content.tuning.skidMarkSections);
  EXPECT_EQ(c->spring, content.tuning.spring);
  EXPECT_EQ(c->frictionCurve.keys.size(), content.tuning.frictionCurve.size());
  EXPECT_EQ(c->collisionMask & (1 << kVehicleLayer), 0) << "rays never stop on a car's own body";
  EXPECT_EQ(c->vehicles[2].name, content.vehicles[2].name);
  EXPECT_EQ(c->vehicles[2].engineSound, content.vehicles[2].engineSound);
}

TEST_F(VehicleModels, EveryVehicleSpawnsFromACopyOfTheTemplate) {
  GameObject* templateCar = BuildVehicleTemplate(content);
  for (std::size_t i = 0; i < content.vehicles.size(); ++i) {
    // Written on the template before copying, so the copy already carries the choice when
    // SpawnVehicle reads it.
    templateCar->GetComponent<VehicleController2>()->selectedVehicle = static_cast<int>(i);
    GameObject* copy = Instantiate(*templateCar, glm::vec3(10.0f * static_cast<float>(i), 0, 0), glm::quat(1, 0, 0, 0));
    VehicleController2* c = copy->GetComponent<VehicleController2>();
    c->SpawnVehicle();
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_NEAR(c->wheelSize, content.vehicles[i].model.wheelDiameter, 1e-4f);
    // The spring length is derived from the chosen wheel: a wheel size of 0.6 with a suspension
    // distance of 0.2 gives 0.8. A length kept from another vehicle would fail here.
    EXPECT_NEAR(c->springLength, c->wheelSize + content.tuning.suspensionDistance, 1e-5f);
    EXPECT_EQ(c->selectedType, content.vehicles[i].type);
    for (const Handle<Transform>& wheel : c->wheels) ASSERT_TRUE(wheel) << content.vehicles[i].name;
    ASSERT_TRUE(c->currentCol);
    EXPECT_EQ(c->currentCol->transform().Parent(), &copy->transform());
    // The marks' holder left the car for the scene's top level.
    ASSERT_TRUE(c->skidMarks);
    EXPECT_EQ(c->skidMarks->transform().Parent(), nullptr);
  }
}

TEST_F(VehicleModels, OneSharedPaintRepaintsEveryModelAndTheCarsSpawnedFromThem) {
  MaterialPtr paint = Material::Create("lit");
  GameObject* templateCar = BuildVehicleTemplate(content, nullptr, paint);
  VehicleController2* catalogue = templateCar->GetComponent<VehicleController2>();
  // The colour changes only after the template is built. The models must therefore hold this very
  // material object; one that had copied it would keep the old colour.
  paint->SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  for (std::size_t i = 0; i < catalogue->vehicles.size(); ++i) {
    const Transform* body = catalogue->vehicles[i].modelTemplate->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    const std::vector<MaterialPtr>& materials = body->gameObject().GetComponent<MeshRenderer>()->sharedMaterials();
    EXPECT_EQ(materials.front(), paint) << content.vehicles[i].name;
    EXPECT_EQ(std::count(materials.begin(), materials.end(), paint), 1) << "trim, glass and lamps keep their finish";
    const Transform* wheel = catalogue->vehicles[i].modelTemplate->transform().Find("FR");
    EXPECT_NE(wheel->gameObject().GetComponent<MeshRenderer>()->sharedMaterial(), paint);
  }
  // A different entry from the first, so the spawned car shows that the shared paint reaches
  // further than index 0. The catalogue needs at least four vehicles for this.
  catalogue->selectedVehicle = 3;
  GameObject* car = Instantiate(*templateCar, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  VehicleController2* spawned = car->GetComponent<VehicleController2>();
  spawned->SpawnVehicle();
  ASSERT_TRUE(spawned->vehicleBody);
  const Transform* body = spawned->vehicleBody->Find("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->gameObject().GetComponent<MeshRenderer>()->sharedMaterial()->Color(), glm::vec4(1, 0, 0, 1));
}

}  // namespace
}  // namespace voltrix
