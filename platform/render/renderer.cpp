/*
 * Draws a frame in a fixed order: Collect walks the engine's objects and gathers meshes,
 * particles, skid strips and debug lines, DrawShadows renders the light's depth map from them, and
 * DrawCamera culls, batches and draws them for each camera. DrawFrame, RenderImage and
 * CaptureScreen choose the target, run DrawScene, send the result through PostProcess when a
 * volume is active, and copy it to the window or read it back. GPU copies of meshes and textures
 * are cached by address and dropped once their source is gone. The window's OpenGL context must be
 * current throughout.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/mesh/mesh.h"
#include "platform/render/camera.h"
#include "platform/render/debug_lines.h"
#include "platform/render/gl_programs.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_quality.h"
#include "platform/render/screen.h"
#include "platform/render/skid_marks.h"
#include "platform/render/window.h"

namespace voltrix {

namespace {

// std140 image of the shaders' Frame block.
struct FrameBlock {
  // Only mat4 and vec4 members are used, because std140 packs those without gaps: three matrices
  // of 64 bytes and eight vectors of 16 make 320 bytes. A vec3 or a lone float here could shift
  // everything after it, and a new member needs the same place in the shaders' block.
  glm::mat4 viewProj{1.0f};
  glm::mat4 view{1.0f};
  glm::mat4 lightViewProj{1.0f};
  glm::vec4 cameraPos{0.0f};
  // w is 1 when a shadow map was drawn for this frame and 0 otherwise.
  glm::vec4 lightDir{0.0f, -1.0f, 0.0f, 0.0f};
  glm::vec4 lightColor{1.0f};
  glm::vec4 ambientSky{0.5f};
  glm::vec4 ambientGround{0.3f};
  glm::vec4 fogColor{0.0f};
  // x and y hold the camera's fogStart and fogEnd.
  glm::vec4 fogParams{0.0f};
  // x holds the light's shadow strength and z the game time.
  glm::vec4 shadowParams{0.0f};
};

// The layout shared by meshes and skid strips. Interleave fills it and SetupMeshAttributes
// describes it to OpenGL, so the three change together.
struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color;
};

// A particle's four vertices carry the same centre, size and colour and differ only in the corner.
struct ParticleVertex {
  glm::vec3 center;
  glm::vec2 corner;
  float size;
  glm::vec4 color;
};

struct LineVertex {
  glm::vec3 position;
  glm::vec4 color;
};

// Vertex and index buffers and the vertex array that reads them.
struct Geometry {
  GLuint vao = 0, vbo = 0, ibo = 0;
  void Create() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  // Names of 0 are skipped and the struct is zeroed afterwards, so a second call, or one on
  // geometry that was not created, deletes nothing. There is no destructor: the owner has to call
  // this while the context is current.
  void Delete() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    *this = Geometry{};
  }
};

// A mesh on the GPU twice: as authored, and welded (corners at one place with one colour
// merged). Faceted surfaces take their normal from the screen, so they need neither per-face
// normals nor UVs and draw the welded copy: far fewer vertices to shade. The index ranges of
// the sub-meshes are the same in both.
struct GpuMesh {
  // Held weakly so the cache does not keep a mesh alive. It also tells a cached mesh from a new
  // one that was allocated at the same address.
  std::weak_ptr<const Mesh> source;
  Geometry full, welded;
  std::vector<std::pair<GLsizei, GLsizei>> subMeshes;  // first index, index count
  GLsizei indexCount = 0;
  bool hasColors = false;
  Bounds local;
};

struct GpuTexture {
  std::weak_ptr<const Texture> source;
  GLuint id = 0;
};

// A framebuffer with a colour and (optionally) a depth renderbuffer, or with a colour texture
// that a later pass samples.
struct Target {
  // samples of 0 means plain, single-sampled storage.
  int width = 0, height = 0, samples = 0;
  bool depth = false;
  GLenum format = GL_RGBA8;
  GLuint fbo = 0, color = 0, depthBuffer = 0, texture = 0;
};

// A buffer refilled every frame. Each fill orphans the old storage (writing into storage the
// previous frame still reads would make the driver wait for it); the size only grows, so the
// driver can hand back storage of the same size.
struct StreamBuffer {
  GLuint id = 0;
  std::size_t capacity = 0;
  void Fill(GLenum target, const void* data, std::size_t bytes) {
    glBindBuffer(target, id);
    // Filling with 1000 bytes allocates 4096, then 10000 bytes raises the capacity to 10000, and a
    // later fill of 500 keeps it there. An empty fill still leaves valid storage behind.
    capacity = std::max({bytes, capacity, std::size_t{4096}});
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  }
};

// A vertex array whose buffers are refilled every frame.
struct Stream {
  GLuint vao = 0;
  StreamBuffer vbo, ibo;
};

// A mesh renderer as seen this frame.
struct RendererItem {
  MeshRenderer* renderer = nullptr;
  // Points into the State::meshes map, whose entries do not move when others are added.
  // ForgetUnused erases entries, so it runs only after the drawing is done.
  const GpuMesh* mesh = nullptr;
  glm::mat4 model{1.0f};
  glm::mat3 normalMatrix{1.0f};
  Bounds world;
  std::uint32_t layerBit = 1;
  const Scene* scene = nullptr;
  bool mirrored = false;  // a negative scale turns its faces' winding around on screen
};

struct ParticleRange {
  const ParticleSystem* system = nullptr;
  GLsizei firstIndex = 0, indexCount = 0;
  // The middle of the box around the particles' positions, used to sort whole systems by distance.
  glm::vec3 center{0.0f};
  std::uint32_t layerBit = 1;
  const Scene* scene = nullptr;
};

// The order of the values matters: the sorts in DrawCamera compare them directly, so it is also
// the order of the passes.
enum class Pass { Opaque, Silhouette, Transparent };

struct DrawItem {
  Pass pass = Pass::Opaque;
  const gl::Program* program = nullptr;
  const Material* material = nullptr;
  // Points into State::items, so that vector must not change while draw items exist.
  const RendererItem* item = nullptr;
  int subMesh = 0;
  float distance = 0.0f;
};

// Draws that share everything but their pose go out as one instanced draw call.
struct Batch {
  Pass pass = Pass::Opaque;
  const gl::Program* program = nullptr;
  const Material* material = nullptr;
  const GpuMesh* mesh = nullptr;
  int subMesh = 0;
  bool receiveShadows = true;
  bool mirrored = false;
  float distance = 0.0f;  // of its nearest member
  // Index of the batch's first pose in State::instances. Since each batch carries it, batches can
  // be sorted again without moving any poses.
  std::size_t firstInstance = 0;
  GLsizei instances = 0;
};

// One instance's pose as the vertex shaders read it (attributes kModel.. and kNormalMatrix..).
struct Instance {
  glm::mat4 model{1.0f};
  glm::vec3 normal[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Instance InstanceOf(const RendererItem& item) {
  Instance i;
  i.model = item.model;
  for (int c = 0; c < 3; ++c) i.normal[c] = item.normalMatrix[c];
  return i;
}

// Points the bound vertex array's per-instance attributes at `first` in `buffer`.
void PointInstances(GLuint buffer, std::size_t first) {
  // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at the time of the
  // call, so this binding has to come first.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  // The plain instanced draw call has no argument for a first instance, so the start is built into
  // the pointers. With 16 + 9 floats an instance takes 100 bytes, and first = 3 starts reading at
  // byte 300.
  const std::size_t base = first * sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(
        gl::kModel + c, 4, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(
        gl::kNormalMatrix + c, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * sizeof(glm::vec3)));
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "voltrix: warning: %s\n", message.c_str());
}

void DeleteTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteRenderbuffers(1, &t.color);
  if (t.depthBuffer) glDeleteRenderbuffers(1, &t.depthBuffer);
  if (t.texture) glDeleteTextures(1, &t.texture);
  // Zeroing the names makes the next Ensure call build the target afresh.
  t = Target{};
}

// A picture a later pass reads, filtered linearly and clamped at its edges.
void EnsureTextureTarget(Target& t, int width, int height, GLenum format) {
  // Nothing is reallocated while size and format stay the same, so calling this every frame is
  // cheap. After a rebuild the new framebuffer is left bound, so callers bind what they need
  // themselves.
  if (t.fbo && t.texture && t.width == width && t.height == height && t.format == format) return;
  DeleteTarget(t);
  t.width = width;
  t.height = height;
  t.format = format;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA,
               format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Warn("a post-processing picture of " + std::to_string(width) + " x " + std::to_string(height) +
         " is incomplete");
}

void EnsureTarget(Target& t, int width, int height, int samples, bool depth, GLenum format = GL_RGBA8) {
  // The texture check rejects a target that EnsureTextureTarget built, since that one has no
  // renderbuffer for its colour.
  if (t.fbo && t.width == width && t.height == height && t.samples == samples && t.depth == depth &&
      t.format == format && !t.texture)
    return;
  DeleteTarget(t);
  t.width = width;
  t.height = height;
  t.samples = samples;
  t.depth = depth;
  t.format = format;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenRenderbuffers(1, &t.color);
  glBindRenderbuffer(GL_RENDERBUFFER, t.color);
  // A sample count of 0 gives ordinary storage, so this one call serves both kinds. Colour and
  // depth must use the same count or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  if (depth) {
    glGenRenderbuffers(1, &t.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthBuffer);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Warn("an offscreen framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
         " is incomplete");
}

void SetupMeshAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(gl::kPosition);
  glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(gl::kNormal);
  glVertexAttribPointer(gl::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(gl::kUv);
  glVertexAttribPointer(gl::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(gl::kColor);
  glVertexAttribPointer(gl::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  // The pose comes once per instance; PointInstances says from where before each draw.
  for (GLuint a = gl::kModel; a < gl::kNormalMatrix + 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
}

std::vector<MeshVertex> Interleave(const Mesh& mesh) {
  std::vector<MeshVertex> vertices(mesh.VertexCount());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].position = mesh.positions[i];
    // Missing attributes get neutral values: a normal pointing up, UV (0, 0) and white. The check
    // is made per vertex, so a list shorter than the positions is filled up too.
    vertices[i].normal = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
    vertices[i].uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
    vertices[i].color = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
  }
  return vertices;
}

// The six planes of a view-projection (normals pointing inside), for culling boxes.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  // glm stores columns first, so row r is gathered from m[0][r] to m[3][r].
  const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  // A point is visible when -w <= x, y, z <= w in clip space. For the left side that is w + x >=
  // 0, which is row3 + row0. The planes are not normalised, so only the sign of a distance means
  // anything.
  return {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
}

bool BoxInFrustum(const std::array<glm::vec4, 6>& planes, const Bounds& b) {
  // An empty box has no usable corners and counts as outside.
  if (b.empty) return false;
  for (const glm::vec4& p : planes) {
    // The box corner furthest along the plane's normal decides.
    const glm::vec3 far(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y,
                        p.z >= 0 ? b.max.z : b.min.z);
    // For the plane (1, 0, 0, 5) and a box from x = -10 to -6, the furthest corner gives -6 + 5 =
    // -1, so the whole box is outside. A box that passes may still lie just off a frustum corner;
    // that costs a draw but loses nothing visible.
    if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
  }
  return true;
}

void SetBlend(bool on, bool additive = false) {
  if (!on) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // Destination alpha stays opaque, so captured pictures never come out see-through.
  if (additive) {
    // Additive light (fire, sparks) adds to the glow mark in alpha, which clamps to opaque in a
    // picture without headroom.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
  } else {
    // Over a destination alpha of 1 the result stays 1: a source alpha of 0.3 gives 0.3 + 1 × 0.7.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
}

}  // namespace

struct Renderer::State {
  gl::Programs programs;
  GLuint frameUbo = 0;
  StreamBuffer shadowInstances, cameraInstances;  // poses of the shadow and the camera passes
  GLuint identityVbo = 0;                         // one instance at the world origin (skid strips)
  // Scratch list shared by the shadow pass and each camera. It is refilled for each of them, so it
  // has to be uploaded before the next user clears it.
  std::vector<Instance> instances;
  GLuint whiteTexture = 0;
  // Keyed by address, which may be reused after a mesh is freed; MeshFor compares the weak pointer
  // before trusting an entry.
  std::map<const Mesh*, GpuMesh> meshes;
  std::map<const Texture*, GpuTexture> textures;
  Target scene, resolve;
  // Post-processing: the resolved picture with headroom, the glow at a quarter size (two for
  // the blur's two directions), and the finished picture.
  Target hdr, glowA, glowB, finished;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  int shadowSize = 0;
  Stream skids, particles, lines;
  int maxSamples = 0;
  std::set<std::string> warned;

  // This frame's view of the scenes.
  std::vector<RendererItem> items;
  std::vector<ParticleRange> particleRanges;
  GLsizei skidIndexCount = 0;
  GLsizei lineVertexCount = 0;
  const Light* light = nullptr;
  glm::mat4 lightViewProj{1.0f};
  bool shadowsDrawn = false;

  void WarnOnce(const std::string& message) {
    // Keyed by the full text, so a problem that recurs each frame is printed once, while a
    // different message still gets through.
    if (warned.insert(message).second) Warn(message);
  }

  const GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
  GLuint TextureFor(const std::shared_ptr<const Texture>& texture);
  const gl::Program* ProgramFor(const Material& material, bool meshHasColors);
  void Collect(RenderStats& stats);
  void DrawShadows(const RenderQuality& quality, RenderStats& stats);
  void DrawCamera(const Camera& camera, const Target& target, RenderStats& stats);
  void ApplyMaterial(const gl::Program& program, const Material& material);
  void DrawScene(const Target& target, RenderStats& stats);
  void DrawBatches(const std::vector<Batch>& batches, Pass pass, RenderStats& stats);
  GLuint UploadInstances(StreamBuffer& buffer);
  void ForgetUnused();
  const Target& PostProcess(const Target& picture, const PostProcessProfile& profile, RenderStats& stats);
};

namespace {

void Upload(Geometry& g, const std::vector<MeshVertex>& vertices,
            const std::vector<std::uint32_t>& indices) {
  // The vertex array is bound first because it records the element buffer and the attribute
  // pointers set below. It is unbound at the end so that later element buffer bindings do not
  // change it.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  SetupMeshAttributes();
  glBindVertexArray(0);
}

// Merges vertices with the same position and colour (bit for bit); the indices keep their
// order, so sub-mesh ranges stay valid.
void Weld(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
          std::vector<MeshVertex>& weldedVertices, std::vector<std::uint32_t>& weldedIndices) {
  std::map<std::array<std::uint32_t, 7>, std::uint32_t> seen;
  std::vector<std::uint32_t> remap(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Three position floats and four colour floats make the key of seven words. Comparing bits
    // avoids any tolerance, but 0.0 and -0.0 count as different.
    std::array<std::uint32_t, 7> key;
    std::memcpy(key.data(), &vertices[i].position, sizeof(glm::vec3));
    std::memcpy(key.data() + 3, &vertices[i].color, sizeof(glm::vec4));
    auto [it, added] = seen.emplace(key, static_cast<std::uint32_t>(weldedVertices.size()));
    // The first vertex met supplies the normal and UV of the merged one, so those two are not
    // meaningful in the welded copy. A one-coloured cube with 24 corners ends up with 8 vertices
    // and keeps its 36 indices.
    if (added) weldedVertices.push_back(vertices[i]);
    remap[i] = it->second;
  }
  weldedIndices.resize(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) weldedIndices[i] = remap[indices[i]];
}

}  // namespace

const GpuMesh* Renderer::State::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  GpuMesh& gpu = meshes[mesh.get()];
  // Empty sub-meshes on a cached entry mark a mesh that was rejected earlier, so it is skipped
  // without being checked again each frame.
  if (gpu.full.vao && gpu.source.lock() == mesh) return gpu.subMeshes.empty() ? nullptr : &gpu;
  // A new mesh, or a new one where a freed one used to live.
  gpu.full.Delete();
  gpu.welded.Delete();
  gpu = GpuMesh{};
  gpu.source = mesh;
  gpu.full.Create();
  gpu.welded.Create();
  // The source and the vertex arrays are already set here, which lets the test above recognise a
  // rejected mesh next time.
  if (const std::string problem = mesh->Problem(); !problem.empty()) {
    WarnOnce("a mesh is not drawn: " + problem);
    return nullptr;
  }
  const std::vector<MeshVertex> vertices = Interleave(*mesh);
  const std::vector<std::uint32_t> indices = mesh->AllIndices();
  Upload(gpu.full, vertices, indices);
  std::vector<MeshVertex> weldedVertices;
  std::vector<std::uint32_t> weldedIndices;
  Weld(vertices, indices, weldedVertices, weldedIndices);
  Upload(gpu.welded, weldedVertices, weldedIndices);
  // Ranges follow each other in index order: sub-meshes of 36 and 12 indices become (0, 36) and
  // (36, 12). This matches the combined list only if AllIndices joins the sub-meshes in the same
  // order.
  GLsizei first = 0;
  for (const auto& sub : mesh->subMeshes) {
    gpu.subMeshes.emplace_back(first, static_cast<GLsizei>(sub.size()));
    first += static_cast<GLsizei>(sub.size());
  }
  gpu.indexCount = first;
  gpu.hasColors = !mesh->colors.empty();
  gpu.local = mesh->LocalBounds();
  return &gpu;
}

GLuint Renderer::State::TextureFor(const std::shared_ptr<const Texture>& texture) {
  // Returning a white texel means the shader can sample without a special case, and white leaves
  // the colour it multiplies unchanged.
  if (!texture || texture->image.Empty()) return whiteTexture;
  GpuTexture& gpu = textures[texture.get()];
  // A match is by pointer alone, so pixels edited after the first upload do not reach the GPU; a
  // changed picture needs a new Texture.
  if (gpu.id && gpu.source.lock() == texture) return gpu.id;
  // When an address is reused the old texture name is kept and its contents are replaced below.
  if (!gpu.id) glGenTextures(1, &gpu.id);
  gpu.source = texture;
  const Image& image = texture->image;
  // Pictures are stored top row first; UV (0, 0) is the bottom-left corner.
  std::vector<std::uint8_t> flipped(image.pixels.size());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row,
                flipped.data() + static_cast<std::size_t>(y) * row);
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
  const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (texture->smooth) {
    // Mipmaps are built from the level just uploaded, so this must follow glTexImage2D. The other
    // branch needs its explicit minifying filter, because the OpenGL default expects mipmaps and
    // would leave the texture incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return gpu.id;
}

const gl::Program* Renderer::State::ProgramFor(const Material& material, bool meshHasColors) {
  const std::string& shader = material.Shader();
  gl::Surface surface = gl::Surface::Lit;
  if (shader == "unlit") {
    surface = gl::Surface::Unlit;
  } else if (shader == "transparent") {
    surface = gl::Surface::Transparent;
  } else if (shader == "scan") {
    surface = gl::Surface::Scan;
  } else if (shader == "silhouette") {
    surface = gl::Surface::Silhouette;
  } else if (shader != "lit") {
    WarnOnce("no shader is called \"" + shader + "\"; drawing it lit");
  }
  // The features select a variant of the shader. DrawBatches reads the same bits back from the
  // program to choose between the full and the welded vertices.
  unsigned features = 0;
  if (material.GetTexture()) features |= gl::kTexture;
  if (meshHasColors) features |= gl::kVertexColor;
  if (material.IsKeywordEnabled("_SMOOTH")) features |= gl::kSmooth;
  std::string error;
  const gl::Program* program = programs.Surface(surface, features, error);
  // A null program makes DrawCamera leave out that draw; the rest of the frame goes on.
  if (!program) WarnOnce(error);
  return program;
}

void Renderer::State::Collect(RenderStats& stats) {
  items.clear();
  light = nullptr;
  if (!Engine::Exists()) return;
  std::vector<const SkidMarks*> skidMarks;
  std::vector<const ParticleSystem*> systems;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    GameObject* o = slot.object.get();
    if (!o || !o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
    if (o->GetScene() && o->GetScene()->IsUnloading()) continue;
    // Layer 0 gives bit 1 and layer 5 gives 32, to be tested against a camera's cullingMask.
    const std::uint32_t layerBit = 1u << static_cast<unsigned>(o->Layer());
    for (const auto& component : o->Components()) {
      Component* c = component.get();
      if (!c->IsActiveAndEnabled()) continue;
      if (auto* renderer = dynamic_cast<MeshRenderer*>(c)) {
        const MeshFilter* filter = o->GetComponent<MeshFilter>();
        if (!filter) continue;
        const GpuMesh* gpu = MeshFor(filter->SharedMesh());
        if (!gpu) continue;
        RendererItem item;
        item.renderer = renderer;
        item.mesh = gpu;
        item.model = o->transform().LocalToWorldMatrix();
        // Normals need the inverse transpose: under a non-uniform scale the model matrix itself
        // would tilt them away from the surface.
        item.normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
        item.world = gpu->local.TransformedBy(item.model);
        item.layerBit = layerBit;
        item.scene = o->GetScene();
        // Scaling by (-1, 1, 1) gives a determinant of -1 and flips the winding, while two
        // negative axes cancel out and count as unmirrored.
        item.mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
        items.push_back(item);
      } else if (auto* skids = dynamic_cast<SkidMarks*>(c)) {
        skidMarks.push_back(skids);
      } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
        if (particles->ParticleCount() > 0) systems.push_back(particles);
      } else if (auto* sun = dynamic_cast<Light*>(c)) {
        // The first active light in object order lights the frame; later ones are ignored.
        if (!light) light = sun;
      }
    }
  }

  // Skid strips of every holder in one buffer, drawn with an identity model.
  Mesh strips;
  strips.subMeshes.assign(1, {});
  const float now = Time::GameTime();
  for (const SkidMarks* marks : skidMarks) {
    const Mesh m = marks->BuildMesh(now);
    // Taken before the positions are appended, so it is the number of vertices already there. If
    // the first holder added 40, index 0 of the second becomes 40.
    const auto base = static_cast<std::uint32_t>(strips.positions.size());
    strips.positions.insert(strips.positions.end(), m.positions.begin(), m.positions.end());
    strips.normals.insert(strips.normals.end(), m.normals.begin(), m.normals.end());
    strips.uvs.insert(strips.uvs.end(), m.uvs.begin(), m.uvs.end());
    strips.colors.insert(strips.colors.end(), m.colors.begin(), m.colors.end());
    for (std::uint32_t index : m.subMeshes[0]) strips.subMeshes[0].push_back(base + index);
  }
  skidIndexCount = static_cast<GLsizei>(strips.subMeshes[0].size());
  if (skidIndexCount > 0) {
    const std::vector<MeshVertex> vertices = Interleave(strips);
    // The element buffer binding belongs to the bound vertex array, so the strips' own array has
    // to be bound before the index buffer is filled.
    glBindVertexArray(skids.vao);
    skids.vbo.Fill(GL_ARRAY_BUFFER, vertices.data(), vertices.size() * sizeof(MeshVertex));
    skids.ibo.Fill(GL_ELEMENT_ARRAY_BUFFER, strips.subMeshes[0].data(),
                   strips.subMeshes[0].size() * sizeof(std::uint32_t));
    glBindVertexArray(0);
  }

  // Particles: four corners each, expanded toward the camera in the vertex shader.
  particleRanges.clear();
  std::vector<ParticleVertex> corners;
  std::vector<std::uint32_t> indices;
  static constexpr glm::vec2 kCorners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const ParticleSystem* system : systems) {
    ParticleRange range;
    range.system = system;
    range.firstIndex = static_cast<GLsizei>(indices.size());
    range.layerBit = 1u << static_cast<unsigned>(system->gameObject().Layer());
    range.scene = system->gameObject().GetScene();
    Bounds extent;
    for (const Particle& p : system->Particles()) {
      // Each particle adds four corners and six indices. The second particle starts at 4 and is
      // drawn as the triangles 4, 5, 6 and 4, 6, 7.
      const auto base = static_cast<std::uint32_t>(corners.size());
      const glm::vec4 color = system->ColorOf(p);
      const float size = system->SizeOf(p);
      for (const glm::vec2& corner : kCorners) corners.push_back({p.position, corner, size, color});
      indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      extent.Encapsulate(p.position);
    }
    // The range covers just this system's indices, which lets each camera sort the systems and
    // draw them with different blending from one shared buffer.
    range.indexCount = static_cast<GLsizei>(indices.size()) - range.firstIndex;
    range.center = extent.Center();
    stats.particles += static_cast<int>(system->ParticleCount());
    particleRanges.push_back(range);
  }
  if (!indices.empty()) {
    glBindVertexArray(particles.vao);
    particles.vbo.Fill(GL_ARRAY_BUFFER, corners.data(), corners.size() * sizeof(ParticleVertex));
    particles.ibo.Fill(GL_ELEMENT_ARRAY_BUFFER, indices.data(),
                       indices.size() * sizeof(std::uint32_t));
    glBindVertexArray(0);
  }

  std::vector<LineVertex> lineVertices;
  for (const DebugLine& line : DebugLines::Pending()) {
    lineVertices.push_back({line.from, line.color});
    lineVertices.push_back({line.to, line.color});
  }
  lineVertexCount = static_cast<GLsizei>(lineVertices.size());
  if (!lineVertices.empty()) {
    // No vertex array is needed here: the array buffer binding is not part of one, and the
    // pointers set in Create refer to the buffer's name, which stays the same when its storage is
    // replaced.
    lines.vbo.Fill(GL_ARRAY_BUFFER, lineVertices.data(), lineVertices.size() * sizeof(LineVertex));
  }
}

void Renderer::State::DrawShadows(const RenderQuality& quality, RenderStats& stats) {
  // Cleared before any early return, so DrawCamera tells the shaders to ignore whatever an earlier
  // frame left in the map.
  shadowsDrawn = false;
  if (!quality.shadows || !light || !light->shadows || light->shadowStrength <= 0.0f) return;
  const std::vector<Camera*> cameras = Camera::AllCameras();
  if (cameras.empty()) return;
  // One map serves all cameras and is fitted to the first one in the list.
  const Camera& camera = *cameras.front();

  // The shadow map covers the casters near what the camera looks at.
  Bounds casters;
  for (const RendererItem& item : items)
    if (item.renderer->castShadows) casters.Encapsulate(item.world);
  if (casters.empty) return;
  const glm::vec3 eye = camera.transform().Position();
  const glm::vec3 forward = camera.transform().Forward();
  // Projects the casters' middle onto the view axis. With the eye at the origin looking along +z
  // and a middle at (10, 0, 50), along is 50 and the focus is (0, 0, 50). The clamp to 0 keeps the
  // focus from falling behind the camera.
  const float along = std::max(glm::dot(casters.Center() - eye, forward), 0.0f);
  const glm::vec3 focus = eye + forward * along;
  const float reach = light->shadowDistance;
  Bounds region;
  // Cutting the casters' box to within shadowDistance of the focus keeps the map's texels on a
  // smaller area, which makes the shadows finer.
  region.min = glm::max(casters.min, focus - glm::vec3(reach));
  region.max = glm::min(casters.max, focus + glm::vec3(reach));
  region.empty = false;
  // Minimum above maximum on an axis means the two boxes do not overlap, so no caster is within
  // reach.
  if (glm::any(glm::greaterThan(region.min, region.max))) return;

  const glm::vec3 dir = light->Direction();
  // lookAt cannot build a basis when the view direction is parallel to up. Above 0.99 the light is
  // within about 8 degrees of vertical, so z takes over as up.
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::vec3 center = region.Center();
  // How far back the eye is placed does not matter for an orthographic view: the depth range is
  // fitted below and may start at a negative value.
  const glm::mat4 lightView = glm::lookAtLH(center - dir, center, up);
  const Bounds inLight = region.TransformedBy(lightView);
  // Depth reaches well beyond the casters on both sides: tall casters and the ground below.
  const float margin = 200.0f;
  // The NO variant maps depth to -1..1, the range that FrustumPlanes assumes.
  const glm::mat4 lightProj =
      glm::orthoLH_NO(inLight.min.x, inLight.max.x, inLight.min.y, inLight.max.y,
                      inLight.min.z - margin, inLight.max.z + margin);
  lightViewProj = lightProj * lightView;

  const int size = quality.shadowMapSize;
  // Create leaves a 1 × 1 texture with shadowSize 0, so the first real shadow pass replaces its
  // storage. After that only a change of shadowMapSize does.
  if (!shadowTexture || shadowSize != size) {
    if (!shadowTexture) glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, sampling returns how much of the texel passes the depth test rather than
    // the depth, and linear filtering can soften the edge between lit and shadowed texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // The framebuffer has depth only, so colour drawing and reading are switched off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize = size;
  }

  // Only the light's matrix is filled in for this pass. DrawCamera later overwrites the whole
  // block, so the other defaults do not reach the visible picture.
  FrameBlock frame;
  frame.lightViewProj = lightViewProj;
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof frame, &frame);

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, so that a lit surface does not shadow
  // itself through rounding.
  glPolygonOffset(1.5f, 3.0f);
  SetBlend(false);
  glUseProgram(programs.depth.id);
  const auto lightPlanes = FrustumPlanes(lightViewProj);
  std::vector<const RendererItem*> casting;
  for (const RendererItem& item : items) {
    // The light's frustum includes the depth margin, so a tall caster between the light and the
    // region is kept while those off to the side are dropped.
    if (!item.renderer->castShadows || !BoxInFrustum(lightPlanes, item.world)) continue;
    // Blended and special materials cast nothing; an opaque body casts with all its parts.
    bool casts = false;
    // One ordinary opaque material is enough, and then the whole index range is drawn, including
    // the sub-meshes that have other materials.
    for (const MaterialPtr& m : item.renderer->sharedMaterials())
      casts |= m && m->renderQueue == RenderQueue::Opaque && m->Shader() != "scan" &&
               m->Shader() != "silhouette";
    if (casts) casting.push_back(&item);
  }
  // Depth needs no material: every caster of one mesh goes in one draw.
  std::stable_sort(casting.begin(), casting.end(),
                   [](const RendererItem* a, const RendererItem* b) {
                     // Comparing addresses gives no meaningful order; it only brings equal meshes
                     // together. Mirrored ones are kept apart because they need the opposite
                     // winding.
                     return a->mesh != b->mesh ? a->mesh < b->mesh : a->mirrored < b->mirrored;
                   });
  instances.clear();
  // Poses are added in the order of casting, so entry i of one list belongs to entry i of the
  // other. The draw loop below depends on that.
  for (const RendererItem* item : casting) instances.push_back(InstanceOf(*item));
  const GLuint poses = UploadInstances(shadowInstances);
  for (std::size_t i = 0; i < casting.size();) {
    // j runs to the end of the group that starts at i. With meshes A, A, A, B the first call draws
    // three instances from pose 0 and the second one from pose 3.
    std::size_t j = i;
    while (j < casting.size() && casting[j]->mesh == casting[i]->mesh &&
           casting[j]->mirrored == casting[i]->mirrored)
      ++j;
    const GpuMesh& mesh = *casting[i]->mesh;
    glFrontFace(casting[i]->mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(mesh.welded.vao);
    PointInstances(poses, i);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(j - i));
    stats.drawCalls++;
    i = j;
  }
  // Clockwise is the resting state that Create sets up, so it is restored after a mirrored group.
  glFrontFace(GL_CW);
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowsDrawn = true;
}

void Renderer::State::ApplyMaterial(const gl::Program& program, const Material& material) {
  const float brightness = material.GetFloat("_Brightness", 1.0f);
  // Brightness leaves alpha alone: 2 turns (0.5, 0.4, 0.1, 0.8) into (1.0, 0.8, 0.2, 0.8). The
  // program must already be in use, since glUniform writes to the current one.
  const glm::vec4 color = material.Color() * glm::vec4(brightness, brightness, brightness, 1.0f);
  glUniform4fv(program.color, 1, glm::value_ptr(color));
  // A location below 0 means this program has no such uniform. Where it exists it is written even
  // when emission is off, because the value of the previous material would otherwise remain.
  if (program.emission >= 0) {
    const glm::vec3 emission =
        material.EmissionEnabled() ? glm::vec3(material.GetColor("_EmissionColor")) : glm::vec3(0);
    glUniform3fv(program.emission, 1, glm::value_ptr(emission));
  }
  if (program.texTransform >= 0) {
    const glm::vec2 scale = material.GetTextureScale(), offset = material.GetTextureOffset();
    glUniform4f(program.texTransform, scale.x, scale.y, offset.x, offset.y);
  }
  glActiveTexture(GL_TEXTURE0 + gl::kMainTexUnit);
  glBindTexture(GL_TEXTURE_2D, TextureFor(material.GetTexture()));
  // cutHeight stands for the whole group: a program that has it is also given the line width, grid
  // spacing and glow colour.
  if (program.cutHeight >= 0) {
    glUniform1f(program.cutHeight, material.GetFloat("_CutHeight"));
    glUniform1f(program.lineWidth, material.GetFloat("_LineWidth", 0.15f));
    glUniform1f(program.gridSpacing, material.GetFloat("_GridSpacing", 1.0f));
    const glm::vec3 glow = material.HasColor("_EmissionColor")
                               ? glm::vec3(material.GetColor("_EmissionColor"))
                               : glm::vec3(0.35f, 1.0f, 1.0f);
    glUniform3fv(program.glow, 1, glm::value_ptr(glow));
  }
}

GLuint Renderer::State::UploadInstances(StreamBuffer& buffer) {
  buffer.Fill(GL_ARRAY_BUFFER, instances.data(), instances.size() * sizeof(Instance));
  return buffer.id;
}

void Renderer::State::DrawBatches(const std::vector<Batch>& batches, Pass pass,
                                  RenderStats& stats) {
  // Batches arrive grouped, so remembering the last program and material avoids setting them again
  // for each draw.
  const gl::Program* boundProgram = nullptr;
  const Material* boundMaterial = nullptr;
  for (const Batch& b : batches) {
    if (b.pass != pass) continue;
    const auto [first, count] = b.mesh->subMeshes[static_cast<std::size_t>(b.subMesh)];
    if (count == 0) continue;
    if (b.program != boundProgram) {
      glUseProgram(b.program->id);
      boundProgram = b.program;
      // Uniform values belong to a program, so after a switch the material has to be applied again
      // even if it is the same one.
      boundMaterial = nullptr;
    }
    if (b.material != boundMaterial) {
      ApplyMaterial(*b.program, *b.material);
      boundMaterial = b.material;
    }
    // Set for each batch and not with the material, because two renderers can share a material and
    // differ in receiving shadows.
    if (b.program->receiveShadows >= 0)
      glUniform1f(b.program->receiveShadows, b.receiveShadows ? 1.0f : 0.0f);
    if (b.program->glowAlpha >= 0) glUniform1f(b.program->glowAlpha, pass == Pass::Opaque ? 1.0f : 0.0f);
    glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    // Textures and smooth shading need each corner's own UV or normal, which welding discards.
    const bool perCorner = (b.program->features & (gl::kTexture | gl::kSmooth)) != 0;
    glBindVertexArray(perCorner ? b.mesh->full.vao : b.mesh->welded.vao);
    // The vertex array is shared by the shadow pass and by other batches, so its instance pointers
    // have to be set again before each draw.
    PointInstances(cameraInstances.id, b.firstInstance);
    // The start is passed as a byte offset into the index buffer: a sub-mesh that begins at index
    // 36 starts at byte 144.
    glDrawElementsInstanced(
        GL_TRIANGLES, count, GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)),
        b.instances);
    stats.drawCalls++;
    stats.triangles += static_cast<std::size_t>(count / 3) * static_cast<std::size_t>(b.instances);
  }
  glFrontFace(GL_CW);
}

void Renderer::State::DrawCamera(const Camera& camera, const Target& target, RenderStats& stats) {
  stats.cameras++;
  const glm::mat4 view = camera.WorldToCameraMatrix();
  // The view is applied first and the projection second, so the product reads from right to left.
  const glm::mat4 viewProj = camera.ProjectionMatrix() * view;
  const glm::vec3 eye = camera.transform().Position();

  FrameBlock frame;
  frame.viewProj = viewProj;
  frame.view = view;
  frame.lightViewProj = lightViewProj;
  frame.cameraPos = glm::vec4(eye, 1.0f);
  if (light) {
    frame.lightDir = glm::vec4(light->Direction(), shadowsDrawn ? 1.0f : 0.0f);
    frame.lightColor = glm::vec4(glm::vec3(light->color) * light->intensity, 1.0f);
    frame.ambientSky = light->ambientSky;
    frame.ambientGround = light->ambientGround;
    frame.shadowParams = glm::vec4(light->shadowStrength, 0, 0, 0);
  } else {
    // No sun in the scene: a soft light from above keeps shapes readable.
    frame.lightDir = glm::vec4(glm::normalize(glm::vec3(0.3f, -1.0f, 0.5f)), 0.0f);
    frame.lightColor = glm::vec4(0.6f);
    frame.ambientSky = glm::vec4(0.55f);
    frame.ambientGround = glm::vec4(0.35f);
  }
  // Comes after the branch because assigning the whole vector there would set the time back to 0.
  frame.shadowParams.z = Time::GameTime();
  // Fog takes the clear colour, so distant surfaces fade into the background behind them.
  frame.fogColor = camera.clearColor;
  frame.fogParams = glm::vec4(camera.fogStart, camera.fogEnd, 0, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof frame, &frame);

  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  // glClear respects the depth mask, so writes must be on or the depth buffer would keep its old
  // contents.
  glDepthMask(GL_TRUE);
  if (camera.clearFlags == CameraClear::SolidColor) {
    const glm::vec4 c = camera.clearColor;
    // Alpha is cleared to 1 whatever the camera's colour says, which keeps captured pictures
    // opaque.
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clearFlags == CameraClear::DepthOnly) {
    // Keeps the colours of the cameras drawn before and lets this one draw over them, whatever
    // their depth was.
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glActiveTexture(GL_TEXTURE0 + gl::kShadowUnit);
  // Bound even when no shadows were drawn this frame, so the shader's shadow sampler has a
  // texture; lightDir.w tells whether to use it.
  glBindTexture(GL_TEXTURE_2D, shadowTexture);

  // What this camera sees, by pass.
  const auto planes = FrustumPlanes(viewProj);
  std::vector<DrawItem> draws;
  // Null means no restriction, and the camera sees the objects of every scene.
  const Scene* only = camera.onlyScene.Get();
  for (const RendererItem& item : items) {
    if (!(camera.cullingMask & item.layerBit)) continue;
    if (only && item.scene != only) continue;
    if (!BoxInFrustum(planes, item.world)) {
      stats.culled++;
      continue;
    }
    stats.renderers++;
    const auto& materials = item.renderer->sharedMaterials();
    const int subCount = static_cast<int>(item.mesh->subMeshes.size());
    // Measured to the middle of the world box, so all sub-meshes of one renderer share a distance,
    // and the stable sort keeps their material order when they are blended.
    const float distance = glm::length(item.world.Center() - eye);
    for (int i = 0; i < static_cast<int>(materials.size()); ++i) {
      if (!materials[static_cast<std::size_t>(i)]) continue;
      const Material& m = *materials[static_cast<std::size_t>(i)];
      DrawItem d;
      d.material = &m;
      d.program = ProgramFor(m, item.mesh->hasColors);
      if (!d.program) continue;
      d.item = &item;
      // Materials beyond the last sub-mesh draw that one again: two sub-meshes with three
      // materials give 0, 1, 1.
      d.subMesh = std::min(i, subCount - 1);
      d.distance = distance;
      // The silhouette test comes first because SetShader also puts that shader in the transparent
      // queue.
      d.pass = m.Shader() == "silhouette"                  ? Pass::Silhouette
               : m.renderQueue == RenderQueue::Transparent ? Pass::Transparent
                                                           : Pass::Opaque;
      draws.push_back(d);
    }
  }
  // Opaque and silhouette draws that differ only in pose share a batch; blended draws stay
  // single, since they must go far to near one by one.
  auto sameBatch = [](const DrawItem& a, const DrawItem& b) {
    // Must cover the same properties as the sort below. One that is compared here but not sorted
    // on would split groups, and one left out would draw members with the wrong state.
    return a.pass == b.pass && a.pass != Pass::Transparent && a.program == b.program &&
           a.material == b.material && a.item->mesh == b.item->mesh && a.subMesh == b.subMesh &&
           a.item->renderer->receiveShadows == b.item->renderer->receiveShadows &&
           a.item->mirrored == b.item->mirrored;
  };
  // Opaque and silhouette draws are ordered only so that equal ones become neighbours; for blended
  // draws the distance is the order itself.
  std::stable_sort(draws.begin(), draws.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.pass != b.pass) return a.pass < b.pass;
    if (a.pass == Pass::Transparent) return a.distance > b.distance;
    if (a.program != b.program) return a.program->id < b.program->id;
    if (a.material != b.material) return a.material < b.material;
    if (a.item->mesh != b.item->mesh) return a.item->mesh < b.item->mesh;
    if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
    if (a.item->renderer->receiveShadows != b.item->renderer->receiveShadows)
      return a.item->renderer->receiveShadows < b.item->renderer->receiveShadows;
    return a.item->mirrored < b.item->mirrored;
  });
  std::vector<Batch> batches;
  instances.clear();
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const DrawItem& d = draws[i];
    // draws[i - 1] exists whenever it is read, since a non-empty batch list means an earlier draw
    // was handled.
    if (batches.empty() || !sameBatch(draws[i - 1], d)) {
      Batch b;
      b.pass = d.pass;
      b.program = d.program;
      b.material = d.material;
      b.mesh = d.item->mesh;
      b.subMesh = d.subMesh;
      b.receiveShadows = d.item->renderer->receiveShadows;
      b.mirrored = d.item->mirrored;
      b.distance = d.distance;
      b.firstInstance = instances.size();
      batches.push_back(b);
    }
    Batch& b = batches.back();
    b.distance = std::min(b.distance, d.distance);
    // Forty wheels with one mesh and one material become one batch with 40 instances, whose poses
    // lie side by side from firstInstance on.
    b.instances++;
    instances.push_back(InstanceOf(*d.item));
  }
  // Opaque batches near to far, so hidden pixels fail the depth test before they are shaded
  // (software rasterisers spend most of a frame shading); blended ones stay far to near.
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    if (a.pass != b.pass) return a.pass < b.pass;
    // Returning false treats blended batches as equal, and the stable sort then keeps the far to
    // near order from before.
    return a.pass == Pass::Transparent ? false : a.distance < b.distance;
  });
  // Has to happen before the first DrawBatches call, which reads the poses from this buffer. Each
  // camera fills it anew.
  UploadInstances(cameraInstances);

  glEnable(GL_DEPTH_TEST);
  // Equal depth passes, so an extra material that draws the last sub-mesh again shows on top of
  // the first one.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  SetBlend(false);
  DrawBatches(batches, Pass::Opaque, stats);

  // Only where something nearer already covers the object; pulled slightly toward the camera
  // so the object's own visible surface never passes.
  glDepthFunc(GL_GREATER);
  // Stays off until the end of the blended passes, so the silhouettes, skid strips and transparent
  // surfaces leave the depth of the opaque scene as it is.
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  SetBlend(true);
  DrawBatches(batches, Pass::Silhouette, stats);
  glDepthFunc(GL_LEQUAL);

  if (skidIndexCount > 0) {
    // The strips lie on the ground, and the negative offset pulls them toward the camera so they
    // do not flicker against it.
    glPolygonOffset(-1.0f, -2.0f);
    glDisable(GL_CULL_FACE);
    // Lit like the ground they lie on; their vertex colours carry the fading opacity.
    const Material plain("transparent");
    const gl::Program* skidProgram = ProgramFor(plain, true);
    glUseProgram(skidProgram->id);
    ApplyMaterial(*skidProgram, plain);
    glUniform1f(skidProgram->receiveShadows, 1.0f);
    glBindVertexArray(skids.vao);
    // The strips' positions are already in world space, so the single instance used here is the
    // identity.
    PointInstances(identityVbo, 0);
    glDrawElementsInstanced(GL_TRIANGLES, skidIndexCount, GL_UNSIGNED_INT, nullptr, 1);
    stats.drawCalls++;
    stats.triangles += static_cast<std::size_t>(skidIndexCount / 3);
    glEnable(GL_CULL_FACE);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Depth is tested but not written, so opaque things hide blended surfaces while blended surfaces
  // do not cut each other off.
  DrawBatches(batches, Pass::Transparent, stats);

  // Particles, far systems first, each with its own blending.
  if (!particleRanges.empty()) {
    std::vector<const ParticleRange*> order;
    for (const ParticleRange& r : particleRanges)
      if ((camera.cullingMask & r.layerBit) && (!only || r.scene == only)) order.push_back(&r);
    // Systems are sorted as a whole by their centres; the particles inside one are drawn in the
    // order they are stored.
    std::stable_sort(order.begin(), order.end(),
                     [&](const ParticleRange* a, const ParticleRange* b) {
                       return glm::length(a->center - eye) > glm::length(b->center - eye);
                     });
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(programs.particles.id);
    glBindVertexArray(particles.vao);
    for (const ParticleRange* r : order) {
      const bool additive = r->system->blend == ParticleBlend::Additive;
      // Set for each system, because the far to near order can mix additive and alpha-blended
      // ones.
      SetBlend(true, additive);
      glUniform1f(programs.particles.additive, additive ? 1.0f : 0.0f);
      glDrawElements(GL_TRIANGLES, r->indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(r->firstIndex) *
                                             sizeof(std::uint32_t)));
      stats.drawCalls++;
      stats.triangles += static_cast<std::size_t>(r->indexCount / 3);
    }
  }

  if (lineVertexCount > 0) {
    SetBlend(true);
    glDepthMask(GL_FALSE);
    glUseProgram(programs.lines.id);
    glBindVertexArray(lines.vao);
    // The depth test is still on, so opaque surfaces in front hide the lines.
    glDrawArrays(GL_LINES, 0, lineVertexCount);
    stats.drawCalls++;
  }
  // Restores the common state: depth writes and culling on, blending off, and no vertex array
  // bound.
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  SetBlend(false);
  glBindVertexArray(0);
}

void Renderer::State::DrawScene(const Target& target, RenderStats& stats) {
  const RenderQuality& quality = QualitySettings::Current();
  // Must come first: it rebuilds the items and picks the light that DrawShadows and DrawCamera
  // read.
  Collect(stats);
  DrawShadows(quality, stats);
  stats.shadows = shadowsDrawn;
  const std::vector<Camera*> cameras =
      Engine::Exists() ? Camera::AllCameras() : std::vector<Camera*>{};
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  // Without a camera nothing else would clear the target, since clearing is part of DrawCamera.
  if (cameras.empty()) {
    // Nothing looks at the scene: show black rather than last frame's leftovers.
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Cameras draw into the same target in list order, so a later one lies over the earlier ones.
  for (const Camera* camera : cameras) DrawCamera(*camera, target, stats);
  // Reads one pending error after the whole scene, so it tells that something failed but not which
  // call. The code is part of the text, so each code is reported once.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    char text[64];
    std::snprintf(text, sizeof text, "OpenGL reported error 0x%04x while drawing", error);
    WarnOnce(text);
  }
}

const Target& Renderer::State::PostProcess(const Target& picture, const PostProcessProfile& profile,
                                           RenderStats& stats) {
  const int w = picture.width, h = picture.height;
  // The drawn picture, resolved (when multisampled) into one the passes can sample.
  EnsureTextureTarget(hdr, w, h, GL_RGBA16F);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hdr.fbo);
  // Equal sizes and nearest filtering are what OpenGL demands for resolving a multisampled colour
  // buffer. If the picture has one sample this is a plain copy.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  SetBlend(false);
  // The passes read no vertex attributes, but the core profile still requires a bound vertex
  // array.
  if (!emptyVao) glGenVertexArrays(1, &emptyVao);
  glBindVertexArray(emptyVao);
  // Draws three vertices without attributes, so the program's vertex shader has to place them by
  // their number. Other uniforms must be set before the call. The source must not be the texture
  // of the target, since reading and writing one texture at once is undefined.
  auto pass = [&](const gl::Program& program, const Target& into, GLuint source) {
    glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
    glViewport(0, 0, into.width, into.height);
    glUseProgram(program.id);
    glActiveTexture(GL_TEXTURE0 + gl::kMainTexUnit);
    glBindTexture(GL_TEXTURE_2D, source);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
  };

  const bool glow = profile.bloomIntensity > 0.0f;
  if (glow) {
    // The glow is found and blurred at a quarter of the size: a soft light needs no detail, and
    // a software rasteriser pays for every pixel.
    const int gw = std::max(1, w / 4), gh = std::max(1, h / 4);
    EnsureTextureTarget(glowA, gw, gh, GL_RGBA16F);
    EnsureTextureTarget(glowB, gw, gh, GL_RGBA16F);
    // The program is made current here, ahead of pass(), because glUniform acts on the current
    // program.
    glUseProgram(programs.brightPass.id);
    glUniform2f(programs.brightPass.texel, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    pass(programs.brightPass, glowA, hdr.texture);
    // The reach, in glow texels, spread over the blur's taps (its farthest lies 3.2 steps out).
    const float reach = std::max(profile.bloomRadius, 0.0f) * static_cast<float>(gh);
    // For a picture 1080 high, gh is 270; a radius of 0.03 reaches 8.1 texels, so the taps lie
    // about 2.5 texels apart. The floor of 1 stops them from crowding inside one texel.
    const float spacing = std::max(reach / 3.23f, 1.0f);
    glUseProgram(programs.blur.id);
    glUniform2f(programs.blur.step, spacing / static_cast<float>(gw), 0.0f);
    pass(programs.blur, glowB, glowA.texture);
    // The second blur reads glowB and writes back to glowA, so the finished glow ends up in glowA,
    // where the composite expects it.
    glUniform2f(programs.blur.step, 0.0f, spacing / static_cast<float>(gh));
    pass(programs.blur, glowA, glowB.texture);
  }

  // Eight bits per channel are enough from here on, and this is the format that ReadBack and the
  // window copy take.
  EnsureTextureTarget(finished, w, h, GL_RGBA8);
  glUseProgram(programs.composite.id);
  // The four values are exposure, glow strength, vignette and a switch for tone mapping.
  glUniform4f(programs.composite.post, profile.exposure, glow ? profile.bloomIntensity : 0.0f,
              std::clamp(profile.vignette, 0.0f, 1.0f), profile.toneMapping ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0 + gl::kBloomUnit);
  // Without glow the picture itself fills this unit, so a complete texture is bound; its strength
  // of 0 keeps it out of the result.
  glBindTexture(GL_TEXTURE_2D, glow ? glowA.texture : hdr.texture);
  pass(programs.composite, finished, hdr.texture);
  glActiveTexture(GL_TEXTURE0 + gl::kMainTexUnit);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  stats.postProcessed = true;
  // The reference is to a shared target that the next call may overwrite or rebuild, so callers
  // copy from it straight away.
  return finished;
}

void Renderer::State::ForgetUnused() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    // A live source keeps its entry even if it was not drawn lately; only meshes and textures that
    // no longer exist are dropped.
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    it->second.full.Delete();
    it->second.welded.Delete();
    // erase returns the next entry, so the iterator is not advanced a second time. The GPU objects
    // are deleted first because the cache entry does not do it by itself.
    it = meshes.erase(it);
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = textures.erase(it);
  }
}

RendererResult Renderer::Create(Window& window) {
  window.MakeCurrent();
  std::unique_ptr<Renderer> renderer(new Renderer());
  // Kept as a plain pointer, and the destructor uses it, so the window has to outlive the
  // renderer.
  renderer->window = &window;
  renderer->state = std::make_unique<State>();
  State& s = *renderer->state;
  std::string error;
  if (!s.programs.Build(error)) return {nullptr, error};

  glGenBuffers(1, &s.frameUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, s.frameUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  // The block stays attached to this binding point, so drawing only has to rewrite the buffer's
  // contents.
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kFrameBlock, s.frameUbo);

  glGenBuffers(1, &s.identityVbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.identityVbo);
  const Instance identity;
  glBufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STATIC_DRAW);

  glGenTextures(1, &s.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // A 1 × 1 shadow map that always reads lit, bound until a real one is drawn.
  glGenTextures(1, &s.shadowTexture);
  glBindTexture(GL_TEXTURE_2D, s.shadowTexture);
  const std::uint32_t farthest = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               &farthest);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

  for (Stream* stream : {&s.skids, &s.particles, &s.lines}) {
    glGenVertexArrays(1, &stream->vao);
    glGenBuffers(1, &stream->vbo.id);
    glGenBuffers(1, &stream->ibo.id);
  }
  glGenBuffers(1, &s.shadowInstances.id);
  glGenBuffers(1, &s.cameraInstances.id);
  glBindVertexArray(s.skids.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.skids.vbo.id);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.skids.ibo.id);
  // Skid strips use the mesh layout, so the ordinary mesh programs can draw them.
  SetupMeshAttributes();
  glBindVertexArray(s.particles.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.particles.vbo.id);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.particles.ibo.id);
  {
    const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleVertex, center)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleVertex, size)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
  }
  glBindVertexArray(s.lines.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.lines.vbo.id);
  {
    const auto stride = static_cast<GLsizei>(sizeof(LineVertex));
    glEnableVertexAttribArray(gl::kPosition);
    glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(gl::kColor);
    glVertexAttribPointer(gl::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(LineVertex, color)));
  }
  glBindVertexArray(0);

  // Our meshes are wound clockwise seen from the front (see mesh.h).
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
  DebugLines::Clear();
  // Catches an error from any of the setup calls above. The unique pointer then destroys the
  // half-built renderer, which works because deleting OpenGL name 0 does nothing.
  if (const GLenum e = glGetError(); e != GL_NO_ERROR)
    return {nullptr, "the OpenGL driver failed while the renderer was set up (error " +
                         std::to_string(e) + ")"};
  return {std::move(renderer), {}};
}

Renderer::~Renderer() {
  // The address is compared with the running engine before it is used, so an engine that is
  // already gone is not touched. The hook captures this renderer and has to be removed before it
  // dies.
  if (attached && Engine::Exists() && &Engine::Get() == attached) attached->SetDrawHook(nullptr);
  if (!state) return;
  // Deletes act on the current context, so the window's own must be active first.
  window->MakeCurrent();
  State& s = *state;
  for (auto& [mesh, gpu] : s.meshes) {
    gpu.full.Delete();
    gpu.welded.Delete();
  }
  for (auto& [texture, gpu] : s.textures) glDeleteTextures(1, &gpu.id);
  for (Stream* stream : {&s.skids, &s.particles, &s.lines}) {
    if (stream->vao) glDeleteVertexArrays(1, &stream->vao);
    if (stream->vbo.id) glDeleteBuffers(1, &stream->vbo.id);
    if (stream->ibo.id) glDeleteBuffers(1, &stream->ibo.id);
  }
  DeleteTarget(s.scene);
  DeleteTarget(s.resolve);
  for (Target* t : {&s.hdr, &s.glowA, &s.glowB, &s.finished}) DeleteTarget(*t);
  if (s.emptyVao) glDeleteVertexArrays(1, &s.emptyVao);
  if (s.shadowFbo) glDeleteFramebuffers(1, &s.shadowFbo);
  if (s.shadowTexture) glDeleteTextures(1, &s.shadowTexture);
  glDeleteTextures(1, &s.whiteTexture);
  glDeleteBuffers(1, &s.frameUbo);
  glDeleteBuffers(1, &s.shadowInstances.id);
  glDeleteBuffers(1, &s.cameraInstances.id);
  glDeleteBuffers(1, &s.identityVbo);
}

namespace {

// Reads the target's colour as a top-row-first picture.
Image ReadBack(const Target& target) {
  Image image(target.width, target.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> rows(image.pixels.size());
  // Multisampled framebuffers cannot be read this way, so the target must have a single sample.
  // OpenGL delivers the bottom row first.
  glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const std::size_t row = static_cast<std::size_t>(target.width) * 4;
  // Row 0 of the picture comes from row height - 1 of the data, the same flip that TextureFor does
  // on upload.
  for (int y = 0; y < target.height; ++y)
    std::copy_n(rows.data() + static_cast<std::size_t>(target.height - 1 - y) * row, row,
                image.pixels.data() + static_cast<std::size_t>(y) * row);
  return image;
}

// When the source is multisampled, both targets must have the same size; OpenGL does not scale
// while resolving.
void Resolve(const Target& from, const Target& to) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
}

int Samples(const RenderQuality& quality, int maxSamples) {
  // A setting of 1 means no anti-aliasing and becomes 0, so callers can test for samples > 0.
  const int wanted = quality.msaaSamples > 1 ? quality.msaaSamples : 0;
  if (wanted > maxSamples) {
    static bool warned = false;
    if (!warned)
      Warn("the driver offers at most " + std::to_string(maxSamples) +
           " samples per pixel; anti-aliasing uses that many");
    warned = true;
  }
  // With 8 wanted and a limit of 4 the result is 4. The warning above is printed once per run, not
  // per renderer.
  return std::min(wanted, maxSamples);
}

}  // namespace

void Renderer::DrawFrame() {
  window->MakeCurrent();
  State& s = *state;
  stats = RenderStats{};
  const glm::ivec2 size = window->DrawableSize();
  // Returns before any target is made with a zero size. The stats stay at zero, and the debug
  // lines and caches are left for the next drawn frame.
  if (size.x <= 0 || size.y <= 0) return;  // minimised
  Screen::SetSize(size.x, size.y);
  const RenderQuality& quality = QualitySettings::Current();
  // A window of 1280 × 720 at scale 0.75 is drawn at 960 × 540. Fractions are cut off, and the
  // floor of 1 keeps a tiny window valid.
  const int w = std::max(1, static_cast<int>(static_cast<float>(size.x) * quality.resolutionScale));
  const int h = std::max(1, static_cast<int>(static_cast<float>(size.y) * quality.resolutionScale));
  const int samples = Samples(quality, s.maxSamples);
  const PostProcessVolume* volume = PostProcessVolume::Active();
  // With post-processing the scene keeps headroom above white for the glow and the tone curve.
  EnsureTarget(s.scene, w, h, samples, true, volume ? GL_RGBA16F : GL_RGBA8);
  s.DrawScene(s.scene, stats);
  const Target* picture = &s.scene;
  // A multisampled picture is resolved on its way into the window when the sizes match;
  // scaling needs a resolved copy first.
  if (volume) {
    // PostProcess resolves the picture itself, so its result can be scaled into the window
    // directly.
    picture = &s.PostProcess(s.scene, volume->profile, stats);
  } else if (samples > 0 && (w != size.x || h != size.y)) {
    EnsureTarget(s.resolve, w, h, 0, false);
    Resolve(s.scene, s.resolve);
    picture = &s.resolve;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, picture->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Nearest filtering copies pixel for pixel when the sizes match; linear smooths the picture when
  // it has to be stretched.
  glBlitFramebuffer(0, 0, w, h, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                    w == size.x && h == size.y ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Comes after all cameras have drawn, so each of them sees the same pending lines.
  if (Engine::Exists()) DebugLines::EndFrame(Time::GameTime());
  // Runs last because the items and batches of this frame point into the caches.
  s.ForgetUnused();
}

Image Renderer::RenderImage(int width, int height) {
  window->MakeCurrent();
  State& s = *state;
  stats = RenderStats{};
  // Set before drawing, so code that asks Screen for the size gets that of the picture and not
  // that of the window.
  Screen::SetSize(width, height);
  // Local targets keep the window's scene target at its own size. They have no destructor, which
  // is why both are deleted below.
  Target scene, resolve;
  const int samples = Samples(QualitySettings::Current(), s.maxSamples);
  const PostProcessVolume* volume = PostProcessVolume::Active();
  EnsureTarget(scene, width, height, samples, true, volume ? GL_RGBA16F : GL_RGBA8);
  s.DrawScene(scene, stats);
  Image image;
  if (volume) {
    // ReadBack copies the pixels at once, before another PostProcess call can reuse the shared
    // target.
    image = ReadBack(s.PostProcess(scene, volume->profile, stats));
  } else if (samples > 0) {
    EnsureTarget(resolve, width, height, 0, false);
    Resolve(scene, resolve);
    image = ReadBack(resolve);
  } else {
    image = ReadBack(scene);
  }
  DeleteTarget(scene);
  // resolve may not have been built; its names are then 0 and nothing is deleted.
  DeleteTarget(resolve);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (Engine::Exists()) DebugLines::EndFrame(Time::GameTime());
  s.ForgetUnused();
  return image;
}

Image Renderer::CaptureScreen(int multiplier) {
  window->MakeCurrent();
  State& s = *state;
  // Zero and negative multipliers count as 1. With 2, a window of 1280 × 720 gives a picture of
  // 2560 × 1440, while Screen keeps the window's size.
  const int m = std::max(1, multiplier);
  const glm::ivec2 size = window->DrawableSize();
  Screen::SetSize(size.x, size.y);
  Target scene, resolve;
  const int samples = Samples(QualitySettings::Current(), s.maxSamples);
  const PostProcessVolume* volume = PostProcessVolume::Active();
  EnsureTarget(scene, size.x * m, size.y * m, samples, true, volume ? GL_RGBA16F : GL_RGBA8);
  // Counted separately, so the numbers of the last drawn frame stay as they were.
  RenderStats captureStats;
  s.DrawScene(scene, captureStats);
  Image image;
  if (volume) {
    image = ReadBack(s.PostProcess(scene, volume->profile, captureStats));
  } else if (samples > 0) {
    EnsureTarget(resolve, scene.width, scene.height, 0, false);
    Resolve(scene, resolve);
    image = ReadBack(resolve);
  } else {
    image = ReadBack(scene);
  }
  DeleteTarget(scene);
  DeleteTarget(resolve);
  // DebugLines::EndFrame is not called here, so a capture does not end the frame for the pending
  // lines.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return image;
}

void Renderer::Attach(Engine& engine) {
  attached = &engine;
  // The hook holds a bare pointer to this renderer. The address saved above lets the destructor
  // recognise the engine and clear the hook.
  engine.SetDrawHook([this] { DrawFrame(); });
}

}  // namespace voltrix
