// Ray casts: masks, the trigger policy, ordering, and the sizes of every collider kind.
#include <functional>
#include <numbers>

#include "platform/core/maths.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

// A column of things below a ray from (0, 10, 0) pointing down:
//   Ball (body, layer 6) top at 5.5 · Zone (trigger, layer 5) top at 3.5 ·
//   Crate (layer 3) top at 1.5 · Floor (layer 0) top at 0.
class RayTest : public PhysicsTest {
 protected:
  // The shapes sit at centre heights 1, 3 and 5 with a half-height of 0.5, which gives the tops
  // listed above. A ray from y = 10 therefore meets them at 4.5, 6.5 and 8.5 and the floor at 10.
  // The tests below hard-code these distances, so moving or resizing a shape here means changing
  // them too.
  RayTest() {
    Floor();
    Box("Crate", {0, 1, 0}, {1, 1, 1})->SetLayer(3);
    GameObject* zone = Box("Zone", {0, 3, 0}, {1, 1, 1});
    // As the one trigger in the column, lying between the ball and the crate, the zone shows in a
    // single ray whether triggers counted: with the ball masked out, the hit is at 6.5 if they did
    // and at 8.5 if not.
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    zone->SetLayer(5);
    GameObject* ball = Sphere("Ball", {0, 5, 0}, 0.5f, 1.0f);
    // The ball has a body, so gravity would pull it down the column in a test that steps the
    // world.
    ball->GetComponent<RigidBody>()->useGravity = false;
    ball->SetLayer(6);
  }

 public:
  // Sets every bit but the layer's own, so Without(6) is ~64 and still lets layers 0 to 5 through.
  // It is public because the case table below calls it from outside the class.
  static int Without(int layer) { return ~(1 << layer); }
};

// One ray down the column. `worldHitsTriggers` decides the result only when `triggers` is
// UseGlobal; Ignore and Collide settle the matter themselves. `distance` is not looked at when
// `expected` is null.
struct RayCase {
  const char* what;
  int mask;
  QueryTriggers triggers;
  bool worldHitsTriggers;
  float length;
  const char* expected;  // null: no hit
  float distance;
};

class RayMasks : public RayTest, public ::testing::WithParamInterface<RayCase> {};

// Every case casts the same ray and varies only its length, mask and trigger settings, so a
// different collider in the result can come only from those.
TEST_P(RayMasks, HitTheNearestColliderTheMaskAndPolicyAllow) {
  const RayCase& c = GetParam();
  world->queriesHitTriggers = c.worldHitsTriggers;
  // The direction is deliberately two units long, while length and distance stay in metres. If it
  // were not normalised, the ball would be reported at 2.25 instead of 4.5, and the "too short"
  // case with 4.4 would reach 8.8 m down and hit it.
  const auto hit = world->Raycast({0, 10, 0}, {0, -2, 0}, c.length, c.mask, c.triggers);
  if (!c.expected) {
    // The message dereferences the hit, which works because the streamed part is evaluated only
    // when the expectation fails, that is, when there is a hit.
    EXPECT_FALSE(hit) << c.what << " hit " << hit->collider->gameObject().name;
    return;
  }
  // An assertion rather than an expectation: it leaves the test on a miss, so the lines below
  // never read an empty hit.
  ASSERT_TRUE(hit) << c.what;
  EXPECT_EQ(hit->collider->gameObject().name, c.expected) << c.what;
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.what;
  EXPECT_NEAR(hit->point.y, 10 - c.distance, 1e-3f) << c.what;
  // The ray comes straight down the middle, so it meets flat tops and the ball's pole alike, and
  // the normal points straight up in each case.
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f) << c.what;
}

