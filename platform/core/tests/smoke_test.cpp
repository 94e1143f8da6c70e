/*
 * Runs an engine for two frames without the shared fixture and checks that an object keeps its
 * name.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"

using namespace voltrix;

TEST(Smoke, Builds) {
  Engine engine;
  GameObject* o = GameObject::Create("a");
  HeadlessDriver(engine).RunFrames(2);
  EXPECT_EQ(o->name, "a");
}
