/*
 * Checks what a copy made by Instantiate shares with its template and what it gets anew. Car holds
 * handles to objects inside and outside its own hierarchy, and its VisitFields names them, so the
 * tests can follow each handle into the copy. A count of Awake calls shows whether the copy woke
 * by itself. The poses then show how the position given, or the new parent, combines with the
 * template's local pose.
 */
#include "fixture.h"

namespace voltrix::test {
namespace {

struct Wheel : Component {
  VOLTRIX_COMPONENT(Wheel)
  float radius = 0.3f;
};

struct Car : Component {
  VOLTRIX_COMPONENT(Car)
  float maxSpeed = 10;
  Handle<Wheel> frontWheel;           // inside the template: remapped
  Handle<GameObject> body;            // inside the template: remapped
  Handle<GameObject> road;            // outside: kept
  std::vector<Handle<Wheel>> wheels;  // inside: remapped, one by one
  int awakeCount = 0;
  void Awake() override { ++awakeCount; }
  // awakeCount is left out here and still reaches the copy: the first test reads 2, which is the
  // template's 1 plus the copy's own Awake.
  void VisitFields(FieldVisitor& v) override {
    Field(v, "maxSpeed", maxSpeed);
    Field(v, "frontWheel", frontWheel);
    Field(v, "body", body);
    Field(v, "road", road);
    Field(v, "wheels", wheels);
  }
};

TEST_F(EngineTest, InstantiateRemapsReferencesInsideTheCopyOnly) {
  GameObject* road = GameObject::Create("road");
  GameObject* car = GameObject::Create("car");
  car->tag = "Vehicle";
  car->SetLayer(8);
  GameObject* bodyObj = GameObject::Create("Body", &car->transform());
  bodyObj->transform().SetLocalPosition({0, 0.5f, 0});
  GameObject* fl = GameObject::Create("FL", &car->transform());
  GameObject* fr = GameObject::Create("FR", &car->transform());
  Wheel* wfl = fl->AddComponent<Wheel>();
  Wheel* wfr = fr->AddComponent<Wheel>();
  wfr->radius = 0.4f;
  Car* carCode = car->AddComponent<Car>();
  carCode->maxSpeed = 25;
  carCode->frontWheel = wfr;
  carCode->body = bodyObj;
  carCode->road = road;
  carCode->wheels = {wfl, wfr};

  GameObject* copy = Instantiate(*car, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  Car* copied = copy->GetComponent<Car>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, carCode);
  EXPECT_EQ(copied->maxSpeed, 25);
  EXPECT_EQ(copied->awakeCount, 2);  // the copied count, plus the copy's own Awake
  EXPECT_EQ(copy->tag, "Vehicle");
  EXPECT_EQ(copy->Layer(), 8);
  EXPECT_EQ(copied->road.Get(), road);
  EXPECT_EQ(copied->body.Get(), &copy->transform().Find("Body")->gameObject());
  // frontWheel points at the second wheel, FR, while wheels[0] is FL. A remap that just took the
  // first Wheel of the copy would fail here.
  EXPECT_EQ(copied->frontWheel.Get(), copy->transform().Find("FR")->gameObject().GetComponent<Wheel>());
  EXPECT_FLOAT_EQ(copied->frontWheel->radius, 0.4f);
  ASSERT_EQ(copied->wheels.size(), 2u);
  EXPECT_EQ(copied->wheels[0].Get(), copy->transform().Find("FL")->gameObject().GetComponent<Wheel>());
  EXPECT_EQ(copy->transform().Position(), glm::vec3(5, 0, 0));
  // The copy's root is at (5, 0, 0) unrotated, so the body's local (0, 0.5, 0) lands at (5, 0.5,
  // 0).
  EXPECT_EQ(copy->transform().Find("Body")->Position(), glm::vec3(5, 0.5f, 0));
  // The template is untouched.
  EXPECT_EQ(carCode->frontWheel.Get(), wfr);
}

TEST_F(EngineTest, InstantiateOfAnInactiveTemplateStaysAsleep) {
  GameObject* templ = GameObject::Create("template");
  // Must come before AddComponent, which would otherwise run Awake at once and leave the
  // template's count at 1.
  templ->SetActive(false);
  Car* c = templ->AddComponent<Car>();
  GameObject* copy = Instantiate(*templ);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_EQ(copy->GetComponent<Car>()->awakeCount, 0);
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<Car>()->awakeCount, 1);
  EXPECT_EQ(c->awakeCount, 0);
}

TEST_F(EngineTest, InstantiateUnderAParentKeepsTheLocalPose) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetPosition({0, 10, 0});
  GameObject* templ = GameObject::Create("piece");
  templ->transform().SetLocalPosition({1, 0, 0});
  GameObject* copy = Instantiate(*templ, &parent->transform());
  EXPECT_EQ(copy->transform().Parent(), &parent->transform());
  // The local (1, 0, 0) is kept and read under the parent at (0, 10, 0), giving (1, 10, 0).
  EXPECT_EQ(copy->transform().Position(), glm::vec3(1, 10, 0));
}

}  // namespace
}  // namespace voltrix::test