// The five cases from "past the ball" to "query overrides world" mask out layer 6 and differ only
// in the trigger settings, apart from the third and fourth reaching the crate by two routes: the
// query's own policy and the world's flag. "Too short" stops 0.1 m above the ball's top.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayMasks,
    ::testing::Values(
        RayCase{"everything", kAllLayers, QueryTriggers::UseGlobal, true, 20, "Ball", 4.5f},
        RayCase{"past the ball", RayTest::Without(6), QueryTriggers::UseGlobal, true, 20, "Zone",
                6.5f},
        RayCase{"ignoring triggers", RayTest::Without(6), QueryTriggers::Ignore, true, 20, "Crate",
                8.5f},
        RayCase{"world ignores triggers", RayTest::Without(6), QueryTriggers::UseGlobal, false, 20,
                "Crate", 8.5f},
        RayCase{"query overrides world", RayTest::Without(6), QueryTriggers::Collide, false, 20,
                "Zone", 6.5f},
        RayCase{"floor layer only", 1 << 0, QueryTriggers::Collide, true, 20, "Floor", 10.0f},
        RayCase{"trigger layer, ignoring triggers", 1 << 5, QueryTriggers::Ignore, true, 20,
                nullptr, 0},
        RayCase{"too short", kAllLayers, QueryTriggers::UseGlobal, true, 4.4f, nullptr, 0},
        RayCase{"no layers", 0, QueryTriggers::UseGlobal, true, 20, nullptr, 0}));

// Mask and trigger policy are left at their defaults here, and the zone is still expected, so the
// defaults must let triggers through.
TEST_F(RayTest, RaycastAllSortsHitsByDistance) {
  const auto hits = world->RaycastAll({0, 10, 0}, {0, -1, 0}, 20);
  std::vector<std::string> names;
  std::vector<float> distances;
  for (const auto& hit : hits) {
    names.push_back(hit.collider->gameObject().name);
    distances.push_back(hit.distance);
  }
  // Comparing the whole list checks the order and the number of hits together; a collider reported
  // twice would fail as well.
  EXPECT_EQ(names, (std::vector<std::string>{"Ball", "Zone", "Crate", "Floor"}));
  EXPECT_THAT(distances, ::testing::ElementsAre(::testing::FloatNear(4.5f, 1e-3f),
                                                ::testing::FloatNear(6.5f, 1e-3f),
                                                ::testing::FloatNear(8.5f, 1e-3f),
                                                ::testing::FloatNear(10.0f, 1e-3f)));
  // Stops the test before the fixed indices below could run past a shorter list.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_TRUE(hits[0].rigidbody) << "the ball has a body";
  EXPECT_FALSE(hits[2].rigidbody) << "the crate is scenery";
  // Layer 3 holds only the crate, so the mask has to apply to the list query as it does to the
  // single ray.
  EXPECT_TRUE(world->RaycastAll({0, 10, 0}, {0, -1, 0}, 20, 1 << 3).size() == 1);
}

// The last argument names a body to skip. Leaving out layer 5 removes the zone as well, so the
// next thing under the ball is the crate at 8.5.
TEST_F(RayTest, ARayPastABodyLooksThroughItsCollidersOnly) {
  RigidBody* ball = Find("Ball")->GetComponent<RigidBody>();
  const auto past = world->Raycast({0, 10, 0}, {0, -1, 0}, 20, RayTest::Without(5), QueryTriggers::UseGlobal, ball);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->collider->gameObject().name, "Crate");
  EXPECT_NEAR(past->distance, 8.5f, 1e-3f);
  // Only the ball: with nothing else on its layers, the ray past it finds nothing.
  EXPECT_FALSE(world->Raycast({0, 10, 0}, {0, -1, 0}, 20, 1 << 6, QueryTriggers::UseGlobal, ball));
  // The same ray and mask without the skipped body: it finds the ball, which shows that the miss
  // above came from skipping the body and not from the mask.
  EXPECT_EQ(world->Raycast({0, 10, 0}, {0, -1, 0}, 20, 1 << 6)->collider->gameObject().name, "Ball");
}

