#pragma once
// Materials: how a surface is drawn. Renderers share them by pointer, so a change to a shared
// material shows on every renderer that uses it (brake lights of every player car at once).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/image.h"

namespace voltrix {

/// A picture ready to be sampled by a material.
struct Texture {
  Image image;
  bool repeat = true;  ///< tiles outside 0..1, else clamps to the edge
  bool smooth = true;  ///< linear filtering with mipmaps, else nearest pixel
};

/// When a material is drawn and whether it blends.
enum class RenderQueue {
  Opaque = 2000,       ///< depth-tested and written, drawn first, grouped by shader
  Transparent = 3000,  ///< blended by alpha, no depth write, drawn far to near
};

/// A shader by name and its property values. Shaders the renderer knows: "lit", "unlit",
/// "transparent", "scan", "silhouette". Unknown names draw as "lit" with one warning.
///
/// Properties read by the shaders: colour "_Color" (albedo and alpha), the "_EMISSION" keyword
/// with colour "_EmissionColor" (added on top of the lit colour while the keyword is on), the
/// texture "_MainTex" with its offset and scale, the float "_Brightness" (1 unless set) that
/// scales the colour's red, green and blue (a part glowing white-hot and cooling); "scan" also
/// reads "_CutHeight", "_LineWidth" and "_GridSpacing". Any other named float is kept for the
/// game to read back.
class Material {
 public:
  explicit Material(std::string shader = "lit", glm::vec4 color = glm::vec4(1.0f));
  /// A copy: same shader and values, a name ending in " (Instance)".
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  /// A shared material (the usual way to make one).
  static std::shared_ptr<Material> Create(std::string shader, glm::vec4 color = glm::vec4(1.0f));

  std::string name;
  const std::string& Shader() const { return shader; }
  void SetShader(std::string value);

  /// The main colour, "_Color" (RGBA, 0..1).
  glm::vec4 Color() const { return GetColor("_Color"); }
  void SetColor(const glm::vec4& value) { SetColor("_Color", value); }
  /// A named colour; one never set reads as (0, 0, 0, 0). "_Color" starts as the colour the
  /// material was made with.
  glm::vec4 GetColor(const std::string& property) const;
  void SetColor(const std::string& property, const glm::vec4& value);
  bool HasColor(const std::string& property) const { return colors.count(property) != 0; }

  /// A named float ("FadeHeight", "_CutHeight"); one never set reads as `fallback`.
  float GetFloat(const std::string& property, float fallback = 0.0f) const;
  void SetFloat(const std::string& property, float value);
  bool HasFloat(const std::string& property) const { return floats.count(property) != 0; }

  /// Shader switches by name; "_EMISSION" turns the emission colour on.
  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords.count(keyword) != 0; }
  /// The emission switch, as the lamps use it.
  void SetEmission(bool on) { on ? EnableKeyword("_EMISSION") : DisableKeyword("_EMISSION"); }
  bool EmissionEnabled() const { return IsKeywordEnabled("_EMISSION"); }

  /// The texture of a slot ("_MainTex"), or null.
  std::shared_ptr<const Texture> GetTexture(const std::string& property = "_MainTex") const;
  void SetTexture(std::shared_ptr<const Texture> texture, const std::string& property = "_MainTex");
  /// Where the texture starts, in UV units (scrolling textures move it).
  glm::vec2 GetTextureOffset(const std::string& property = "_MainTex") const;
  void SetTextureOffset(const glm::vec2& offset, const std::string& property = "_MainTex");
  /// How often the texture repeats across the UVs.
  glm::vec2 GetTextureScale(const std::string& property = "_MainTex") const;
  void SetTextureScale(const glm::vec2& scale, const std::string& property = "_MainTex");

  RenderQueue renderQueue = RenderQueue::Opaque;

  /// Grows with every change (lets a drawer skip re-reading an unchanged material).
  std::uint64_t Version() const { return version; }

 private:
  struct TextureSlot {
    std::shared_ptr<const Texture> texture;
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
  };
  void Touch() { ++version; }

  std::string shader;
  std::map<std::string, glm::vec4> colors;
  std::map<std::string, float> floats;
  std::set<std::string> keywords;
  std::map<std::string, TextureSlot> textures;
  std::uint64_t version = 1;
};

/// A material as renderers hold it: shared unless a renderer made its own copy.
using MaterialPtr = std::shared_ptr<Material>;

}  // namespace voltrix
