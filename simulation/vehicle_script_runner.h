#pragma once
// A runner that steps a world by hand calls the scripts registered with it (a car's wheels, the
// road's moving parts) by name after each of its physics steps. The player's runner is one; an
// opponent's car, which runs in a world of its own, has another. Parts of a road and of a car
// know a runner only through these, never the screen that holds it.
namespace voltrix {

class Component;

class VehicleScriptRunner {
 public:
  virtual ~VehicleScriptRunner() = default;
  /// `script` is called as "PhysicsUpdate" after each physics step of this runner's world.
  virtual void AddVehicleScript(Component* script) = 0;
};

/// A runner that also steps the road's own scripts (moving parts, scripted cars), after the
/// scripts of its car.
class LevelScriptRunner {
 public:
  virtual ~LevelScriptRunner() = default;
  /// `script` is called as "PhysicsUpdate" after each physics step, after the car's scripts.
  virtual void AddPhysics(Component* script) = 0;
};

}  // namespace voltrix
