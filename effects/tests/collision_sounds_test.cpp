/*
 * Tests the sounds and sparks of collisions, mostly by passing handmade contacts straight to the
 * component's callbacks so that the expected numbers are exact. One test lets a physics world
 * produce the contacts instead. Within the car fixture, frames run after setup only where a volume
 * has to change over time. The last test needs no car and builds its own engine, ball and source.
 */
#include <gtest/gtest.h>

#include "effects/collision_sounds.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace voltrix {
namespace {

constexpr float kStep = 1.0f / 64.0f;  // exact, so strengths below are exact

// A car body with hit and scrape sources and a spark emitter, heard through contacts made by
// hand (exact numbers) or by a real world.
class CollisionSoundsTest : public ::testing::Test {
 protected:
  CollisionSoundsTest() {
    Physics::Install(engine);
    // The world moves only when a test calls Simulate, so no stray contact disturbs the handmade
    // ones.
    Physics::SetAutoSimulation(false);
    Time::SetFixedDeltaTime(kStep);
    scene = SceneManager::Create("Sim");
    SceneManager::SetActive(scene);
    car = GameObject::Create("Car");
    sounds = car->AddComponent<CollisionSounds>();
    hitSource = GameObject::Create("Hits", &car->transform())->AddComponent<AudioSource>();
    scrape = GameObject::Create("Scrape", &car->transform())->AddComponent<AudioSource>();
    scrape->clip = SynthNoiseLoop("scrape", 0.5f, 800, 6000, 0, 1);
    scrape->loop = true;
    sparks = GameObject::Create("Sparks", &car->transform())->AddComponent<ParticleSystem>();
    // A fixed life of 5 s keeps the sparks of one test alive, so their counts can be added up.
    sparks->startLifetime = {5.0f, 5.0f};
    sounds->collisionSource = hitSource;
    sounds->scrapeSource = scrape;
    sounds->sparks = sparks;
    sounds->hitThresholds = {10, 20, 40};
    for (const char* name : {"light", "medium", "heavy"})
      sounds->collisionSounds.push_back(SynthThump(name, 100, 0.2f, 0.5f, 1));
    sounds->volumeMult = 1.0f;           // 0.001 per newton once started
    sounds->scrapeVolumeMult = 100.0f;   // 0.1 per unit of sliding speed once started
    sounds->minPitch = 0.8f;
    sounds->maxPitch = 1.2f;
    // The component has to start before the first contact, since the multipliers above are scaled
    // down to a thousandth at that point.
    driver.RunFrames(1);
  }
  // A contact whose impulse gives `strength` newtons over one step.
  Collision Contact(float strength, RigidBody* other = nullptr, glm::vec3 slide = {}) {
    // Strength is impulse divided by step time, so the impulse is built backwards: 15 N over 1/64
    // s is 0.234375.
    Collision c;
    c.rigidbody = other;
    c.impulse = {0, strength * kStep, 0};
    c.relativeVelocity = slide;
    ContactPoint p;
    p.point = {1, 0.5f, 2};
    c.contacts.push_back(p);
    return c;
  }
  // Index of the clip last played as a one-shot, in the order of hitThresholds, or -1 if it is
  // none of the three.
  int Clip() const {
    for (std::size_t i = 0; i < sounds->collisionSounds.size(); ++i)
      if (hitSource->LastOneShot() == sounds->collisionSounds[i]) return static_cast<int>(i);
    return -1;
  }

