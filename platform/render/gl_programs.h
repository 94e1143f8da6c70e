#pragma once
// Internal to the renderer: the GLSL programs, their variants and their uniform locations.
#include <map>
#include <memory>
#include <string>

#include <epoxy/gl.h>

namespace voltrix::gl {

/// Attribute slots shared by every mesh program; from kModel on, four columns of the model
/// matrix and from kNormalMatrix on three of the normal matrix, one set per instance.
enum Attribute : GLuint {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kColor = 3,
  kModel = 4,
  kNormalMatrix = 8
};
/// Texture units.
enum Unit : GLint { kMainTexUnit = 0, kShadowUnit = 1, kBloomUnit = 1 };
/// Uniform block binding of the per-camera values.
constexpr GLuint kFrameBlock = 0;

/// The surface shaders a material can name.
enum class Surface { Lit, Transparent, Scan, Unlit, Silhouette };

/// What a surface variant interpolates besides the world position. A software rasteriser
/// pays for every interpolated value in triangle set-up on one thread, so a variant carries
/// only what its material and mesh use.
enum Feature : unsigned {
  kTexture = 1,      ///< UVs, for a material with a texture
  kVertexColor = 2,  ///< per-vertex colours, for a mesh that has them
  kSmooth = 4,       ///< the mesh's normals, for a material with the "_SMOOTH" keyword
};

/// One linked program and the uniforms the renderer sets (-1 when the program lacks one).
struct Program {
  GLuint id = 0;
  unsigned features = 0;  ///< the Feature bits of a surface variant
  GLint texTransform = -1;
  GLint color = -1, emission = -1, receiveShadows = -1;
  GLint cutHeight = -1, lineWidth = -1, gridSpacing = -1, glow = -1, additive = -1;
  /// 1 while an opaque pass draws: the surface marks its own glow in the picture's alpha.
  GLint glowAlpha = -1;
  /// Post-processing: the source's texel size, a blur's step, the composite's settings.
  GLint texel = -1, step = -1, post = -1;
};

/// Every program the renderer draws with; surface variants are built on first use.
class Programs {
 public:
  Programs() = default;
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;
  ~Programs();

  /// Builds the fixed programs and the plain variant of every surface, so a driver that
  /// cannot compile them is found at once; on failure `error` names the program and the log.
  [[nodiscard]] bool Build(std::string& error);
  /// The surface variant with these features, or null (with `error`) if it does not build.
  const Program* Surface(Surface surface, unsigned features, std::string& error);

  Program depth, particles, lines;
  /// Post-processing over the whole picture: the glow's bright pass (which also shrinks the
  /// picture), a one-direction blur, and the composite (glow, exposure, tone mapping, vignette).
  Program brightPass, blur, composite;

 private:
  std::map<std::pair<gl::Surface, unsigned>, std::unique_ptr<Program>> variants;
};

}  // namespace voltrix::gl
