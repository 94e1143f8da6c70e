#include "runs/game_tracker.h"

#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/util/number_text.h"
#include "platform/widgets/text.h"
#include "programs/car_code.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

GameTracker::GameTracker() {
  DefineOperation("Failed", &GameTracker::Failed);
  DefineOperation("CancelFail", &GameTracker::CancelFail);
}

void GameTracker::StartGame() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(TrackGame());
}

void GameTracker::RaiseFailure(const std::string& reason) {
  if (Text* line = failedReason.Get()) line->text = reason;
  if (GameObject* banner = failedMessage.Get()) banner->SetActive(true);
  failed = true;
  Invoke("Failed", failedMessageTime);
}

Routine GameTracker::TrackGame() {
  co_await EndOfFrame();
  failed = false;
  timer = 0.0f;
  stillTimer = 0.0f;
  levelComplete = false;
  for (;;) {
    CarCode* runner = carCode.Get();
    if (!runner || !runner->playProgram) break;
    if (!levelComplete) {
      // Standing still adds up over the whole run; it need not be continuous.
      const VehicleController2* car = runner->controller.Get();
      const RigidBody* body = car ? car->thisRigid.Get() : nullptr;
      if (body && glm::length(body->Velocity()) < 0.05f) {
        stillTimer += Time::DeltaTime();
        if (stillTimer > stillFailTime && !failed) {
          RaiseFailure("Failed To Complete Level");
          co_return;
        }
      }
      timer = runner->timer;
      if (Text* display = timeDisplay.Get()) display->text = FormatTime(timer);
    }
    co_await NextFixedStep();
  }
  if (Text* label = countDown.Get()) label->text.clear();
}

void GameTracker::Failed() {
  if (GameObject* banner = failedMessage.Get()) banner->SetActive(false);
  if (CarCode* runner = carCode.Get(); runner && runner->playProgram) runner->StopProgram();
}

void GameTracker::CancelFail() {
  if (GameObject* banner = failedMessage.Get()) banner->SetActive(false);
  CancelInvoke("Failed");
}

void GameTracker::VisitFields(FieldVisitor& v) {
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "sceneCreator", sceneCreator);
  Field(v, "timeDisplay", timeDisplay);
  Field(v, "countDown", countDown);
  Field(v, "failedMessage", failedMessage);
  Field(v, "stillFailTime", stillFailTime);
  Field(v, "failedMessageTime", failedMessageTime);
  Field(v, "failedReason", failedReason);
  Field(v, "camFollow", camFollow);
  Field(v, "levelComplete", levelComplete);
  Field(v, "lastSetTime", lastSetTime);
  Field(v, "failed", failed);
  Field(v, "timer", timer);
  Field(v, "simScene", simScene);
}

}  // namespace voltrix
