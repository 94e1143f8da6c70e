/*
 * Keeps the renderer's GLSL as text pieces and joins them into linked programs whose uniform
 * locations are looked up once. Build makes the fixed programs and each surface's plain variant;
 * Surface assembles further variants on request and caches them. Both go through Link, which
 * compiles the two stages and fills in a Program. The glow travels through several shaders:
 * surfaces mark it in alpha, the bright pass extracts it, the blur spreads it and the composite
 * adds it back. Building and destroying both need the GL context to be current.
 */
#include "platform/render/gl_programs.h"

#include <vector>

namespace voltrix::gl {

namespace {

// Desktop GL 3.3 here; the bodies use only what GLSL ES 3.00 has, so a phone build swaps this
// line for "#version 300 es".
constexpr const char* kPrelude = R"(#version 330 core
precision highp float;
precision highp int;
precision highp sampler2DShadow;
)";

// Per-camera values, one uniform block for every program.
constexpr const char* kFrameBlockSource = R"(
layout(std140) uniform Frame {
  mat4 uViewProj;
  mat4 uView;
  mat4 uLightViewProj;
  vec4 uCameraPos;
  vec4 uLightDir;      // xyz: the direction light travels; w: 1 while shadows are drawn
  vec4 uLightColor;    // rgb: colour times intensity
  vec4 uAmbientSky;
  vec4 uAmbientGround;
  vec4 uFogColor;
  vec4 uFogParams;     // x: start, y: end (0 or less: no fog)
  vec4 uShadowParams;  // x: shadow strength, z: game time
};
)";

// The slot numbers are written out here and must stay equal to the Attribute enum. The feature
// macros that switch on an output also switch on the matching input in kSurfaceSource, so both
// stages must be compiled with the same defines or they will not link. The normal is left
// unnormalised because interpolation changes its length anyway; SurfaceNormal normalises it per
// pixel.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: the model matrix's columns and the normal matrix's columns.
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;
uniform vec4 uTexTransform;  // xy: scale, zw: offset
out vec3 vWorldPos;
#ifdef SMOOTH
out vec3 vNormal;
#endif
#ifdef TEXTURE
out vec2 vUv;
#endif
#ifdef VERTEX_COLOR
out vec4 vColor;
#endif
// The silhouette pass compares depths with the body's own pass: both must agree exactly.
invariant gl_Position;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
#ifdef SMOOTH
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
#endif
#ifdef TEXTURE
  vUv = aUv * uTexTransform.xy + uTexTransform.zw;
#endif
#ifdef VERTEX_COLOR
  vColor = aColor;
#endif
  gl_Position = uViewProj * world;
}
)";

// What every surface fragment shader starts with: its inputs, the albedo and the normal.
constexpr const char* kSurfaceSource = R"(
in vec3 vWorldPos;
#ifdef SMOOTH
in vec3 vNormal;
#endif
#ifdef TEXTURE
in vec2 vUv;
#endif
#ifdef VERTEX_COLOR
in vec4 vColor;
#endif
uniform sampler2D uMainTex;
layout(location = 0) out vec4 oColor;

vec4 Albedo(vec4 tint) {
  vec4 c = tint;
#ifdef VERTEX_COLOR
  c *= vColor;
#endif
#ifdef TEXTURE
  c *= texture(uMainTex, vUv);
#endif
  return c;
}

vec3 SurfaceNormal() {
#ifdef SMOOTH
  return normalize(vNormal);
#else
  // The face's own normal, from how the position changes across the screen: the faceted
  // low-poly look whatever normals the mesh carries. (Screen x and y run along the camera's
  // right and up; in our left-handed frame their cross product in this order faces the viewer.)
  return normalize(cross(dFdy(vWorldPos), dFdx(vWorldPos)));
#endif
}
)";

// Lighting shared by the lit, transparent and scan surfaces: one sun, a sky/ground hemisphere
// ambient, optional shadow, distance fog.
constexpr const char* kLightingSource = R"(
uniform sampler2DShadow uShadowMap;
uniform float uReceiveShadows;

float ShadowLight(vec3 n) {
  if (uLightDir.w < 0.5 || uReceiveShadows < 0.5) return 1.0;
  // From the world position here rather than passed down per vertex: every interpolated value
  // costs triangle set-up time, which a software rasteriser spends on one thread.
  vec4 s = uLightViewProj * vec4(vWorldPos, 1.0);
  vec3 p = s.xyz / s.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float facing = max(dot(n, -uLightDir.xyz), 0.0);
  float bias = 0.0008 + 0.0025 * (1.0 - facing);
  // One comparison with linear filtering: the hardware blends four texels (soft edges).
  float lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
  return mix(1.0, lit, uShadowParams.x);
}

