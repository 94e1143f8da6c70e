/*
 * Holds the built-in quality presets and the quality in use, and finds the post-processing volume
 * that applies. Presets(), PostProfiles() and PostEnabled() are parallel lists, so one index must
 * mean the same preset in all three. ApplyPreset stores the quality through Set and, where
 * post-processing is on, creates an object carrying the matching profile, which
 * PostProcessVolume::Active can then find.
 */
#include "platform/render/render_quality.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace voltrix {

const std::vector<RenderQuality>& QualitySettings::Presets() {
  static const std::vector<RenderQuality> presets = {
      {"Low", 0.75f, 0, false, 1024},
      {"Medium", 1.0f, 0, false, 1024},
      {"High", 1.0f, 4, true, 2048},
  };
  return presets;
}

const std::vector<PostProcessProfile>& QualitySettings::PostProfiles() {
  static const std::vector<PostProcessProfile> profiles = {
      {"Low", false, 1.0f, 0.0f, 0.02f, 0.0f},
      {"Medium", true, 1.0f, 0.0f, 0.02f, 0.22f},
      {"High", true, 1.0f, 0.9f, 0.03f, 0.25f},
  };
  return profiles;
}

const std::vector<bool>& QualitySettings::PostEnabled() {
  static const std::vector<bool> enabled = {false, true, true};
  return enabled;
}

namespace {
RenderQuality& Active() {
  // Each thread has its own value, which starts as the last preset, so High has to stay last in
  // the list.
  thread_local RenderQuality active = QualitySettings::Presets().back();
  return active;
}
}  // namespace

const RenderQuality& QualitySettings::Current() { return Active(); }

void QualitySettings::Set(const RenderQuality& quality) {
  // Works on a copy, so passing Current() itself is fine, and out-of-range values are pulled in: a
  // scale of 0 becomes 0.1 and a shadow map of 16 becomes 64 texels.
  RenderQuality q = quality;
  q.resolutionScale = std::clamp(q.resolutionScale, 0.1f, 4.0f);
  q.msaaSamples = std::max(q.msaaSamples, 0);
  q.shadowMapSize = std::clamp(q.shadowMapSize, 64, 8192);
  Active() = q;
}

const RenderQuality* QualitySettings::Preset(const std::string& name) {
  for (const RenderQuality& q : Presets())
    if (q.name == name) return &q;
  return nullptr;
}

int QualitySettings::PresetIndex(const std::string& name) {
  for (std::size_t i = 0; i < Presets().size(); ++i)
    if (Presets()[i].name == name) return static_cast<int>(i);
  return -1;
}

PostProcessVolume* QualitySettings::ApplyPreset(int index) {
  if (index < 0 || index >= static_cast<int>(Presets().size())) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  Set(Presets()[i]);
  // The quality is already set at this point; a null result means only that no volume was added.
  if (!PostEnabled()[i] || !Engine::Exists()) return nullptr;
  PostProcessVolume* volume = GameObject::Create("PostProcessing")->AddComponent<PostProcessVolume>();
  volume->profile = PostProfiles()[i];
  return volume;
}

const PostProcessVolume* PostProcessVolume::Active() {
  if (!Engine::Exists()) return nullptr;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    // Destroyed, inactive and dying objects are passed over, so the result can change from frame
    // to frame; the first match in the engine's object order wins.
    if (!o || !o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
    if (const PostProcessVolume* volume = o->GetComponent<PostProcessVolume>(); volume && volume->IsActiveAndEnabled())
      return volume;
  }
  return nullptr;
}

void PostProcessVolume::VisitFields(FieldVisitor& v) {
  Field(v, "name", profile.name);
  Field(v, "toneMapping", profile.toneMapping);
  Field(v, "exposure", profile.exposure);
  Field(v, "bloomIntensity", profile.bloomIntensity);
  Field(v, "bloomRadius", profile.bloomRadius);
  Field(v, "vignette", profile.vignette);
}

}  // namespace voltrix