// Both rays start at the centre of a shape that reaches from y = 1 to y = 3. If the far side
// counted, they would stop after 1 m at the shape's underside; they must pass through it and name
// the floor 2 m down.
TEST_F(PhysicsTest, RaysStartingInsideAConvexColliderDoNotSeeIt) {
  Floor();
  Box("Shell", {0, 2, 0}, {2, 2, 2});
  Sphere("Bubble", {5, 2, 0}, 1.0f, 1.0f)->GetComponent<RigidBody>()->useGravity = false;
  for (float x : {0.0f, 5.0f}) {
    const auto hit = world->Raycast({x, 2, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name, "Floor");
  }
}

// There is no Step or SyncTransforms between the changes and the casts, so the query itself has to
// take in a collider that was just added or switched off. The lid's top is at 8.1, above the
// ball's 5.5, so it hides the ball while it is active.
TEST_F(RayTest, RaysSeeCollidersAddedAndRemovedAtOnce) {
  GameObject* lid = Box("Lid", {0, 8, 0}, {1, 0.2f, 1});
  auto hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "Lid");
  lid->SetActive(false);
  hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "Ball");
}

TEST_F(RayTest, SceneryMovedByHandMovesAtSyncTransforms) {
  // This step comes before the move so that the world has already taken in the crate at its first
  // place; the move below is then a change to known scenery.
  Step();
  GameObject* crate = Find("Crate");
  crate->transform().SetPosition({0, 7, 0});
  // Together with the new position this puts the top at 7 + 1 = 8. Position and size are changed
  // at once, so the checks cover both the transform and the collider's own fields.
  crate->GetComponent<BoxCollider>()->size = {1, 2, 1};
  Step();
  // Only the crate is on layer 3, so the ball and the zone cannot get in the way of this ray or
  // the later ones.
  auto hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20, 1 << 3);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f) << "scenery is read when it joins";
  // The explicit call is what makes hand-made changes to scenery visible; the step above left the
  // old top at 1.5.
  world->SyncTransforms();
  hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20, 1 << 3);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 8.0f, 1e-3f);
  // Re-parenting is noticed without being told.
  GameObject* shelf = GameObject::Create("Shelf");
  shelf->transform().SetPosition({0, -5, 0});
  // Passing false keeps the local position, so the crate's y = 7 now counts from the shelf at -5.
  // Its centre lands at 2 and its top, one above, at 3. No SyncTransforms follows, unlike after
  // the move.
  crate->transform().SetParent(&shelf->transform(), false);
  hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20, 1 << 3);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 3.0f, 1e-3f);
}

// A collider to build on a fresh object at the origin, and how far a ray from x = 10 travels to
// it. The surface it meets is at x = 10 - distance.
struct ShapeCase {
  const char* what;
  std::function<void(GameObject&)> build;
  float distance;  // from x = 10 along -x
};

// GoogleTest finds these overloads through the type's namespace and prints the case's name in its
// output instead of the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.what; }
void PrintTo(const RayCase& c, std::ostream* out) { *out << c.what; }

