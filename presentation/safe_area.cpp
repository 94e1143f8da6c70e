/*
 * Keeps the interface inside the usable part of the screen in three separate ways. AndroidNotch
 * applies a margin chosen by the player and kept in the store, iPhoneNotch a fixed margin on very
 * wide screens, and SafeArea turns the safe rectangle into anchors and a reference resolution.
 * Both notch components record the zone's edge offsets in Start, before the first move, and return
 * to them before moving a side edge. Their Update polls the orientation and lays the zone out
 * again when it changes.
 */
#include "presentation/safe_area.h"

#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/render/screen.h"

namespace voltrix {

namespace {

// Fillers are only ever switched on here; an unset handle is skipped.
void Show(const Handle<GameObject>& object) {
  if (GameObject* o = object.Get(); o && !o->ActiveSelf()) o->SetActive(true);
}

}  // namespace

AndroidNotch::AndroidNotch() { DefineOperation("ChangeMargins", &AndroidNotch::ChangeMargins); }

void AndroidNotch::Start() {
  // 1. The desktop offers the choice, so its button stays and the per-frame check runs.
  if (const RectTransform* zone = uiZone.Get()) {
    // Taken before MoveMargins touches the zone, or ResetMargins would later restore an already
    // moved edge.
    startOffsetMin = zone->OffsetMin();
    startOffsetMax = zone->OffsetMax();
  }
  current = Desktop::Orientation();
  currentMargin = Prefs().GetInt("AndroidMargins");
  // A stored choice this build does not offer is no margin.
  if (currentMargin < 0 || currentMargin >= static_cast<int>(offsetAmounts.size())) currentMargin = 0;
  MoveMargins();
}

void AndroidNotch::MoveMargins() {
  // 2. The fillers stay once shown.
  if (currentMargin != 0) {
    Show(padding1);
    Show(padding2);
  }
  const float amount = currentMargin >= 0 && currentMargin < static_cast<int>(offsetAmounts.size())
                           ? offsetAmounts[static_cast<std::size_t>(currentMargin)]
                           : 0.0f;
  RectTransform* zone = uiZone.Get();
  const ScreenOrientation orientation = Desktop::Orientation();
  if (zone && orientation == ScreenOrientation::LandscapeLeft) {
    // Both edges go back first, so a turn leaves no margin behind on the other side. With zero
    // start offsets and a margin of 48, left gives a min x of 48; turning right puts that back to
    // 0 and sets max x to -48.
    ResetMargins();
    zone->SetOffsetMin({amount, zone->OffsetMin().y});
  } else if (zone && orientation == ScreenOrientation::LandscapeRight) {
    ResetMargins();
    zone->SetOffsetMax({startOffsetMax.x - amount, zone->OffsetMax().y});
  }
  if (Text* title = uiTitle.Get(); title && currentMargin < static_cast<int>(uiTitles.size()))
    title->text = uiTitles[static_cast<std::size_t>(currentMargin)];
}

void AndroidNotch::ResetMargins() {
  if (RectTransform* zone = uiZone.Get()) {
    zone->SetOffsetMin(startOffsetMin);
    zone->SetOffsetMax(startOffsetMax);
  }
}

void AndroidNotch::Update() {
  // 4.
  const ScreenOrientation orientation = Desktop::Orientation();
  // MoveMargins reads the orientation itself, so `current` serves only to notice a change.
  if (orientation != current) MoveMargins();
  current = orientation;
}

void AndroidNotch::ChangeMargins() {
  // 5.
  if (offsetAmounts.empty()) return;
  currentMargin += 1;
  // The step wraps: with four choices, 3 is followed by 0.
  if (currentMargin >= static_cast<int>(offsetAmounts.size())) currentMargin = 0;
  static_cast<void>(Prefs().SetInt("AndroidMargins", currentMargin));
  MoveMargins();
  changed = true;
}

void AndroidNotch::OnDisable() {
  // 6. Once only: the reload starts everything again with the new margin.
  if (!changed) return;
  changed = false;
  SceneManager::ReloadMain();
}

void AndroidNotch::VisitFields(FieldVisitor& v) {
  Field(v, "uiZone", uiZone);
  Field(v, "offsetAmounts", offsetAmounts);
  Field(v, "uiTitles", uiTitles);
  Field(v, "uiTitle", uiTitle);
  Field(v, "startOffsetMin", startOffsetMin);
  Field(v, "startOffsetMax", startOffsetMax);
  Field(v, "padding1", padding1);
  Field(v, "padding2", padding2);
  Field(v, "optionsButton", optionsButton);
  Field(v, "currentMargin", currentMargin);
  Field(v, "changed", changed);
}

void iPhoneNotch::Start() {
  // 1. Only a screen wider than 2:1 gets the fixed margin.
  if (const RectTransform* zone = uiZone.Get()) {
    startOffsetMin = zone->OffsetMin();
    startOffsetMax = zone->OffsetMax();
  }
  current = Desktop::Orientation();
  const float ratio = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(Screen::Height(), 1));
  // A 2560 by 1080 screen gives 2.37 and gets the margin; 1920 by 1080 gives 1.78 and the
  // component switches itself off. Exactly 2:1 does not count as wide.
  if (ratio > kWideRatio) {
    MoveMargins();
  } else {
    SetEnabled(false);
  }
}