vec3 Lighting(vec3 albedo, vec3 n, float shadow) {
  float direct = max(dot(n, -uLightDir.xyz), 0.0) * shadow;
  vec3 ambient = mix(uAmbientGround.rgb, uAmbientSky.rgb, n.y * 0.5 + 0.5);
  return albedo * (ambient + uLightColor.rgb * direct);
}

float FogAmount() {
  if (uFogParams.y <= 0.0) return 0.0;
  float d = distance(vWorldPos, uCameraPos.xyz);
  return clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
}
)";

// Opaque surfaces write 1 plus their glow into the alpha channel (blending is off, and a picture
// with headroom keeps values above 1), which the post-processing's glow reads; a picture
// without headroom clamps it back to opaque.
constexpr const char* kGlowSource = R"(
uniform float uGlowAlpha;
float GlowAlpha(float alpha, vec3 glow) {
  return alpha + uGlowAlpha * max(max(glow.r, glow.g), glow.b);
}
)";

// Emission is added after the lighting, so neither shade nor shadow dims it, but fog hides it and
// its glow mark alike. With albedo alpha 1, uGlowAlpha 1, a brightest emission channel of 2 and
// fog 0.25, the alpha becomes 1 + 2 * 0.75 = 2.5. The bright pass subtracts 1 and clamps the rest
// to 1, so that pixel glows in full.
constexpr const char* kLitFragment = R"(
uniform vec4 uColor;
uniform vec3 uEmission;
void main() {
  vec4 albedo = Albedo(uColor);
  vec3 n = SurfaceNormal();
  vec3 c = Lighting(albedo.rgb, n, ShadowLight(n)) + uEmission;
  float fog = FogAmount();
  oColor = vec4(mix(c, uFogColor.rgb, fog), GlowAlpha(albedo.a, uEmission * (1.0 - fog)));
}
)";

// Shows only what lies under the cut. With uCutHeight -3 the cut stands at height 3: a point at
// height 2 has below = 1 and stays, one at height 4 has below = -1 and is discarded. The band is
// brightest at the cut and fades out uLineWidth beneath it. For the grid, g is the distance to the
// nearest line in pixels, since fwidth is the change per pixel, so lines keep their width on
// screen at any distance. Only the band marks glow in the alpha; the grid lines just brighten the
// colour.
constexpr const char* kScanFragment = R"(
uniform vec4 uColor;
uniform float uCutHeight;   // the cut value: the cut stands at world height -uCutHeight
uniform float uLineWidth;   // height of the glowing band under the cut, world units
uniform float uGridSpacing; // world units between grid lines
uniform vec3 uGlow;
void main() {
  float below = -uCutHeight - vWorldPos.y;
  if (below < 0.0) discard;
  vec4 albedo = Albedo(uColor);
  vec3 n = SurfaceNormal();
  vec3 c = Lighting(albedo.rgb, n, 1.0);
  float band = 1.0 - smoothstep(0.0, max(uLineWidth, 1e-3), below);
  // Grid lines across the revealed surface; the axis along the face normal is left out so a
  // floor lying on a grid line does not glow all over.
  vec3 cell = vWorldPos / max(uGridSpacing, 1e-3);
  vec3 g = abs(fract(cell - 0.5) - 0.5) / (fwidth(cell) + 1e-4);
  g += step(0.9, abs(n)) * 1000.0;
  float line = 1.0 - clamp(min(min(g.x, g.y), g.z), 0.0, 1.0);
  c += uGlow * (band * 1.5 + line * 0.35);
  float fog = FogAmount();
  oColor = vec4(mix(c, uFogColor.rgb, fog), GlowAlpha(1.0, uGlow * band * (1.0 - fog)));
}
)";

// Takes neither light nor fog, so the colour stays the same at any distance. Emission still marks
// its glow in the alpha.
constexpr const char* kUnlitFragment = R"(
uniform vec4 uColor;
uniform vec3 uEmission;
void main() {
  vec4 c = Albedo(uColor);
  oColor = vec4(c.rgb + uEmission, GlowAlpha(c.a, uEmission));
}
)";

// Writes the colour as given, without texture, light, fog or glow mark. It is paired with
// kMeshVertex, whose invariant position the depth comparison relies on.
constexpr const char* kSilhouetteFragment = R"(
uniform vec4 uColor;
void main() { oColor = uColor; }
)";