class ShapeSizes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeSizes, RaysMeetTheSurfaceTheFieldsDescribe) {
  const ShapeCase& c = GetParam();
  GameObject* object = GameObject::Create(c.what);
  c.build(*object);
  // The ray runs 0.2 above and 0.1 beside the x axis, so it meets round shapes off their pole.
  // That makes the expected distance depend on the radius as well as on the outermost point.
  const auto hit = world->Raycast({10, 0.2f, 0.1f}, {-1, 0, 0}, 20);
  ASSERT_TRUE(hit) << c.what;
  EXPECT_NEAR(hit->distance, c.distance, 2e-3f) << c.what;
  EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-4f);
  // The bound leaves room for the curved cases. On the capsule's cap of radius 0.5 the normal's x
  // is sqrt(0.2) / 0.5, about 0.894; flat faces give 1.
  EXPECT_GT(hit->normal.x, 0.85f) << "facing the ray";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeSizes,
    ::testing::Values(ShapeCase{"box",
                                [](GameObject& o) {
                                  o.AddComponent<BoxCollider>()->size = {2, 1, 1};
                                },
                                9.0f},
                      ShapeCase{"box off centre",
                                [](GameObject& o) {
                                  auto* box = o.AddComponent<BoxCollider>();
                                  // The size stays at its default of 1, so the face is at 1 + 0.5
                                  // = 1.5 and the ray travels 8.5.
                                  box->center = {1, 0, 0};
                                },
                                8.5f},
                      ShapeCase{"scaled box",
                                [](GameObject& o) {
                                  o.transform().SetLocalScale({3, 1, 1});
                                  // The scale applies to the centre as well as the size: the
                                  // centre moves to 1.5 and the half-width grows to 1.5, which
                                  // puts the face at x = 3.
                                  o.AddComponent<BoxCollider>()->center = {0.5f, 0, 0};
                                },
                                7.0f},
                      ShapeCase{"sphere on the largest scale",
                                [](GameObject& o) {
                                  o.transform().SetLocalScale({1, 3, 1});
                                  // The largest scale, 3, sets the radius in all directions: 0.5 *
                                  // 3 = 1.5, although x itself is unscaled. Off the axis the
                                  // surface is at sqrt(2.2), about 1.483, so the ray travels about
                                  // 8.517.
                                  o.AddComponent<SphereCollider>()->radius = 0.5f;
                                },
                                8.5f + (1.5f - std::sqrt(1.5f * 1.5f - 0.2f * 0.2f - 0.1f * 0.1f))},
                      ShapeCase{"capsule along x",
                                [](GameObject& o) {
                                  auto* capsule = o.AddComponent<CapsuleCollider>();
                                  capsule->direction = 0;
                                  // The height includes both caps, so the tip is at x = 2 and the
                                  // cap's centre at 1.5. The ray meets the cap at 1.5 + sqrt(0.2),
                                  // about 1.947, after about 8.053.
                                  capsule->height = 4;
                                },
                                8.0f + (0.5f - std::sqrt(0.25f - 0.2f * 0.2f - 0.1f * 0.1f))},
                      ShapeCase{"box turned a quarter",
                                [](GameObject& o) {
                                  // The quarter turn swings the 4 m side onto z and leaves 0.5 m
                                  // towards the ray. If the rotation were ignored, the distance
                                  // would be 8 instead of 9.5.
                                  o.transform().SetRotation(QuatFromEuler({0, 90, 0}));
                                  o.AddComponent<BoxCollider>()->size = {4, 1, 1};
                                },
                                9.5f},
                      ShapeCase{"static triangle mesh",
                                [](GameObject& o) {
                                  o.AddComponent<MeshCollider>()->sharedMesh = BoxMesh({2, 2, 2});
                                },
                                9.0f},
                      ShapeCase{"convex hull on a body",
                                [](GameObject& o) {
                                  o.AddComponent<MeshCollider>()->sharedMesh = BoxMesh({2, 2, 2});
                                  o.AddComponent<RigidBody>()->useGravity = false;
                                },
                                9.0f},
                      ShapeCase{"two boxes on one body",
                                [](GameObject& o) {
                                  o.AddComponent<RigidBody>()->useGravity = false;
                                  // Neither box is on the object with the body; both belong to it
                                  // as children. The near one's face is at x = 2.5, while the far
                                  // one's would give 11.5, so the result also shows that the
                                  // nearest part wins.
                                  GameObject* near = GameObject::Create("Near", &o.transform());
                                  near->transform().SetLocalPosition({2, 0, 0});
                                  near->AddComponent<BoxCollider>();
                                  GameObject* far = GameObject::Create("Far", &o.transform());
                                  far->transform().SetLocalPosition({-2, 0, 0});
                                  far->AddComponent<BoxCollider>();
                                },
                                7.5f}));

// The index must count from the start of the hit collider's own mesh. Quad 1 begins at triangle 2
// * 1 = 2; counting on from the first piece, whose four quads hold eight triangles, would give 10.
TEST_F(PhysicsTest, MeshHitsNameTheTriangleWithinTheirOwnMesh) {
  GameObject* first = GameObject::Create("First");
  first->AddComponent<MeshCollider>()->sharedMesh = Grid(0, 0, 2, 2, 0, 2, 2);
  GameObject* second = GameObject::Create("Second");
  second->AddComponent<MeshCollider>()->sharedMesh = Grid(2, 0, 4, 2, 0, 2, 2);
  // Quad (column 1, row 0) of the second piece; its first triangle is (i, up, right).
  const auto hit = world->Raycast({3.2f, 1, 0.3f}, {0, -1, 0}, 5);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "Second");
  EXPECT_EQ(hit->triangleIndex, 2);
  EXPECT_NEAR(hit->distance, 1.0f, 1e-4f);
}

