#pragma once
// Keeping the interface clear of what covers the screen's edges. On a phone that is a camera
// notch or rounded corners; on the desktop the safe area is the window's whole drawable area,
// the side margin is a player's option (for a screen with a bezel over its edge, or a projector),
// and a very wide screen (wider than 2:1) gets a fixed margin, so panels never sit at the far
// corners of an ultra-wide monitor.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/desktop.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace voltrix {

/// The player's choice of side margin, from the options.
class AndroidNotch final : public Component {
 public:
  VOLTRIX_COMPONENT(AndroidNotch)
  AndroidNotch();
  AndroidNotch(const AndroidNotch&) = default;

  /// The area holding the interface; its edge offsets move.
  Handle<RectTransform> uiZone;
  /// Margin sizes (canvas units), one per choice; choice 0 is no margin. Names of the choices.
  std::vector<float> offsetAmounts{0.0f, 24.0f, 48.0f, 72.0f};
  std::vector<std::string> uiTitles{"No margin", "Small margin", "Medium margin", "Large margin"};
  Handle<Text> uiTitle;
  ScreenOrientation current = ScreenOrientation::LandscapeLeft;
  glm::vec2 startOffsetMin{0.0f};
  glm::vec2 startOffsetMax{0.0f};
  /// Fillers shown once a margin is in use.
  Handle<GameObject> padding1;
  Handle<GameObject> padding2;
  /// The control that opens the choice (hidden on the other phone family; shown here).
  Handle<GameObject> optionsButton;
  int currentMargin = 0;
  /// The choice changed while its panel was open.
  bool changed = false;

  void Start() override;
  void Update() override;
  /// Switched off with its panel: a changed margin reloads the game so everything lays out anew.
  void OnDisable() override;
  void MoveMargins();
  void ResetMargins();
  /// The player's step to the next margin; stored at once.
  void ChangeMargins();
  void VisitFields(FieldVisitor& v) override;
};

/// A fixed margin on very wide screens (wider than 2:1).
class iPhoneNotch final : public Component {
 public:
  VOLTRIX_COMPONENT(iPhoneNotch)
  static constexpr float kWideRatio = 2.0f;
  Handle<RectTransform> uiZone;
  float offsetAmount = 40.0f;
  ScreenOrientation current = ScreenOrientation::LandscapeLeft;
  glm::vec2 startOffsetMin{0.0f};
  glm::vec2 startOffsetMax{0.0f};
  Handle<GameObject> padding1;
  Handle<GameObject> padding2;

  void Start() override;
  void Update() override;
  void MoveMargins();
  void ResetMargins();
  void VisitFields(FieldVisitor& v) override;
};

/// Fits an interface area to the safe area and keeps 600 reference units of height inside it.
class SafeArea final : public Component {
 public:
  VOLTRIX_COMPONENT(SafeArea)
  Handle<RectTransform> safeArea;
  /// The canvas's reference resolution, set from the safe area.
  glm::vec2 referenceResolution{800.0f, 600.0f};

  void Start() override { ApplySafeArea(); }
  void ApplySafeArea();
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