// Places the caster in the light's view with the same matrix that ShadowLight uses for its lookup;
// the two must agree or shadows drift off their casters. It reads only the position and model
// slots, numbered as in kMeshVertex.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
void main() {
  gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written without any help from the fragment stage, so there is no colour output to
// declare.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Turns each corner towards the camera in world space. aSize is the full width: with size 2, a
// corner at x = 1 lands 1 unit to the right of the centre. Slots 1 and 2 carry the corner and the
// size here, not the normal and UV of the mesh programs, so the two vertex layouts cannot be
// exchanged. Fog is worked out per vertex, and the lower limit of 1e-3 keeps the division valid
// when fog start and end coincide.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec2 aCorner;  // -1..1 across the billboard
layout(location = 2) in float aSize;
layout(location = 3) in vec4 aColor;
out vec2 vCorner;
out vec4 vColor;
out float vFog;
void main() {
  // The camera's right and up axes, read off the view matrix's rows.
  vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);
  vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
  vec3 world = aCenter + (right * aCorner.x + up * aCorner.y) * (aSize * 0.5);
  vCorner = aCorner;
  vColor = aColor;
  float d = distance(world, uCameraPos.xyz);
  vFog = uFogParams.y <= 0.0 ? 0.0
       : clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vFog;
uniform float uAdditive;
layout(location = 0) out vec4 oColor;
void main() {
  // A soft round puff rather than a square.
  float a = vColor.a * (1.0 - smoothstep(0.3, 1.0, length(vCorner)));
  if (a <= 0.004) discard;
  vec3 c = uAdditive > 0.5 ? vColor.rgb : mix(vColor.rgb, uFogColor.rgb, vFog);
  oColor = vec4(c, uAdditive > 0.5 ? a * (1.0 - vFog) : a);
}
)";

// Positions are already in world space, so no model matrix is applied. The colour sits in slot 3,
// as it does for meshes.
constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Lines keep their exact colour: no fog and no glow mark.
constexpr const char* kLineFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() { oColor = vColor; }
)";

// One triangle that covers the whole picture; no vertex data.
constexpr const char* kFullscreenVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// What glows, at a quarter of the size: four filtered taps cover a 4 x 4 block of the source.
constexpr const char* kBrightPassFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;
layout(location = 0) out vec4 oColor;
vec3 Glow(vec2 uv) {
  vec4 c = texture(uSource, uv);
  return min(c.rgb, vec3(4.0)) * clamp(c.a - 1.0, 0.0, 1.0);
}
void main() {
  vec3 g = Glow(vUv + uTexel * vec2(-1.0, -1.0)) + Glow(vUv + uTexel * vec2(1.0, -1.0)) +
           Glow(vUv + uTexel * vec2(-1.0, 1.0)) + Glow(vUv + uTexel * vec2(1.0, 1.0));
  oColor = vec4(g * 0.25, 1.0);
}
)";

// A nine-tap Gaussian along one direction in five filtered taps.
constexpr const char* kBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
layout(location = 0) out vec4 oColor;
void main() {
  vec3 c = texture(uSource, vUv).rgb * 0.2270270;
  c += (texture(uSource, vUv + uStep * 1.3846154).rgb + texture(uSource, vUv - uStep * 1.3846154).rgb) * 0.3162162;
  c += (texture(uSource, vUv + uStep * 3.2307692).rgb + texture(uSource, vUv - uStep * 3.2307692).rgb) * 0.0702703;
  oColor = vec4(c, 1.0);
}
)";

