// voltrix-sim run on the roads with moving parts, from the outside: a getaway car that nobody
// stops escapes, and a car driven off the road blows up on the floor and fails the run for the
// reason its goal kind gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/outside_run.h"

namespace voltrix {
namespace {

class MechanismRun : public test::OutsideRun {
 protected:
  test::Outcome Run(const std::string& road, const std::string& program) {
    return OutsideRun::Run(VOLTRIX_SIM_PATH, {"run", "--pack", "Machine Works", "--road", road, "--vehicle", "Cruiser",
                                              "--program", program, "--max-seconds", "30"});
  }
};

TEST_F(MechanismRun, EachFailureEndsTheRunWithItsReason) {
  struct Case {
    const char* road;
    const char* program;
    const char* reason;
  };
  for (const Case& c : {
           // Trailing behind at a third of the throttle: the getaway car reaches the zone.
           Case{"Getaway", "0,0.33,10,0:", "Target Escaped!"},
           // Hard left at speed, off the edge and onto the floor: the chaser is gone.
           Case{"Getaway", "0,1,1.5,0:1,-1,2,2:", "Vehicle Destroyed"},
           // The same off a standard road: the wheels the goal counts go with the car.
           Case{"Swing Time", "0,1,1.5,0:1,1,2,1:", "Target Destroyed"},
       }) {
    SCOPED_TRACE(std::string(c.road) + " " + c.program);
    const test::Outcome o = Run(c.road, c.program);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(test::Lines(o.out), 1) << o.out;
    EXPECT_NE(o.out.find("\"outcome\": \"failed\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(std::string("\"failure\": \"") + c.reason + "\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"complete\": false"), std::string::npos) << o.out;
  }
}

TEST_F(MechanismRun, StandingStillBehindTheGetawayCarFailsOneWayOrTheOther) {
  // Braking on the spot: either the getaway car escapes first, or standing still runs out.
  const test::Outcome o = Run("Getaway", "2,1,10,3:");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const bool escaped = o.out.find("\"failure\": \"Target Escaped!\"") != std::string::npos;
  const bool stood = o.out.find("\"failure\": \"Failed To Complete Level\"") != std::string::npos;
  EXPECT_TRUE(escaped || stood) << o.out;
}

TEST_F(MechanismRun, TheReferenceTakedownEarnsEveryAward) {
  const test::Outcome o = Run("Getaway", "0,1,3.9,0:1,0.33,0.3,1:0,1,5.2,0:");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("\"outcome\": \"complete\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"awards\": {\"complete\": true, \"time\": true, \"commands\": true}"), std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace voltrix
