#pragma once
// The vehicle choice: the shown vehicle stands scanned in at the showroom with its name, four
// stat bars and, when locked, what it takes; arrows step through the order, swatches paint every
// vehicle, and leaving gives back the stored choice when a locked one was on show.
#include "platform/render/camera.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class SelectVehicle;
class CamFollow;
}  // namespace voltrix

namespace voltrix::screens {

class VehiclesScreen final : public Screen {
 public:
  VehiclesScreen() : Screen("vehicles", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  void Show() override;
  void Hide() override;
  int Layer() const override { return 5; }

 private:
  Handle<SelectVehicle> selector;
  Handle<CamFollow> camera;
  /// The showroom pose, and the pose the camera had when the screen opened (it goes back there).
  Handle<Camera> showroom;
  Handle<Camera> returnPose;
};

}  // namespace voltrix::screens
