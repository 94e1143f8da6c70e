/*
 * Polls the preference store on each update until it reports a problem, then shows the panel and
 * hides it when its time is up. The shown flag belongs to the process, while `hideAt` belongs to
 * one notice.
 */
#include "presentation/save_problem_notice.h"

#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/widgets/text.h"

namespace voltrix {

namespace {

// Once per start: a reloaded main scene makes a new notice, which must stay quiet.
bool& ShownThisStart() {
  static bool shown = false;
  return shown;
}

}  // namespace

std::string SaveProblemNotice::NoticeText(const std::string& problem) {
  return "Progress cannot be saved: " + problem;
}

void SaveProblemNotice::ResetShown() { ShownThisStart() = false; }

void SaveProblemNotice::Update() {
  // A negative `hideAt` means no countdown is running; otherwise nothing else happens until the
  // panel closes.
  if (hideAt >= 0.0f) {
    if (Time::UnscaledTime() < hideAt) return;
    hideAt = -1.0f;
    if (GameObject* shown = panel.Get()) shown->SetActive(false);
    return;
  }
  if (ShownThisStart()) return;
  const std::string problem = Prefs().SaveProblem();
  if (problem.empty()) return;
  // Set even when no panel is attached, so the store is not asked again.
  ShownThisStart() = true;
  Text* second = detail.Get();
  if (second) second->text = problem;
  if (Text* text = message.Get()) text->text = second ? "Progress cannot be saved:" : NoticeText(problem);
  if (GameObject* shown = panel.Get()) shown->SetActive(true);
  hideAt = Time::UnscaledTime() + shownSeconds;
}

void SaveProblemNotice::VisitFields(FieldVisitor& v) {
  Field(v, "panel", panel);
  Field(v, "message", message);
  Field(v, "detail", detail);
  Field(v, "shownSeconds", shownSeconds);
}

}  // namespace voltrix
