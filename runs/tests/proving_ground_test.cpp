// The proving ground drives real cars of the catalogue through the program runner.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "platform/util/log.h"
#include "runs/proving_ground.h"

namespace voltrix {
namespace {

// Program text is a list of commands, each closed by a colon, and the third field of a command is
// its length in seconds. `seconds` is the length of the whole run and may exceed the sum of the
// commands.
DriveReport Drive(const std::string& vehicle, const std::string& program, float seconds,
                  float frameRate = 60.0f, float timeScale = 1.0f) {
  Log::SetStderr(false);
  DriveOptions options;
  options.vehicle = vehicle;
  options.program = program;
  options.seconds = seconds;
  options.frameRate = frameRate;
  options.timeScale = timeScale;
  return RunProvingGround(options);
}

// The order matters: a vehicle given as a number is a zero-based index, and "2" is expected to
// come back as "Stomper", the third name here.
const char* const kCatalogue[] = {"Bolt", "Thunder", "Stomper", "Hauler", "Cruiser", "Pebble", "Ute", "Comet"};

TEST(ProvingGround, EveryCarSettlesWithinASecondAndThenStaysStill) {
  for (const char* vehicle : kCatalogue) {
    const DriveReport r = Drive(vehicle, "0,0,3,0:", 3.0f);
    ASSERT_TRUE(r.Ok()) << r.error;
    // Three seconds in 150 steps is a fixed step of 0.02 s. The step numbers in the other tests
    // rest on this: trace[i] holds step i + 1, so trace[49] is the car at 1 s.
    ASSERT_EQ(r.steps, 150);
    const glm::vec3 settled = r.trace[49].position;  // after 1 s
    const glm::vec3 last = r.trace.back().position;
    // The two positions lie 2 s apart, so the division turns the drift into metres per second.
    EXPECT_LT(glm::length(last - settled) / 2.0f, 0.001f) << vehicle;  // under 1 mm per second
    for (std::size_t i = 49; i < r.trace.size(); ++i) ASSERT_TRUE(r.trace[i].grounded) << vehicle;
    EXPECT_EQ(r.skidSections, 0) << vehicle;
  }
}

TEST(ProvingGround, ThrottleAcceleratesUntilTheClassSpeedThenStopsPushing) {
  const DriveReport r = Drive("Cruiser", "0,1,8,0:", 8.0f);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_NEAR(r.classMaxSpeed, 15.0f, 1e-6f);
  // Faster every step while well under the limit.
  for (std::size_t i = 1; i < 100; ++i) ASSERT_GT(r.trace[i].velocity.z, r.trace[i - 1].velocity.z) << i;
  // Over the limit the drive is off: one step's push past it at most.
  EXPECT_GT(r.maxSpeed, 14.5f);
  // With a step of 0.02 s the push is 4.4 × 0.02 = 0.088, so the bound is 15.089; the last 0.001
  // is room for rounding.
  EXPECT_LT(r.maxSpeed, 15.0f + 4 * 1100.0f / 1000.0f * r.fixedStep + 1e-3f);
  // A step that ends at or over the limit is followed by one without a push.
  int cut = 0;
  for (std::size_t i = 1; i < r.trace.size(); ++i) {
    // Steps that begin below the limit may still be pushed, so they say nothing about the cut-off.
    if (r.trace[i - 1].magnitude < r.classMaxSpeed) continue;
    cut += 1;
    EXPECT_LE(glm::length(r.trace[i].velocity), glm::length(r.trace[i - 1].velocity)) << i;
  }
  // Without this count the loop above would also pass for a car that hardly reached its limit.
  EXPECT_GT(cut, 10);
  // Straight: no wander sideways.
  EXPECT_LT(std::abs(r.position.x), 0.05f);
}

TEST(ProvingGround, BrakingStopsTheCarAndHoldsItBelowTheFullStopSpeed) {
  const DriveReport r = Drive("Bolt", "0,1,4,0:2,1,4,3:", 8.0f);
  ASSERT_TRUE(r.Ok()) << r.error;
  // The 4 s of throttle are steps 1 to 200, so trace[199] is the last one driven and trace[200]
  // the first one braked.
  const std::size_t braking = 200;
  ASSERT_GT(glm::length(r.trace[braking - 1].velocity), 15.0f);
  // Slower every step until it stands.
  std::size_t stopped = 0;
  // Zero stands for "not stopped yet", which is unambiguous because the search begins at 200.
  for (std::size_t i = braking; i < r.trace.size() && !stopped; ++i) {
    if (glm::length(r.trace[i].velocity) < 0.01f) stopped = i;
  }
  ASSERT_GT(stopped, 0u);
  EXPECT_LT(stopped - braking, 150u);  // within 3 s
  // This is the state at 8 s, well after the stop, so it shows that the car is held and does not
  // creep away.
  EXPECT_LT(glm::length(r.velocity), 0.01f);
  EXPECT_GT(r.skidSections, 0);  // a hard stop lays marks
  // Below the full-stop speed the slowing is much steeper than the brake's alone (−450 per
  // wheel and unit of speed on 1000 kg: about 3.5 % of the speed per step).
  for (std::size_t i = braking + 1; i < stopped; ++i) {
    const float before = glm::length(r.trace[i - 1].velocity);
    const float after = glm::length(r.trace[i].velocity);
    // From a speed of 1.0 the next step must be below 0.9, where the brake alone would leave about
    // 0.965. Speeds under 0.2 are left out, because ratios mean little just before standstill.
    if (before < 1.5f && before > 0.2f) {
      EXPECT_LT(after, before * 0.9f) << i;
    }
  }
}

TEST(ProvingGround, FullLockTurnTracesACircle) {
  for (const char* vehicle : kCatalogue) {
    const DriveReport r = Drive(vehicle, "0,1,1,0:1,1,8,1:", 9.0f);
    ASSERT_TRUE(r.Ok()) << r.error;
    // Radius of the path, speed over turning rate, step by step from half a second into the turn.
    std::vector<float> radii;
    float turned = 0.0f;
    for (std::size_t i = 76; i < r.trace.size(); ++i) {
      float step = r.trace[i].yaw - r.trace[i - 1].yaw;
      // Yaw jumps from +180 to −180 degrees. Going from 179 to −179 gives −358, which becomes the
      // 2 degrees really turned; without this the assertion below would fail at each crossing.
      if (step < -180.0f) step += 360.0f;
      ASSERT_GT(step, 0.0f) << vehicle << " turns right all the way, step " << i;
      turned += step;
      // Radius is speed divided by turning rate. At speed 5 with 1.2 degrees turned in 0.02 s the
      // rate is about 1.047 rad/s and the radius about 4.8.
      radii.push_back(glm::length(r.trace[i].velocity) / (glm::radians(step) / r.fixedStep));
    }
    EXPECT_GT(turned, 100.0f) << vehicle;
    // Once sorted, the first and last entries are the tightest and widest radius, so the two ratio
    // checks bound every step of the turn around the median.
    std::sort(radii.begin(), radii.end());
    const float median = radii[radii.size() / 2];
    EXPECT_GT(radii.front(), 0.8f * median) << vehicle;
    EXPECT_LT(radii.back(), 1.25f * median) << vehicle;
    EXPECT_GT(median, 3.0f) << vehicle;
    EXPECT_LT(median, 8.0f) << vehicle;
  }
}

TEST(ProvingGround, NoCarRollsOverInAFullLockTurnAtModerateSpeed) {
  for (const char* vehicle : kCatalogue) {
    const DriveReport r = Drive(vehicle, "0,1,3,0:1,1,3,1:1,-1,3,2:", 9.0f);
    ASSERT_TRUE(r.Ok()) << r.error;
    // Makes sure the turn is tried at a real speed: a class limit of 15 asks for more than 9. A
    // car that crawled would stay upright without proving anything.
    EXPECT_GT(r.maxSpeed, 0.6f * r.classMaxSpeed) << vehicle;
    for (const DriveStep& step : r.trace) {
      ASSERT_TRUE(step.grounded) << vehicle << " step " << step.step;
      ASSERT_LT(std::abs(step.position.y), 0.2f) << vehicle << " step " << step.step;
    }
  }
}

TEST(ProvingGround, TheSameProgramGivesTheSameTraceAtAnyFrameRateAndTimeScale) {
  const std::string program = "0,1,2,0:1,1,1.5,1:2,0.8,1,3:0,-1,1,4:1,-0.5,1,2:";
  const std::string reference = DriveTraceCsv(Drive("Ute", program, 7.0f, 60.0f, 1.0f));
  // One header line and 350 steps. The commands last 6.5 s together, so the last half second runs
  // after the program has ended.
  ASSERT_EQ(std::count(reference.begin(), reference.end(), '\n'), 351);
  // The pairs vary how many fixed steps fall into one frame: 144 fps at normal speed has many
  // frames with none, while 30 fps at ×3.5 covers 0.117 s and needs five or six.
  const struct {
    float frameRate, timeScale;
  } runs[] = {{30, 1}, {144, 1}, {60, 3.5f}, {30, 3.5f}, {144, 3.5f}};
  for (const auto& run : runs)
    EXPECT_EQ(DriveTraceCsv(Drive("Ute", program, 7.0f, run.frameRate, run.timeScale)), reference)
        << run.frameRate << " fps at " << run.timeScale << "x";
}

TEST(ProvingGround, UnknownVehiclesAndBadProgramsAreRefusedWithAReason) {
  const struct {
    const char* vehicle;
    const char* program;
    // A part of the expected message, so the rest of the wording can change freely.
    const char* says;
  } cases[] = {{"Batmobile", "0,1,1,0:", "unknown vehicle \"Batmobile\""},
               {"99", "0,1,1,0:", "unknown vehicle"},
               {"Bolt", "0,1:", "bad program text"},
               {"Bolt", "0,x,1,0:", "bad program text"},
               {"Bolt", "", "no commands"}};
  for (const auto& c : cases) {
    const DriveReport r = Drive(c.vehicle, c.program, 1.0f);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  EXPECT_TRUE(Drive("cOmEt", "0,1,0.5,0:", 0.5f).Ok());
  EXPECT_EQ(Drive("2", "0,1,0.5,0:", 0.5f).vehicle, "Stomper");
}

TEST(ProvingGround, ReportAndTraceCarryTheRun) {
  const DriveReport r = Drive("Pebble", "0,1,1,0:", 1.0f);
  ASSERT_TRUE(r.Ok()) << r.error;
  const std::string json = DriveReportJson(r);
  for (const char* key : {"\"vehicle\": \"Pebble\"", "\"steps\": 50", "\"position\": [", "\"velocity\": [",
                          "\"yaw\": ", "\"maxSpeed\": ", "\"distance\": ", "\"skidSections\": 0"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
  const std::string csv = DriveTraceCsv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "step,time,x,y,z,vx,vy,vz,yaw,grounded");
  // Step 50 ends at exactly 1 s, the end of this run.
  EXPECT_NE(csv.find("\n50,1,"), std::string::npos);
  // On a straight run along +z the distance covered and the forward position agree.
  EXPECT_NEAR(r.distance, r.position.z, 0.01f);
}

// Handling of one vehicle, measured on the proving ground.
struct Handling {
  // Zero also means "not reached". A car that misses half speed or does not stop keeps the zero
  // and then fails the lower bounds of the handling test.
  float topSpeed = 0, halfSpeedTime = 0, brakingDistance = 0, turningCircle = 0;
  bool upright = true;
};

Handling Measure(const std::string& vehicle) {
  Handling out;
  const DriveReport run = Drive(vehicle, "0,1,10,0:", 10);
  out.topSpeed = run.maxSpeed;
  for (const DriveStep& s : run.trace)
    if (glm::length(s.velocity) >= run.classMaxSpeed * 0.5f) {
      out.halfSpeedTime = s.time;
      break;
    }
  const DriveReport stop = Drive(vehicle, "0,1,8,0:2,1,6,3:", 14);
  // 8 / 0.02 is step 400. Rounding matters, because a quotient slightly under 400 would be cut to
  // 399. The distance is measured from trace[399], the last step before the brake.
  const int brakeStep = static_cast<int>(std::lround(8.0f / stop.fixedStep));
  const glm::vec3 from = stop.trace[static_cast<std::size_t>(brakeStep - 1)].position;
  for (std::size_t i = static_cast<std::size_t>(brakeStep); i < stop.trace.size(); ++i)
    if (glm::length(stop.trace[i].velocity) < 0.05f) {
      out.brakingDistance = glm::length(stop.trace[i].position - from);
      break;
    }
  const DriveReport turn = Drive(vehicle, "0,1,1.5,0:1,1,8,1:", 9.5f);
  // The extremes start outside any real position, so the first sample replaces both.
  float minX = 1e9f, maxX = -1e9f;
  const int turnStep = static_cast<int>(std::lround(1.5f / turn.fixedStep));
  for (std::size_t i = static_cast<std::size_t>(turnStep); i < turn.trace.size(); ++i) {
    minX = std::min(minX, turn.trace[i].position.x);
    maxX = std::max(maxX, turn.trace[i].position.x);
    if (turn.trace[i].position.y > 0.5f) out.upright = false;
  }
  // The car sets out along z, so the sideways spread of its path is the diameter of the circle.
  // This needs at least half a circle, for which the turn gets 8 s.
  out.turningCircle = maxX - minX;
  return out;
}

// The classes drive differently and every one within sane bounds; TABLE=1 prints the measured
// handling (the README's table).
TEST(ProvingGroundHandling, EveryVehicleReachesItsSpeedStopsAndTurnsWithinBounds) {
  float fastest = 0.0f, slowest = 1e9f;
  std::string fastestName, slowestName;
  for (const char* v : kCatalogue) {
    const Handling h = Measure(v);
    if (std::getenv("TABLE"))
      std::printf("| %s | %.1f | %.2f | %.1f | %.1f |\n", v, h.topSpeed, h.halfSpeedTime, h.brakingDistance, h.turningCircle);
    EXPECT_GT(h.halfSpeedTime, 0.5f) << v;
    EXPECT_LT(h.halfSpeedTime, 3.0f) << v;
    EXPECT_GT(h.brakingDistance, 2.0f) << v;
    EXPECT_LT(h.brakingDistance, 15.0f) << v;
    EXPECT_GT(h.turningCircle, 5.0f) << v;
    EXPECT_LT(h.turningCircle, 18.0f) << v;
    EXPECT_TRUE(h.upright) << v;
    // The comma keeps speed and name together under one condition. On a tie the earlier car in the
    // catalogue stays.
    if (h.topSpeed > fastest) fastest = h.topSpeed, fastestName = v;
    if (h.topSpeed < slowest) slowest = h.topSpeed, slowestName = v;
  }
  EXPECT_EQ(fastestName, "Comet");
  EXPECT_EQ(slowestName, "Hauler");
}

}  // namespace
}  // namespace voltrix