// The glow added, the exposure, a tone curve from the headroom into the screen's range, and the
// corners darkened. The curve leaves everything below its knee as it is (the game's flat colours
// are chosen for the screen) and rolls what lies above smoothly towards white, so lamps and
// sparks brighten without clipping into flat patches.
constexpr const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform sampler2D uBloom;
uniform vec4 uPost;  // x: exposure, y: glow strength, z: vignette, w: 1 for tone mapping
layout(location = 0) out vec4 oColor;
void main() {
  vec3 c = texture(uSource, vUv).rgb + texture(uBloom, vUv).rgb * uPost.y;
  c *= uPost.x;
  const float knee = 0.8;
  if (uPost.w > 0.5) {
    vec3 over = max(c - knee, 0.0);
    c = min(c, vec3(knee)) + (1.0 - knee) * (1.0 - exp(-over / (1.0 - knee)));
  }
  float edge = length((vUv - 0.5) * 1.41421356);
  c *= 1.0 - uPost.z * smoothstep(0.45, 1.0, edge);
  oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Compiles one stage from several strings, which GL reads as one continuous source in the order
// given. Returns 0 on failure, with the stage and the driver's log in error and the shader already
// deleted; otherwise the caller owns the shader.
GLuint Compile(GLenum stage, const std::vector<const char*>& parts, const char* name,
               std::string& error) {
  GLuint shader = glCreateShader(stage);
  // A null length array tells GL that every part ends with a zero byte.
  glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled, so the text is terminated even if the driver writes nothing; a longer log is
    // cut to fit.
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("the ") + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds both stages and links them. The program is filled in only after the link succeeds, so a
// failed one keeps id 0, which Surface and the destructor test for. Each way out through a failure
// first deletes the GL objects made so far.
bool Link(Program& program, const char* name, const std::vector<const char*>& vertex,
          const std::vector<const char*>& fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
  // here covers both the failing and the successful path below.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[4096] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    error = std::string("the ") + name + " shader does not link: " + log;
    glDeleteProgram(id);
    return false;
  }
  program.id = id;
  // GLSL 3.30 has no binding qualifier for uniform blocks, so the binding is set from here. The
  // post-processing programs do not declare the block and skip this step.
  const GLuint block = glGetUniformBlockIndex(id, "Frame");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, kFrameBlock);
  // A name that the program lacks, or that the driver dropped as unused, yields -1. GL ignores a
  // glUniform call on -1, so such a uniform can be set without asking first.
  program.texTransform = glGetUniformLocation(id, "uTexTransform");
  program.color = glGetUniformLocation(id, "uColor");
  program.emission = glGetUniformLocation(id, "uEmission");
  program.receiveShadows = glGetUniformLocation(id, "uReceiveShadows");
  program.cutHeight = glGetUniformLocation(id, "uCutHeight");
  program.lineWidth = glGetUniformLocation(id, "uLineWidth");
  program.gridSpacing = glGetUniformLocation(id, "uGridSpacing");
  program.glow = glGetUniformLocation(id, "uGlow");
  program.additive = glGetUniformLocation(id, "uAdditive");
  program.glowAlpha = glGetUniformLocation(id, "uGlowAlpha");
  program.texel = glGetUniformLocation(id, "uTexel");
  program.step = glGetUniformLocation(id, "uStep");
  program.post = glGetUniformLocation(id, "uPost");
  // Samplers keep fixed units for the program's life.
  glUseProgram(id);
  // glUniform1i writes into the program in use, which is why it is bound just above. The shadow
  // map and the glow picture share unit 1; that works because no program declares both samplers.
  if (GLint tex = glGetUniformLocation(id, "uMainTex"); tex >= 0) glUniform1i(tex, kMainTexUnit);
  if (GLint shadow = glGetUniformLocation(id, "uShadowMap"); shadow >= 0)
    glUniform1i(shadow, kShadowUnit);
  if (GLint source = glGetUniformLocation(id, "uSource"); source >= 0) glUniform1i(source, kMainTexUnit);
  if (GLint bloom = glGetUniformLocation(id, "uBloom"); bloom >= 0) glUniform1i(bloom, kBloomUnit);
  // Leaves no program bound. As Surface may link a new variant in the middle of a frame, a caller
  // must bind its program after asking for it, not before.
  glUseProgram(0);
  return true;
}

// Turns feature bits into the macros that the shader sources test. Bits 5 (kTexture and kSmooth)
// give the TEXTURE and SMOOTH lines; 0 gives an empty string, which is a valid source part. Each
// line needs its newline, because a preprocessor directive runs to the end of its line.
std::string Defines(unsigned features) {
  std::string defines;
  if (features & kTexture) defines += "#define TEXTURE 1\n";
  if (features & kVertexColor) defines += "#define VERTEX_COLOR 1\n";
  if (features & kSmooth) defines += "#define SMOOTH 1\n";
  return defines;
}

