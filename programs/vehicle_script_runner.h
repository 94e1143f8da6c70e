#pragma once
// A runner that steps a world by hand calls its vehicle scripts (level wheels and the like) by
// name after each of its physics steps. The player's runner is one; an opponent's car, which runs
// in a world of its own, has another.
namespace voltrix {

class Component;

class VehicleScriptRunner {
 public:
  virtual ~VehicleScriptRunner() = default;
  /// `script` is called as "PhysicsUpdate" after each physics step of this runner's world.
  virtual void AddVehicleScript(Component* script) = 0;
};

}  // namespace voltrix