// A point on a collider's surface and the surface's outward normal there, world space.
struct SurfacePoint {
  glm::vec3 point;
  glm::vec3 normal;
};

// Gives three points on each of the six faces, 18 in all: the middle and two off-centre ones. They
// are worked out from the collider's fields and the transform, without asking the physics world.
std::vector<SurfacePoint> BoxFaces(const GameObject& object) {
  const auto* box = object.GetComponent<BoxCollider>();
  const Transform& t = object.transform();
  std::vector<SurfacePoint> out;
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f})
      for (glm::vec2 across : {glm::vec2(0, 0), glm::vec2(0.6f, -0.3f), glm::vec2(-0.85f, 0.7f)}) {
        glm::vec3 local(0.0f), normal(0.0f);
        // Coordinates run from -1 to 1 across the box. With axis 0, side 1 and across (0.6, -0.3),
        // local is (1, 0.6, -0.3); a size of (1.5, 0.8, 2) turns that into an offset of (0.75,
        // 0.24, -0.3) from the centre.
        local[axis] = side;
        local[(axis + 1) % 3] = across.x;
        local[(axis + 2) % 3] = across.y;
        normal[axis] = side;
        out.push_back({t.TransformPoint(box->center + local * box->size * 0.5f),
                       glm::normalize(t.Rotation() * normal)});
      }
  return out;
}

// These serve both as outward normals and, times a radius, as offsets from a centre, so every
// entry has to be of unit length.
std::vector<glm::vec3> Directions() {
  return {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, glm::normalize(glm::vec3(1, 1, 1)),
          glm::normalize(glm::vec3(-0.3f, 0.8f, -0.5f)), glm::normalize(glm::vec3(0.2f, -1, 0.4f))};
}

std::vector<SurfacePoint> SpherePoints(const GameObject& object) {
  const auto* sphere = object.GetComponent<SphereCollider>();
  const Transform& t = object.transform();
  const glm::vec3 s = glm::abs(t.LossyScale());
  // A sphere stays round under uneven scale and takes the largest factor: radius 0.7 with scale
  // (1, 2.5, 1) gives 1.75. Only the centre goes through the full transform.
  const float radius = sphere->radius * std::max({s.x, s.y, s.z});
  std::vector<SurfacePoint> out;
  for (const glm::vec3& n : Directions())
    out.push_back({t.TransformPoint(sphere->center) + n * radius, n});
  return out;
}

std::vector<SurfacePoint> CapsulePoints(const GameObject& object) {
  const auto* capsule = object.GetComponent<CapsuleCollider>();
  const Transform& t = object.transform();
  const glm::vec3 s = glm::abs(t.LossyScale());
  const int k = capsule->direction;
  // The radius takes the larger of the two scales across the axis, and the length takes the one
  // along it. For radius 0.4, height 3, direction 2 and scale (1.5, 1, 2), the radius is 0.6 and
  // `half`, the distance from the middle to a cap's centre, is 3 - 0.6 = 2.4. The height must
  // exceed the diameter, or `half` turns negative.
  const float radius = capsule->radius * std::max(s[(k + 1) % 3], s[(k + 2) % 3]);
  const float half = capsule->height * s[k] * 0.5f - radius;
  glm::vec3 local(0.0f);
  local[k] = 1;
  const glm::vec3 axis = glm::normalize(t.Rotation() * local);
  const glm::vec3 centre = t.TransformPoint(capsule->center);
  std::vector<SurfacePoint> out;
  for (const glm::vec3& n : Directions()) {
    const float along = glm::dot(n, axis);
    // On the side, square to the axis, at three places along it.
    const glm::vec3 radial = n - axis * along;
    // A direction almost along the axis leaves too short a radial part to normalise well, so it
    // gives no side points. One almost square to the axis likewise gives no cap point below. Both
    // cannot happen at once for a unit vector, so every direction yields at least one point.
    if (glm::length(radial) > 0.1f)
      for (float at : {-0.7f, 0.0f, 0.4f})
        out.push_back({centre + axis * (at * half) + glm::normalize(radial) * radius,
                       glm::normalize(radial)});
    // On the end cap that faces this way.
    if (std::abs(along) > 0.1f)
      out.push_back({centre + axis * (along > 0 ? half : -half) + n * radius, n});
  }
  return out;
}

