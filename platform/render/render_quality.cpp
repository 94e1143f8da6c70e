#include "platform/render/render_quality.h"

#include <algorithm>

namespace voltrix {

const std::vector<RenderQuality>& QualitySettings::Presets() {
  static const std::vector<RenderQuality> presets = {
      {"Low", 0.75f, 0, false, 1024},
      {"Medium", 1.0f, 2, true, 1024},
      {"High", 1.0f, 4, true, 2048},
  };
  return presets;
}

namespace {
RenderQuality& Active() {
  thread_local RenderQuality active = QualitySettings::Presets().back();
  return active;
}
}  // namespace

const RenderQuality& QualitySettings::Current() { return Active(); }

void QualitySettings::Set(const RenderQuality& quality) {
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

}  // namespace voltrix
