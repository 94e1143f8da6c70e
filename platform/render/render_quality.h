#pragma once
// Render-quality presets: what the graphics option steps through.
#include <string>
#include <vector>

namespace voltrix {

/// How finely frames are drawn.
struct RenderQuality {
  std::string name;
  /// Scene resolution as a share of the window's pixels (the picture is scaled up to fit).
  float resolutionScale = 1.0f;
  /// Samples per pixel for anti-aliasing (MSAA); 0 or 1: none.
  int msaaSamples = 4;
  /// Directional-light shadows on or off, and the shadow map's size in texels.
  bool shadows = true;
  int shadowMapSize = 2048;
};

/// The active render quality (High until set) and the built-in presets.
class QualitySettings {
 public:
  static const RenderQuality& Current();
  static void Set(const RenderQuality& quality);
  /// Low, Medium, High, in that order.
  static const std::vector<RenderQuality>& Presets();
  /// The preset with this name (case as listed), or null.
  static const RenderQuality* Preset(const std::string& name);
};

}  // namespace voltrix
