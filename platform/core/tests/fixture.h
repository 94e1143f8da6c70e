#pragma once
// A small engine, a recorder of lifecycle calls, and frame helpers shared by the core's tests.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace voltrix::test {

/// Every lifecycle call, as "name:Event", in the order they happened.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Recorder : public Component {
 public:
  VOLTRIX_COMPONENT(Recorder)
  explicit Recorder(std::string label = "r") : label(std::move(label)) {}
  std::string label;
  bool recordUpdates = true;
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override {
    if (recordUpdates) Log("FixedUpdate");
  }
  void Update() override {
    if (recordUpdates) Log("Update");
  }
  void LateUpdate() override {
    if (recordUpdates) Log("LateUpdate");
  }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void Log(const char* event) { Calls().push_back(label + ":" + event); }
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { Calls().clear(); }
  void Frames(long n) { driver.RunFrames(n); }
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};  // one fixed step of 0.02 s per frame
};

}  // namespace voltrix::test