  Engine engine;
  // A frame lasts as long as the fixed step, so 64 frames are one second.
  HeadlessDriver driver{engine, 64.0f};
  Scene* scene;
  GameObject* car;
  CollisionSounds* sounds;
  AudioSource* hitSource;
  AudioSource* scrape;
  ParticleSystem* sparks;
};

// The last threshold below the strength picks the clip. At 40 the third threshold is not yet
// passed, so the second clip plays; at 10 nothing does.
TEST_F(CollisionSoundsTest, StrengthPicksTheClipByThresholdsStrictlyBelow) {
  struct Case {
    float strength;
    int clip;  // -1: nothing plays
  };
  for (const Case c : {Case{15, 0}, Case{40, 1}, Case{41, 2}, Case{5, -1}, Case{10, -1},
                       Case{1e6f, 2}}) {
    hitSource->Stop();
    // Silence is judged by the number of one-shots, because Clip() could still name the clip of an
    // earlier case.
    const int before = hitSource->OneShotsPlaying();
    sounds->PlayCollisionSound(c.strength);
    if (c.clip < 0) {
      EXPECT_EQ(hitSource->OneShotsPlaying(), before) << c.strength;
      continue;
    }
    EXPECT_EQ(Clip(), c.clip) << c.strength;
    // The volume grows by 0.001 per newton up to 1: 41 N gives 0.041, and a million newtons gives
    // 1.
    EXPECT_FLOAT_EQ(hitSource->LastOneShotScale(), std::min(0.001f * c.strength, 1.0f));
    EXPECT_GE(hitSource->Pitch(), 0.8f);
    EXPECT_LT(hitSource->Pitch(), 1.2f);
  }
}

TEST_F(CollisionSoundsTest, HitsOverlapAndTheirPitchesVary) {
  std::vector<float> pitches;
  for (int i = 0; i < 4; ++i) {
    sounds->PlayCollisionSound(30);
    pitches.push_back(hitSource->Pitch());
  }
  // No frame runs between the hits, so none of them has had time to end.
  EXPECT_EQ(hitSource->OneShotsPlaying(), 4);
  // After sorting, a first pitch below the last proves that at least two of the four differ.
  std::sort(pitches.begin(), pitches.end());
  EXPECT_LT(pitches.front(), pitches.back());
}

TEST_F(CollisionSoundsTest, AMovingBodyHitsHarderThanSceneryOrAKinematicBody) {
  sounds->rigidbodyMult = 3.0f;
  GameObject* crate = GameObject::Create("Crate");
  auto* crateBody = crate->AddComponent<RigidBody>();
  GameObject* lift = GameObject::Create("Lift");
  auto* liftBody = lift->AddComponent<RigidBody>();
  // Has a rigid body but is not moved by forces, so it has to count as scenery.
  liftBody->isKinematic = true;
  struct Case {
    RigidBody* other;
    int clip;
  };
  // 15 N: the first clip, or 45 N (the third) against a moving body.
  for (const Case c : {Case{nullptr, 0}, Case{liftBody, 0}, Case{crateBody, 2}}) {
    sounds->OnCollisionEnter(Contact(15, c.other));
    EXPECT_EQ(Clip(), c.clip);
  }
}

TEST_F(CollisionSoundsTest, SparksGoToTheFirstContactRoundedHalfToEven) {
  // Half a spark per newton puts 5 N and 7 N exactly between whole numbers. Rounding halves up
  // would give 3 and 4, and cutting off would give 2 and 3, so the expected 2 and 4 rule out both.
  sounds->sparkAmount = 0.5f;
  struct Case {
    float strength;
    std::size_t sparks;
  };
  std::size_t total = 0;
  for (const Case c : {Case{5, 2}, Case{7, 4}, Case{0.5f, 0}}) {  // 2.5 -> 2, 3.5 -> 4, 0.25 -> 0
    sounds->OnCollisionEnter(Contact(c.strength));
    // Earlier sparks are still alive, so the expected count is a running total: 2, 6 and 6.
    total += c.sparks;
    EXPECT_EQ(sparks->ParticleCount(), total) << c.strength;
  }
  EXPECT_EQ(sparks->transform().Position(), glm::vec3(1, 0.5f, 2));
}

TEST_F(CollisionSoundsTest, SlidingAlongSceneryScrapesUntilTheContactEnds) {
  sounds->scrapeVolumeLerp = 5.0f;
  sounds->sparkSlideAmount = 1.0f;
  // No impulse, only a slide at speed 6: 6 × 0.1 asks for a volume of 0.6, and one spark per unit
  // of speed gives six. The wanted volume is set at once, while the source's own volume follows
  // over the frames.
  sounds->OnCollisionStay(Contact(0, nullptr, {0, 0, 6}));
  EXPECT_TRUE(scrape->IsPlaying());
  EXPECT_FLOAT_EQ(sounds->wantedScrapeVolume, 0.6f);
  EXPECT_EQ(sparks->ParticleCount(), 6u);
  driver.RunFrames(64);  // a second: the volume has come most of the way
  EXPECT_NEAR(scrape->Volume(), 0.6f, 0.01f);
  EXPECT_EQ(scrape->Volume(), sounds->scrapeVolume);
  sounds->OnCollisionExit(Contact(0));
  EXPECT_EQ(sounds->wantedScrapeVolume, 0.0f);
  driver.RunFrames(1);
  const float fading = scrape->Volume();
  EXPECT_LT(fading, 0.6f);
  EXPECT_GT(fading, 0.4f);  // eases off rather than cutting
  // Two more seconds let the fade run out; the volume nears zero gradually, hence the small bound
  // instead of an exact zero.
  driver.RunFrames(128);
  EXPECT_LT(scrape->Volume(), 0.001f);
}

TEST_F(CollisionSoundsTest, RubbingAgainstAnotherBodyDoesNotScrape) {
  GameObject* crate = GameObject::Create("Crate");
  auto* body = crate->AddComponent<RigidBody>();
  sounds->sparkSlideAmount = 1.0f;
  // The same slide that gave a scrape of 0.6 and six sparks along scenery, now with a body on the
  // other side.
  sounds->OnCollisionStay(Contact(50, body, {0, 0, 6}));
  EXPECT_FALSE(scrape->IsPlaying());
  EXPECT_EQ(sounds->wantedScrapeVolume, 0.0f);
  EXPECT_EQ(sparks->ParticleCount(), 0u);
  EXPECT_EQ(Clip(), 2);  // the push itself is still heard, without the body multiplier
}

TEST_F(CollisionSoundsTest, ABoxDroppedOnTheFloorIsHeardThroughTheWorld) {
  PhysicsWorld* world = PhysicsWorld::Of(*scene);
  GameObject* floor = GameObject::Create("Floor");
  // The floor is 1 thick, so its top lies at height 0. The box below starts with its underside at
  // 0.5 and has a short fall before it lands.
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
  car->transform().SetPosition({0, 1.0f, 0});
  car->AddComponent<BoxCollider>()->size = {1, 1, 1};
  // The sideways speed is what makes the box slide, and so scrape, after landing.
  car->AddComponent<RigidBody>()->SetVelocity({4, 0, 0});
  // The thresholds are far apart so that a landing anywhere between 1 and 100000 N picks the first
  // clip, whatever the solver's exact impulse.
  sounds->hitThresholds = {1, 1e5f, 1e6f};
  for (int i = 0; i < 64; ++i) Physics::Simulate(*world, kStep);
  EXPECT_EQ(Clip(), 0);                 // the landing
  EXPECT_TRUE(scrape->IsPlaying());     // then sliding on
  EXPECT_GT(sounds->wantedScrapeVolume, 0.0f);
}

TEST(SimpleCollisionSound, AKnockIsLouderWithTheSquareOfTheClosingSpeed) {
  Engine engine;
  GameObject* ball = GameObject::Create("Ball");
  auto* source = ball->AddComponent<AudioSource>();
  source->clip = SynthThump("knock", 200, 0.3f, 0.2f, 2);
  auto* knock = ball->AddComponent<SimpleCollisionSound>();
  knock->soundSource = source;
  knock->volumeMult = 0.01f;
  knock->pitchMin = 0.5f;
  knock->pitchMax = 0.6f;
  HeadlessDriver driver(engine, 50.0f);
  struct Case {
    glm::vec3 velocity;
    float volume;
  };
  // The volume is 0.01 times the squared speed, capped at 1: speed 5 gives 0.25, speed 2 gives
  // 0.04, and speed 30 would give 9.
  for (const Case c : {Case{{3, 4, 0}, 0.25f}, Case{{0, 2, 0}, 0.04f}, Case{{30, 0, 0}, 1.0f}}) {
    // Five frames are 0.1 s, so a playback time of 0 after the next knock shows that the sound was
    // restarted.
    driver.RunFrames(5);  // part way through the previous knock
    Collision contact;
    contact.relativeVelocity = c.velocity;
    knock->OnCollisionEnter(contact);
    EXPECT_FLOAT_EQ(source->Volume(), c.volume);
    EXPECT_EQ(source->PlaybackTime(), 0.0);  // from the start
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GE(source->Pitch(), 0.5f);
    EXPECT_LT(source->Pitch(), 0.6f);
  }
}

}  // namespace
}  // namespace voltrix