void iPhoneNotch::MoveMargins() {
  // 2.
  Show(padding1);
  Show(padding2);
  RectTransform* zone = uiZone.Get();
  if (!zone) return;
  const ScreenOrientation orientation = Desktop::Orientation();
  if (orientation == ScreenOrientation::LandscapeLeft) {
    ResetMargins();
    zone->SetOffsetMin({offsetAmount, zone->OffsetMin().y});
  } else if (orientation == ScreenOrientation::LandscapeRight) {
    ResetMargins();
    zone->SetOffsetMax({-offsetAmount, zone->OffsetMax().y});
  }
  // The bottom margin applies in every orientation and comes last, because ResetMargins would put
  // the old y back.
  zone->SetOffsetMin({zone->OffsetMin().x, offsetAmount});
}

void iPhoneNotch::ResetMargins() {
  if (RectTransform* zone = uiZone.Get()) {
    zone->SetOffsetMin(startOffsetMin);
    zone->SetOffsetMax(startOffsetMax);
  }
}

void iPhoneNotch::Update() {
  const ScreenOrientation orientation = Desktop::Orientation();
  if (orientation != current) MoveMargins();
  current = orientation;
}

void iPhoneNotch::VisitFields(FieldVisitor& v) {
  Field(v, "uiZone", uiZone);
  Field(v, "offsetAmount", offsetAmount);
  Field(v, "startOffsetMin", startOffsetMin);
  Field(v, "startOffsetMax", startOffsetMax);
  Field(v, "padding1", padding1);
  Field(v, "padding2", padding2);
}

void SafeArea::ApplySafeArea() {
  // 1-3.
  const PixelRect area = Desktop::SafeArea();
  const float w = static_cast<float>(std::max(Screen::Width(), 1));
  const float h = static_cast<float>(std::max(Screen::Height(), 1));
  // Anchors are fractions of the screen: on 2000 by 1000, an area at (100, 50) sized 1800 by 900
  // runs from (0.05, 0.05) to (0.95, 0.95).
  const glm::vec2 low(area.x / w, area.y / h);
  const glm::vec2 high((area.x + area.width) / w, (area.y + area.height) / h);
  if (RectTransform* rect = safeArea.Get()) {
    rect->anchorMin = low;
    rect->anchorMax = high;
  }
  const float share = high.y - low.y;
  // Raising the height leaves 600 units inside the area: a share of 0.9 gives about 667, and 0.9
  // of that is 600. An area without height falls back to 600 instead of dividing by zero.
  referenceResolution = {800.0f, share > 0.0f ? 600.0f / share : 600.0f};
}

void SafeArea::VisitFields(FieldVisitor& v) {
  Field(v, "safeArea", safeArea);
  Field(v, "referenceResolution", referenceResolution);
}

}  // namespace voltrix
