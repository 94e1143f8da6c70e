/*
 * Stores skid sections in a ring and turns them into a mesh on request. A caller passes the index
 * returned by one AddSkidMark into the next, which chains sections into a strip. Since slots are
 * reused, each link keeps both the slot and the serial of its predecessor, and BuildMesh draws a
 * quad only where IsLinked finds that the two still agree. Fading changes nothing stored:
 * OpacityAt works it out from the time passed in.
 */
#include "platform/render/skid_marks.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace voltrix {

SkidMarks::SkidMarks(const SkidMarks& other)
    : Component(other),
      maxSections(other.maxSections),
      markWidth(other.markWidth),
      groundOffset(other.groundOffset),
      minDistance(other.minDistance),
      fadeDelay(other.fadeDelay),
      fadeDuration(other.fadeDuration),
      color(other.color) {}

bool SkidMarks::Live(int index) const {
  return index >= 0 && index < SectionCount() &&
         sections[static_cast<std::size_t>(index)].serial != 0;
}

// With maxSections 4, serial 5 overwrites slot 0, which held serial 1. The section with serial 2
// still points to slot 0 but remembers serial 1, so its link counts as broken instead of
// stretching to an unrelated mark.
bool SkidMarks::IsLinked(int index) const {
  if (!Live(index)) return false;
  const SkidSection& s = sections[static_cast<std::size_t>(index)];
  return Live(s.lastIndex) &&
         sections[static_cast<std::size_t>(s.lastIndex)].serial == s.lastSerial;
}

int SkidMarks::AddSkidMark(const glm::vec3& point, const glm::vec3& normal, float opacity,
                           int lastIndex) {
  assert(maxSections >= 2 && "a skid ring needs room for at least two sections");
  const bool continues = Live(lastIndex);
  SkidSection previous;
  if (continues) {
    previous = sections[static_cast<std::size_t>(lastIndex)];
    // A wheel that barely moved would make a degenerate, flickering quad.
    if (glm::length(point - previous.position) < minDistance) return lastIndex;
  }

  SkidSection s;
  s.position = point;
  const float normalLength = glm::length(normal);
  // A zero normal falls back to straight up, as it cannot be normalised.
  s.normal = normalLength > 0.0f ? normal / normalLength : glm::vec3(0, 1, 0);
  s.opacity = std::clamp(opacity, 0.0f, 1.0f);
  s.time = Engine::Exists() ? Time::GameTime() : 0.0f;
  s.serial = ++serialCounter;
  const glm::vec3 lifted = point + s.normal * groundOffset;
  s.left = s.right = lifted;

  if (continues) {
    s.lastIndex = lastIndex;
    s.lastSerial = previous.serial;
    // Right of travel on the surface: cross(up, forward) in our left-handed frame.
    glm::vec3 side = glm::cross(s.normal, point - previous.position);
    const float sideLength = glm::length(side);
    // Travel straight along the normal has no sideways direction, so the width collapses to zero.
    side = sideLength > 0.0f ? side / sideLength * (markWidth * 0.5f) : glm::vec3(0.0f);
    s.left = lifted - side;
    s.right = lifted + side;
    // A strip's first section learns its direction only now, from the second.
    if (previous.lastIndex == -1) {
      SkidSection& first = sections[static_cast<std::size_t>(lastIndex)];
      const glm::vec3 firstLifted = first.position + first.normal * groundOffset;
      first.left = firstLifted - side;
      first.right = firstLifted + side;
    }
  }

  // While the ring fills, nextSlot equals sections.size(), so an appended section lands at the
  // returned slot. Once full, it points at the oldest: with maxSections 4 the slots run 0, 1, 2,
  // 3, 0.
  const int slot = nextSlot;
  if (static_cast<int>(sections.size()) < maxSections) {
    sections.push_back(s);
  } else {
    sections[static_cast<std::size_t>(slot)] = s;
  }
  nextSlot = (slot + 1) % maxSections;
  return slot;
}

// Opacity 0.8 laid at 0 s with the default delay of 20 s and fade of 10 s gives 0.8 * (1 - 5 / 10)
// = 0.4 at 25 s.
float SkidMarks::OpacityAt(int index, float time) const {
  if (!Live(index)) return 0.0f;
  const SkidSection& s = sections[static_cast<std::size_t>(index)];
  const float age = time - s.time;
  if (age <= fadeDelay) return s.opacity;
  if (fadeDuration <= 0.0f) return 0.0f;
  return s.opacity * std::clamp(1.0f - (age - fadeDelay) / fadeDuration, 0.0f, 1.0f);
}

Mesh SkidMarks::BuildMesh(float time) const {
  Mesh mesh;
  auto& indices = mesh.subMeshes[0];
  for (int i = 0; i < SectionCount(); ++i) {
    if (!IsLinked(i)) continue;
    const SkidSection& s = sections[static_cast<std::size_t>(i)];
    const SkidSection& last = sections[static_cast<std::size_t>(s.lastIndex)];
    const float aLast = OpacityAt(s.lastIndex, time), aThis = OpacityAt(i, time);
    // One visible end keeps the quad, which then fades along its length.
    if (aLast <= 0.0f && aThis <= 0.0f) continue;
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {last.left, last.right, s.right, s.left});
    mesh.normals.insert(mesh.normals.end(), {last.normal, last.normal, s.normal, s.normal});
    // Consecutive serials alternate v, so neighbouring quads agree at their shared section:
    // serials 4, 5, 6 get v 0, 1, 0.
    const float v0 = static_cast<float>(last.serial % 2), v1 = 1.0f - v0;
    mesh.uvs.insert(mesh.uvs.end(), {{0, v0}, {1, v0}, {1, v1}, {0, v1}});
    const glm::vec4 cLast(glm::vec3(color), color.a * aLast),
        cThis(glm::vec3(color), color.a * aThis);
    mesh.colors.insert(mesh.colors.end(), {cLast, cLast, cThis, cThis});
    // Wound to face along the surface normal (clockwise seen from above).
    const glm::vec3 winding = glm::cross(last.right - last.left, s.right - last.left);
    const bool flip = glm::dot(winding, s.normal) < 0.0f;
    const std::uint32_t b = base + 1, c = base + 2, d = base + 3;
    indices.insert(indices.end(), {base, flip ? c : b, flip ? b : c});
    indices.insert(indices.end(), {base, flip ? d : c, flip ? c : d});
  }
  return mesh;
}

void SkidMarks::Clear() {
  sections.clear();
  // Must restart with the emptied vector, or returned slots would not match appended sections.
  // serialCounter runs on, so serials stay unique across clears.
  nextSlot = 0;
  ++clears;
}

void SkidMarks::VisitFields(FieldVisitor& v) {
  Field(v, "maxSections", maxSections);
  Field(v, "markWidth", markWidth);
  Field(v, "groundOffset", groundOffset);
  Field(v, "minDistance", minDistance);
  Field(v, "fadeDelay", fadeDelay);
  Field(v, "fadeDuration", fadeDuration);
  Field(v, "color", color);
}

}  // namespace voltrix
