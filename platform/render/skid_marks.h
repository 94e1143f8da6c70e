#pragma once
// Skid marks: dark strips that wheels lay on the ground, kept in a ring of sections and faded
// out over time. Sections are in world space wherever the holder object is.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/mesh/mesh.h"

namespace voltrix {

/// One cross-section of a skid strip.
struct SkidSection {
  glm::vec3 position{0.0f};  ///< where the wheel touched, world space
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec3 left{0.0f};      ///< the strip's left edge here (lifted off the ground)
  glm::vec3 right{0.0f};     ///< and its right edge
  float opacity = 0.0f;      ///< 0..1 as laid
  float time = 0.0f;         ///< seconds of game time when it was laid
  int lastIndex = -1;        ///< the previous section of its strip, or -1 at a strip's start
  std::uint64_t serial = 0;  ///< order of laying (0: never laid)
  std::uint64_t lastSerial = 0;
};

/// Lays and fades skid strips. At most `maxSections` live at once; the oldest is overwritten.
class SkidMarks final : public Component {
 public:
  VOLTRIX_COMPONENT(SkidMarks)
  SkidMarks() = default;
  /// Copies take the settings, not the laid marks.
  SkidMarks(const SkidMarks& other);

  /// Sections kept at once (at least 2).
  int maxSections = 2048;
  /// Strip width, world units.
  float markWidth = 0.3f;
  /// Lift above the ground along its normal, world units (keeps the strip off the surface).
  float groundOffset = 0.02f;
  /// A section closer than this to the one it continues is not laid, world units.
  float minDistance = 0.1f;
  /// Seconds of game time a mark stays at full strength, then the seconds it takes to vanish.
  float fadeDelay = 20.0f;
  float fadeDuration = 10.0f;
  /// Colour of the marks; their alpha is the laid opacity times the fade.
  glm::vec4 color{0.06f, 0.06f, 0.06f, 0.85f};

  /// Lays a section at a world point on a surface with `normal` and an opacity 0..1, continuing
  /// the strip whose last section is `lastIndex` (-1 starts a new strip). Returns the index to
  /// continue from next time: the new section's, or `lastIndex` itself when the point is
  /// closer than `minDistance` to it.
  int AddSkidMark(const glm::vec3& point, const glm::vec3& normal, float opacity, int lastIndex);

  /// Sections laid and not yet overwritten.
  int SectionCount() const { return static_cast<int>(sections.size()); }
  const SkidSection& Section(int index) const {
    return sections.at(static_cast<std::size_t>(index));
  }
  /// True when the section joins a predecessor that has not been overwritten since.
  bool IsLinked(int index) const;
  /// The section's opacity after fading, at `time` seconds of game time.
  float OpacityAt(int index, float time) const;
  /// The strips as triangles in world space: a quad between each linked pair, with vertex
  /// colours carrying the faded opacity; fully faded quads are left out.
  Mesh BuildMesh(float time) const;
  /// Removes every mark.
  void Clear();
  /// Grows with every section laid or cleared.
  std::uint64_t Version() const { return serialCounter + clears; }

  void VisitFields(FieldVisitor& v) override;

 private:
  bool Live(int index) const;

  std::vector<SkidSection> sections;
  int nextSlot = 0;
  std::uint64_t serialCounter = 0;
  std::uint64_t clears = 0;
};

}  // namespace voltrix