struct ExactCase {
  const char* what;
  std::function<GameObject*()> build;  // returns the object whose collider the rays aim at
  std::function<std::vector<SurfacePoint>(const GameObject&)> surface;
  // Flat faces give their normal exactly; on a curved surface the normal follows the hit point,
  // which floats place within a few tenths of a micrometre.
  float normalTolerance = 1e-6f;
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.what; }

class ExactRays : public PhysicsTest, public ::testing::WithParamInterface<ExactCase> {};

// Each shape is convex and lies behind the tangent plane at its surface point. A ray aimed at that
// point from the outer side must therefore meet it first, at exactly the distance it was started
// from.
TEST_P(ExactRays, MeetBoxesSpheresAndCapsulesOnTheirSurfaceWithItsNormal) {
  const ExactCase& c = GetParam();
  GameObject* target = c.build();
  Step();  // bodies as the step leaves them
  int rays = 0;
  for (const SurfacePoint& s : c.surface(*target)) {
    const glm::vec3 n = s.normal;
    // The helper axis changes to x when the normal is close to vertical, since its cross product
    // with y would then shrink to nothing and could not be normalised.
    const glm::vec3 t1 = glm::normalize(glm::cross(n, std::abs(n.y) < 0.9f ? glm::vec3(0, 1, 0)
                                                                            : glm::vec3(1, 0, 0)));
    const glm::vec3 t2 = glm::cross(n, t1);
    std::vector<glm::vec3> directions{-n};
    for (float degrees : {25.0f, 50.0f, 70.0f}) {
      const float a = glm::radians(degrees);
      // Cosine and sine weight two unit vectors at right angles, so the direction stays of unit
      // length. Even at 70 degrees the origin is 2.5 * cos(70°), about 0.86 m, outside the
      // surface.
      directions.push_back(-n * std::cos(a) + t1 * std::sin(a));
      directions.push_back(-n * std::cos(a) - t2 * std::sin(a));
    }
    for (const glm::vec3& d : directions) {
      const glm::vec3 origin = s.point - d * 2.5f;
      const auto hit = world->Raycast(origin, d, 10);
      ++rays;
      ASSERT_TRUE(hit) << c.what << " at " << s.point.x << " " << s.point.y << " " << s.point.z;
      // Compares the object itself and not its name, so with two boxes on one body the hit must
      // report the child that was struck.
      EXPECT_EQ(&hit->collider->gameObject(), target) << c.what;
      EXPECT_NEAR(hit->distance, 2.5f, 2e-5f) << c.what;
      EXPECT_LT(glm::length(hit->point - s.point), 2e-5f) << c.what;
      EXPECT_NEAR(hit->normal.x, n.x, c.normalTolerance) << c.what;
      EXPECT_NEAR(hit->normal.y, n.y, c.normalTolerance) << c.what;
      EXPECT_NEAR(hit->normal.z, n.z, c.normalTolerance) << c.what;
    }
  }
  // Guards against a surface function that returns too few points, which would let the loop pass
  // without testing much. The sphere cases set the bound: 6 points with 7 rays each make 42, while
  // a box makes 126.
  EXPECT_GE(rays, 42) << "every case aims dozens of rays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactRays,
    ::testing::Values(
        ExactCase{"turned box off centre",
                  [] {
                    GameObject* o = GameObject::Create("Box");
                    o->transform().SetPosition({1, 2, 3});
                    o->transform().SetRotation(QuatFromEuler({20, 35, -10}));
                    auto* box = o->AddComponent<BoxCollider>();
                    box->center = {0.3f, -0.2f, 0.5f};
                    box->size = {1.5f, 0.8f, 2};
                    return o;
                  },
                  BoxFaces},
        ExactCase{"scaled and turned box",
                  [] {
                    GameObject* o = GameObject::Create("Box");
                    o->transform().SetPosition({-4, 0.5f, 7});
                    o->transform().SetRotation(QuatFromEuler({0, 60, 15}));
                    o->transform().SetLocalScale({2, 0.5f, 3});
                    auto* box = o->AddComponent<BoxCollider>();
                    // The box keeps its default size of 1, so the scale alone shapes it to 2 by
                    // 0.5 by 3 and moves its centre offset to (0.2, 0.2, -0.6) before the
                    // rotation.
                    box->center = {0.1f, 0.4f, -0.2f};
                    return o;
                  },
                  BoxFaces},
        ExactCase{"flat floor tile, far from the origin",
                  [] {
                    GameObject* o = GameObject::Create("Box");
                    o->transform().SetPosition({12, -0.05f, -9});
                    o->transform().SetRotation(QuatFromEuler({0, 33, 0}));
                    // With the object at y = -0.05, half the thickness brings the top face to
                    // exactly y = 0.
                    o->AddComponent<BoxCollider>()->size = {6, 0.1f, 4};
                    return o;
                  },
                  BoxFaces},
        ExactCase{"box on a turned body",
                  [] {
                    GameObject* o = GameObject::Create("Box");
                    o->transform().SetPosition({0, 1, 0});
                    o->transform().SetRotation(QuatFromEuler({-15, 110, 5}));
                    o->AddComponent<BoxCollider>()->size = {1.2f, 0.6f, 2.4f};
                    o->AddComponent<RigidBody>()->useGravity = false;
                    return o;
                  },
                  BoxFaces},
        ExactCase{"one box of two on a body",
                  [] {
                    GameObject* car = GameObject::Create("Car");
                    car->transform().SetRotation(QuatFromEuler({0, 25, 0}));
                    car->AddComponent<RigidBody>()->useGravity = false;
                    GameObject* roof = GameObject::Create("Roof", &car->transform());
                    // Six metres up keeps the roof well clear of the hull, so rays that start 2.5
                    // m from the roof's underside do not meet the hull first.
                    roof->transform().SetLocalPosition({0, 6, 0});
                    roof->transform().SetLocalRotation(QuatFromEuler({10, 0, 30}));
                    roof->AddComponent<BoxCollider>()->size = {1, 0.5f, 2};
                    GameObject* hull = GameObject::Create("Hull", &car->transform());
                    hull->AddComponent<BoxCollider>()->size = {2, 1, 4};
                    // BoxFaces reads the collider from the object it is given, and the car itself
                    // has none, so the child has to be returned.
                    return roof;
                  },
                  BoxFaces},
        ExactCase{"scaled sphere off centre",
                  [] {
                    GameObject* o = GameObject::Create("Sphere");
                    o->transform().SetPosition({2, 3, -1});
                    o->transform().SetRotation(QuatFromEuler({40, 10, 0}));
                    o->transform().SetLocalScale({1, 2.5f, 1});
                    auto* sphere = o->AddComponent<SphereCollider>();
                    sphere->center = {0.2f, 0, -0.3f};
                    sphere->radius = 0.7f;
                    return o;
                  },
                  SpherePoints, 1e-5f},
        ExactCase{"turned capsule along z",
                  [] {
                    GameObject* o = GameObject::Create("Capsule");
                    o->transform().SetPosition({-2, 1, 4});
                    o->transform().SetRotation(QuatFromEuler({30, -50, 20}));
                    o->transform().SetLocalScale({1.5f, 1, 2});
                    auto* capsule = o->AddComponent<CapsuleCollider>();
                    capsule->direction = 2;
                    capsule->radius = 0.4f;
                    capsule->height = 3;
                    capsule->center = {0, 0.1f, 0.2f};
                    return o;
                  },
                  CapsulePoints, 1e-5f},
        ExactCase{"capsule on a body",
                  [] {
                    GameObject* o = GameObject::Create("Capsule");
                    o->transform().SetRotation(QuatFromEuler({0, 0, 70}));
                    // Radius and direction keep their defaults; CapsulePoints reads them back from
                    // the component, so the expected surface follows whatever they are.
                    o->AddComponent<CapsuleCollider>()->height = 2.5f;
                    o->AddComponent<RigidBody>()->useGravity = false;
                    return o;
                  },
                  CapsulePoints, 1e-5f}));

}  // namespace
}  // namespace voltrix::test