// Used for error messages only.
const char* Name(gl::Surface surface) {
  switch (surface) {
    case gl::Surface::Lit:
      return "lit";
    case gl::Surface::Transparent:
      return "transparent";
    case gl::Surface::Scan:
      return "scan";
    case gl::Surface::Unlit:
      return "unlit";
    case gl::Surface::Silhouette:
      return "silhouette";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace

Programs::~Programs() {
  // A variant that failed to build keeps its entry with id 0, so there is nothing to delete for
  // it.
  for (auto& [key, program] : variants)
    if (program->id) glDeleteProgram(program->id);
  // A fixed program added to the class must be added to this list too, or its GL object outlives
  // the renderer.
  for (Program* p : {&depth, &particles, &lines, &brightPass, &blur, &composite})
    if (p->id) glDeleteProgram(p->id);
}

// Stops at the first program that fails, so error describes that one. Call it once per object,
// since Link overwrites a program's id without deleting what it named.
bool Programs::Build(std::string& error) {
  // The world-space programs declare the Frame block in both stages from the same text, because GL
  // requires the two declarations to match. The full-screen programs need no camera values and
  // leave it out.
  if (!Link(depth, "shadow depth", {kPrelude, kFrameBlockSource, kDepthVertex},
            {kPrelude, kFrameBlockSource, kDepthFragment}, error) ||
      !Link(particles, "particle", {kPrelude, kFrameBlockSource, kParticleVertex},
            {kPrelude, kFrameBlockSource, kParticleFragment}, error) ||
      !Link(lines, "line", {kPrelude, kFrameBlockSource, kLineVertex},
            {kPrelude, kFrameBlockSource, kLineFragment}, error) ||
      !Link(brightPass, "glow bright-pass", {kPrelude, kFullscreenVertex}, {kPrelude, kBrightPassFragment}, error) ||
      !Link(blur, "glow blur", {kPrelude, kFullscreenVertex}, {kPrelude, kBlurFragment}, error) ||
      !Link(composite, "post-processing composite", {kPrelude, kFullscreenVertex}, {kPrelude, kCompositeFragment},
            error))
    return false;
  // With no features a surface has flat faces, no texture and no vertex colours. Other
  // combinations are compiled when first asked for, so an error confined to one of their branches
  // shows up only then.
  for (gl::Surface surface : {gl::Surface::Lit, gl::Surface::Transparent, gl::Surface::Scan,
                              gl::Surface::Unlit, gl::Surface::Silhouette})
    if (!Surface(surface, 0, error)) return false;
  return true;
}

// Looks the variant up by surface and feature bits, and compiles it on a miss. The Programs object
// keeps ownership; the pointer stays valid for its lifetime, as entries are never erased and each
// program has its own allocation that does not move when the map grows.
const Program* Programs::Surface(gl::Surface surface, unsigned features, std::string& error) {
  // Silhouettes are one flat colour: nothing to interpolate whatever the material has.
  if (surface == gl::Surface::Silhouette) features = 0;
  // Creates an empty slot for a new key. The features are reduced before this line, so all
  // silhouette requests share one entry.
  std::unique_ptr<Program>& slot = variants[{surface, features}];
  // A filled slot with id 0 is an earlier failure: it answers null at once rather than compiling
  // the same broken source for every draw.
  if (slot) return slot->id ? slot.get() : nullptr;
  // The slot is filled before linking, so that a failure is remembered as well.
  slot = std::make_unique<Program>();
  // Must outlive the Link call, because both part lists hold a pointer into this string.
  const std::string defines = Defines(features);
  // The order is fixed: the version line has to open the source, the defines must precede the code
  // that tests them, and the Frame block must precede its first use.
  const std::vector<const char*> vertex = {kPrelude, defines.c_str(), kFrameBlockSource,
                                           kMeshVertex};
  // The shared part declares oColor and the inputs, so every body appended below can rely on them.
  std::vector<const char*> fragment = {kPrelude, defines.c_str(), kFrameBlockSource,
                                       kSurfaceSource};
  // GLSL needs a function declared before it is called, so the helpers go in ahead of the body
  // that holds main.
  switch (surface) {
    case gl::Surface::Lit:
    case gl::Surface::Transparent:
      // Both surfaces run the same code as separate programs. What differs is set from outside:
      // with uGlowAlpha at 0 the alpha stays the plain opacity that blending needs.
      fragment.insert(fragment.end(), {kLightingSource, kGlowSource, kLitFragment});
      break;
    case gl::Surface::Scan:
      fragment.insert(fragment.end(), {kLightingSource, kGlowSource, kScanFragment});
      break;
    case gl::Surface::Unlit:
      // Without the lighting part this program has no shadow sampler and no uReceiveShadows.
      fragment.insert(fragment.end(), {kGlowSource, kUnlitFragment});
      break;
    case gl::Surface::Silhouette:
      fragment.push_back(kSilhouetteFragment);
      break;
  }
  // Names the variant for error messages: Lit with bits 5 becomes "lit, textured, smooth".
  std::string name = Name(surface);
  if (features & kTexture) name += ", textured";
  if (features & kVertexColor) name += ", vertex-coloured";
  if (features & kSmooth) name += ", smooth";
  if (!Link(*slot, name.c_str(), vertex, fragment, error)) return nullptr;
  // Records the reduced bits, so a silhouette reports 0 whatever was asked for.
  slot->features = features;
  return slot.get();
}

}  // namespace voltrix::gl
