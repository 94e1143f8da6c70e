#pragma once
// Render-quality presets: what the graphics option steps through, and the post-processing that
// a volume in the scene lays over the picture.
#include <string>
#include <vector>

#include "platform/core/component.h"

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

/// What is done to the drawn picture before it is shown. The scene is drawn with headroom above
/// white, so emissive surfaces (lamps, fire, the scanner's band) can outshine lit ones.
struct PostProcessProfile {
  std::string name;
  /// Filmic tone mapping of the picture's headroom into the screen's range, at this exposure.
  bool toneMapping = true;
  float exposure = 1.0f;
  /// Glow around emissive surfaces: its strength (0: none) and its reach as a share of the
  /// picture's height.
  float bloomIntensity = 0.0f;
  float bloomRadius = 0.02f;
  /// Darkening towards the picture's corners, 0..1 (0: none).
  float vignette = 0.0f;
};

/// The post-processing of the picture: the first active and enabled volume's profile is laid
/// over every camera's picture.
class PostProcessVolume final : public Component {
 public:
  VOLTRIX_COMPONENT(PostProcessVolume)
  PostProcessProfile profile;

  /// The volume in effect, or null.
  static const PostProcessVolume* Active();
  void VisitFields(FieldVisitor& v) override;
};

/// The active render quality (High until set) and the built-in presets.
class QualitySettings {
 public:
  static const RenderQuality& Current();
  static void Set(const RenderQuality& quality);
  /// Low, Medium, High, in that order. Only High draws shadow maps; the others ground things
  /// with blob shadows.
  static const std::vector<RenderQuality>& Presets();
  /// The preset with this name (case as listed), or null.
  static const RenderQuality* Preset(const std::string& name);
  /// The post-processing profile made for each preset, in the same order: Low none, Medium tone
  /// mapping and a vignette, High those with bloom.
  static const std::vector<PostProcessProfile>& PostProfiles();
  /// Whether a preset's post-processing is on, in the same order.
  static const std::vector<bool>& PostEnabled();
  /// The index of the preset with this name, or -1.
  static int PresetIndex(const std::string& name);
  /// Makes the preset the active quality and, when it has post-processing, adds an object with
  /// its volume to the active scene (returned; null for a preset without, or an unknown index).
  static PostProcessVolume* ApplyPreset(int index);
};

}  // namespace voltrix
