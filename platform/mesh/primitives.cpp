/*
 * Builds triangle meshes for simple solids, a grid plane and a profile swept along a path. All
 * builders but the plane pass corners, UVs and a rough outward direction to FaceBuilder, which
 * works out the normal and winding and gives each face its own vertices, so edges look hard. The
 * plane shares its grid vertices and writes its own winding. The end caps of a sweep go through
 * Triangulate first, because a profile may be concave and Polygon's fan suits convex faces.
 */
#include "platform/mesh/primitives.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace voltrix {

namespace {

// Appends flat faces to one sub-mesh. Corners come in order around the face; the winding is
// chosen here from the side the face should look to, so no builder has to get it right by hand.
class FaceBuilder {
 public:
  Mesh mesh;

  // Polygon writes straight into sub-mesh 0, so it has to exist.
  FaceBuilder() { mesh.subMeshes.assign(1, {}); }

  void Triangle(const glm::vec3 (&p)[3], const glm::vec2 (&uv)[3], const glm::vec3& facing) {
    Polygon(p, uv, 3, facing);
  }
  void Quad(const glm::vec3 (&p)[4], const glm::vec2 (&uv)[4], const glm::vec3& facing) {
    // A twisted quad (a path that climbs while it turns) is two faces, each flat on its own.
    const glm::vec3 n0 = glm::cross(p[1] - p[0], p[2] - p[0]);
    // Both halves share the diagonal from corner 0 to corner 2, the same one Polygon's fan uses.
    const glm::vec3 n1 = glm::cross(p[2] - p[0], p[3] - p[0]);
    const float l0 = glm::length(n0), l1 = glm::length(n1);
    // The cosine limit allows about a quarter of a degree between the halves. A half without area
    // has no direction to compare, so such a quad goes to Polygon, where the other half supplies
    // the normal.
    if (l0 > 0 && l1 > 0 && glm::dot(n0 / l0, n1 / l1) < 0.99999f) {
      const glm::vec3 a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[2], p[3]};
      const glm::vec2 ua[3] = {uv[0], uv[1], uv[2]}, ub[3] = {uv[0], uv[2], uv[3]};
      Polygon(a, ua, 3, facing);
      Polygon(b, ub, 3, facing);
      return;
    }
    Polygon(p, uv, 4, facing);
  }

  // A convex planar polygon of `count` corners as a fan, with one shared face normal.
  void Polygon(const glm::vec3* p, const glm::vec2* uv, int count, const glm::vec3& facing) {
    glm::vec3 normal(0.0f);
    // Summing over the fan lets thin or degenerate triangles count for little or nothing.
    for (int i = 1; i + 1 < count; ++i) normal += glm::cross(p[i] - p[0], p[i + 1] - p[0]);
    // Only the sign against `facing` matters, so it need not be unit length or exact; it must not
    // be zero, as it stands in for the normal of a face without area.
    const bool reversed = glm::dot(normal, facing) < 0.0f;
    if (reversed) normal = -normal;
    const float length = glm::length(normal);
    normal = length > 0.0f ? normal / length : glm::normalize(facing);
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int i = 0; i < count; ++i) {
      mesh.positions.push_back(p[i]);
      mesh.normals.push_back(normal);
      mesh.uvs.push_back(uv[i]);
    }
    auto& indices = mesh.subMeshes[0];
    // Four corners give (0,1,2) and (0,2,3), or (0,2,1) and (0,3,2) when reversed, each shifted by
    // `first`.
    for (int i = 1; i + 1 < count; ++i) {
      const std::uint32_t b = first + static_cast<std::uint32_t>(i);
      const std::uint32_t c = b + 1;
      indices.push_back(first);
      indices.push_back(reversed ? c : b);
      indices.push_back(reversed ? b : c);
    }
  }
};

// The shoelace sum: positive when the corners run counter-clockwise with x right and y up. The
// unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<glm::vec2>& polygon) {
  float area = 0.0f;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const glm::vec2& a = polygon[i];
    const glm::vec2& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area * 0.5f;
}

// The point is inside when it is not on opposite sides of two edges, so either winding works. A
// point on an edge or corner counts as inside, which keeps Triangulate from cutting an ear that
// touches another vertex.
bool InsideTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b,
                    const glm::vec2& c) {
  auto side = [](const glm::vec2& o, const glm::vec2& u, const glm::vec2& v) {
    return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
  };
  const float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Ear clipping of a simple polygon: index triples into `polygon`, n − 2 of them.
std::vector<std::array<std::size_t, 3>> Triangulate(const std::vector<glm::vec2>& polygon) {
  std::vector<std::array<std::size_t, 3>> triangles;
  // Holds indices rather than points, so the triples still refer to the caller's order even when
  // the list is reversed.
  std::vector<std::size_t> remaining(polygon.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  // Work counter-clockwise so an ear is a corner turning left.
  if (SignedArea(polygon) < 0) std::reverse(remaining.begin(), remaining.end());
  std::size_t guard = 0;
  while (remaining.size() > 3 && guard++ < polygon.size() * polygon.size()) {
    bool clipped = false;
    for (std::size_t i = 0; i < remaining.size(); ++i) {
      const std::size_t ia = remaining[(i + remaining.size() - 1) % remaining.size()];
      const std::size_t ib = remaining[i];
      const std::size_t ic = remaining[(i + 1) % remaining.size()];
      const glm::vec2 &a = polygon[ia], &b = polygon[ib], &c = polygon[ic];
      const float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      // Skips corners that turn right or run straight; neither can be an ear.
      if (turn <= 0) continue;
      bool empty = true;
      for (std::size_t other : remaining) {
        if (other == ia || other == ib || other == ic) continue;
        if (InsideTriangle(polygon[other], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      // Cutting an ear removes only its tip, ib; the neighbours stay. The scan then restarts,
      // since the erase has shifted the positions.
      triangles.push_back({ia, ib, ic});
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // A self-touching profile has no clean ear left; a fan keeps the count right.
    if (!clipped) break;
  }
  // Normally three corners are left and this adds the last triangle: a square loses one ear and
  // gets its second triangle here.
  for (std::size_t i = 1; i + 1 < remaining.size(); ++i)
    triangles.push_back({remaining[0], remaining[i], remaining[i + 1]});
  return triangles;
}

}  // namespace

// The half size scales each face's axes, so every face is centred on `center` plus its own offset.
Mesh BoxMesh(const glm::vec3& size, const glm::vec3& center) {
  FaceBuilder builder;
  const glm::vec3 h = size * 0.5f;
  // Each face: its outward axis, and the axes that run right and up on it seen from outside.
  struct Face {
    glm::vec3 normal, right, up;
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    const glm::vec3 n = f.normal * h, r = f.right * h, u = f.up * h;
    // Lower left, upper left, upper right, lower right: clockwise seen from outside, matching the
    // UVs below.
    const glm::vec3 p[4] = {center + n - r - u, center + n - r + u, center + n + r + u,
                            center + n + r - u};
    const glm::vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    builder.Quad(p, uv, f.normal);
  }
  // A member of a local is not moved on return by itself; without std::move all the arrays would
  // be copied.
  return std::move(builder.mesh);
}

// The ramp rises from the bottom edge at low z to the top edge at high z, with an upright back at
// high z. That makes three quads and two triangular sides.
Mesh WedgeMesh(const glm::vec3& size, const glm::vec3& center) {
  FaceBuilder builder;
  const glm::vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
  const float x0 = lo.x, x1 = hi.x, y0 = lo.y, y1 = hi.y, z0 = lo.z, z1 = hi.z;
  const glm::vec2 quadUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  {
    const glm::vec3 p[4] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    builder.Quad(p, quadUv, {0, -1, 0});
  }
  {
    const glm::vec3 p[4] = {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    builder.Quad(p, quadUv, {0, 0, 1});
  }
  {
    const glm::vec3 p[4] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z1}, {x0, y1, z1}};
    // Perpendicular to the slope, whose direction is (0, size.y, size.z). For height 1 and depth 3
    // it is (0, 3, -1): up and towards the low end.
    builder.Quad(p, quadUv, {0, size.z, -size.y});
  }
  const glm::vec2 sideUv[3] = {{0, 0}, {1, 0}, {1, 1}};
  for (float x : {x0, x1}) {
    const glm::vec3 p[3] = {{x, y0, z0}, {x, y0, z1}, {x, y1, z1}};
    builder.Triangle(p, sideUv, {x == x0 ? -1.0f : 1.0f, 0, 0});
  }
  return std::move(builder.mesh);
}

// Sides stand upright around y, each a flat quad with its own normal. Corner 0 lies at +z and the
// angle grows towards +x.
Mesh CylinderMesh(float radius, float height, int sides, const glm::vec3& center) {
  assert(sides >= 3 && "a cylinder needs at least three sides");
  FaceBuilder builder;
  const float y0 = center.y - height * 0.5f, y1 = center.y + height * 0.5f;
  auto corner = [&](int i) {
    const double angle = 2.0 * std::numbers::pi * i / sides;
    return glm::vec2(static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)));
  };
  for (int i = 0; i < sides; ++i) {
    const glm::vec2 a = corner(i), b = corner(i + 1);
    const glm::vec3 pa(center.x + a.x * radius, 0, center.z + a.y * radius);
    const glm::vec3 pb(center.x + b.x * radius, 0, center.z + b.y * radius);
    const glm::vec3 p[4] = {{pa.x, y0, pa.z}, {pb.x, y0, pb.z}, {pb.x, y1, pb.z}, {pa.x, y1, pa.z}};
    // The last side ends at u = 1 instead of wrapping to 0, so the texture doesn't run backwards
    // across the seam.
    const float u0 = static_cast<float>(i) / sides, u1 = static_cast<float>(i + 1) / sides;
    const glm::vec2 uv[4] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
    // The sum of two rim directions points out midway between them. With four sides the first is
    // (0,1) + (1,0) = (1,1). Three sides or more keep it from being zero.
    const glm::vec2 mid = a + b;
    builder.Quad(p, uv, {mid.x, 0, mid.y});
  }
  // Each cap is one flat polygon: its rim vertices are shared by the whole fan.
  for (const float y : {y1, y0}) {
    std::vector<glm::vec3> rim;
    std::vector<glm::vec2> uv;
    for (int i = 0; i < sides; ++i) {
      const glm::vec2 a = corner(i);
      rim.emplace_back(center.x + a.x * radius, y, center.z + a.y * radius);
      // Maps the rim from -1..1 to 0..1, a disc in the middle of the texture.
      uv.push_back(a * 0.5f + 0.5f);
    }
    builder.Polygon(rim.data(), uv.data(), sides, {0, y == y1 ? 1.0f : -1.0f, 0});
  }
  return std::move(builder.mesh);
}

// The base lies half the height below `center` and the apex half above it. Each side triangle has
// its own copy of the apex, so every side can keep a flat normal.
Mesh ConeMesh(float radius, float height, int sides, const glm::vec3& center) {
  assert(sides >= 3 && "a cone needs at least three sides");
  FaceBuilder builder;
  const float y0 = center.y - height * 0.5f;
  const glm::vec3 apex(center.x, center.y + height * 0.5f, center.z);
  auto corner = [&](int i) {
    const double angle = 2.0 * std::numbers::pi * i / sides;
    return glm::vec3(center.x + static_cast<float>(std::sin(angle)) * radius, y0,
                     center.z + static_cast<float>(std::cos(angle)) * radius);
  };
  const glm::vec3 baseCenter(center.x, y0, center.z);
  for (int i = 0; i < sides; ++i) {
    const glm::vec3 a = corner(i), b = corner(i + 1);
    const float u0 = static_cast<float>(i) / sides, u1 = static_cast<float>(i + 1) / sides;
    const glm::vec3 side[3] = {a, b, apex};
    const glm::vec2 sideUv[3] = {{u0, 0}, {u1, 0}, {(u0 + u1) * 0.5f, 1}};
    // From the base centre to the middle of the rim edge, tilted up a little. It needs only to lie
    // on the outer side, since FaceBuilder computes the exact normal.
    builder.Triangle(side, sideUv, (a + b) * 0.5f - baseCenter + glm::vec3(0, radius * 0.1f, 0));
  }
  std::vector<glm::vec3> rim;
  std::vector<glm::vec2> uv;
  for (int i = 0; i < sides; ++i) {
    const glm::vec3 a = corner(i);
    rim.push_back(a);
    // Dividing by the diameter puts the rim within 0..1, so the radius must not be zero.
    uv.push_back(glm::vec2(a.x - center.x, a.z - center.z) / (2.0f * radius) + 0.5f);
  }
  builder.Polygon(rim.data(), uv.data(), sides, {0, -1, 0});
  return std::move(builder.mesh);
}

// Lies level at center.y and faces up; size.y and subdivisions.y run along z. A grid of 2 by 1
// cells has 6 vertices and 4 triangles.
Mesh PlaneMesh(const glm::vec2& size, const glm::ivec2& subdivisions, const glm::vec3& center) {
  assert(subdivisions.x >= 1 && subdivisions.y >= 1 && "a plane needs at least one cell");
  Mesh mesh;
  const int nx = subdivisions.x, nz = subdivisions.y;
  for (int j = 0; j <= nz; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const float u = static_cast<float>(i) / nx, v = static_cast<float>(j) / nz;
      mesh.positions.emplace_back(center.x + (u - 0.5f) * size.x, center.y,
                                  center.z + (v - 0.5f) * size.y);
      mesh.normals.emplace_back(0, 1, 0);
      mesh.uvs.emplace_back(u, v);
    }
  }
  auto& indices = mesh.subMeshes[0];
  // Rows hold nx + 1 vertices, one more than the cells: with nx = 2, at(1, 1) is 4.
  auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (nx + 1) + i); };
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      // Clockwise seen from above (+z up the screen, +x right): (i,j), (i,j+1), (i+1,j+1).
      indices.insert(indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  return mesh;
}

// Places a copy of the profile at each path point, x along that point's right and y along its up,
// and joins neighbouring copies with quads. Side faces look to the left of each profile edge, so
// an open profile listed from left to right faces up, and a closed one must run clockwise for its
// sides to face outwards.
Mesh ExtrudeAlongPath(const std::vector<glm::vec2>& profile, const std::vector<glm::vec3>& path,
                      const ExtrudeOptions& options) {
  assert(profile.size() >= 2 && "a profile needs at least two points");
  assert(path.size() >= 2 && "a path needs at least two points");
  const std::size_t n = profile.size(), m = path.size();

  // Frames per path point: the mean of the neighbouring segment directions, with the right and
  // up axes scaled so the swept section keeps its width through a bend (a mitre joint).
  std::vector<glm::vec3> segmentDir(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    const glm::vec3 d = path[i + 1] - path[i];
    // Repeated path points have no direction, so +z stands in to avoid normalising zero.
    segmentDir[i] = glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 0, 1);
  }
  auto frameOf = [&](const glm::vec3& forward, const glm::vec3& fallbackRight) {
    glm::vec3 right = glm::cross(options.up, forward);
    // A path running parallel to options.up gives no right axis. The fallback, passed on from the
    // previous point, keeps the section from spinning there.
    right = glm::length(right) > 1e-6f ? glm::normalize(right) : fallbackRight;
    return std::pair{right, glm::normalize(glm::cross(forward, right))};
  };
  std::vector<glm::vec3> rights(m), ups(m);
  glm::vec3 lastRight(1, 0, 0);
  for (std::size_t i = 0; i < m; ++i) {
    const glm::vec3 before = segmentDir[i == 0 ? 0 : i - 1];
    // At both ends `before` and `after` are the same segment, so the end sections are square to
    // the path and unscaled.
    const glm::vec3 after = segmentDir[std::min(i, m - 2)];
    glm::vec3 forward = before + after;
    // When the path doubles back, the two directions cancel out and the outgoing one is used.
    forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : after;
    auto [right, up] = frameOf(forward, lastRight);
    auto [segRight, segUp] = frameOf(after, right);
    // A level 90 degree bend puts the section at 45 degrees, so right is divided by 0.707 and
    // grows 1.41 times. The floor of 0.25 limits the stretch to four times, reached at turns of
    // about 151 degrees.
    const float cosRight = std::max(glm::dot(right, segRight), 0.25f);
    const float cosUp = std::max(glm::dot(up, segUp), 0.25f);
    rights[i] = right / cosRight;
    ups[i] = up / cosUp;
    lastRight = right;
  }

  // Running length around the profile, the source of u; `along` does the same on the path for v.
  std::vector<float> across(n, 0.0f);
  for (std::size_t k = 1; k < n; ++k)
    across[k] = across[k - 1] + glm::length(profile[k] - profile[k - 1]);
  float profileLength = across[n - 1];
  if (options.closedProfile) profileLength += glm::length(profile[0] - profile[n - 1]);
  // Both UV axes are divided by the profile's length, so the texture isn't stretched: a profile 4
  // long on a path 8 long gives u from 0 to 1 and v from 0 to 2.
  const float unit = profileLength > 0 ? profileLength : 1.0f;
  std::vector<float> along(m, 0.0f);
  for (std::size_t i = 1; i < m; ++i) along[i] = along[i - 1] + glm::length(path[i] - path[i - 1]);

  auto point = [&](std::size_t i, std::size_t k) {
    return path[i] + rights[i] * profile[k].x + ups[i] * profile[k].y;
  };
  FaceBuilder builder;
  const std::size_t edges = options.closedProfile ? n : n - 1;
  for (std::size_t i = 0; i + 1 < m; ++i) {
    for (std::size_t e = 0; e < edges; ++e) {
      // On a closed profile the last edge wraps from point n - 1 to point 0.
      const std::size_t k0 = e, k1 = (e + 1) % n;
      const glm::vec2 edge = profile[k1] - profile[k0];
      // The edge's left side, placed in the frame of this segment.
      const glm::vec3 facing = rights[i] * -edge.y + ups[i] * edge.x;
      const glm::vec3 p[4] = {point(i, k0), point(i, k1), point(i + 1, k1), point(i + 1, k0)};
      // That closing edge ends at the full length, so u reaches 1 there instead of falling back to
      // 0.
      const float u0 = across[k0] / unit, u1 = (k1 == 0 ? profileLength : across[k1]) / unit;
      const float v0 = along[i] / unit, v1 = along[i + 1] / unit;
      const glm::vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      builder.Quad(p, uv, facing);
    }
  }

  if (options.closedProfile && options.capEnds && n >= 3) {
    glm::vec2 lo = profile[0], hi = profile[0];
    for (const glm::vec2& q : profile) {
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    // The floor avoids dividing by zero when the profile has no width or no height.
    const glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
    const auto triangles = Triangulate(profile);
    for (const std::size_t end : {std::size_t{0}, m - 1}) {
      // The first cap looks back along the path and the last one forward, so one triangulation
      // serves both ends.
      const glm::vec3 facing = end == 0 ? -segmentDir.front() : segmentDir.back();
      for (const auto& t : triangles) {
        const glm::vec3 p[3] = {point(end, t[0]), point(end, t[1]), point(end, t[2])};
        const glm::vec2 uv[3] = {(profile[t[0]] - lo) / span, (profile[t[1]] - lo) / span,
                                 (profile[t[2]] - lo) / span};
        builder.Triangle(p, uv, facing);
      }
    }
  }
  return std::move(builder.mesh);
}

// Sweeps from the origin to `length` on z. With a single segment there is no bend, so the section
// keeps its size throughout.
Mesh ExtrudeByLength(const std::vector<glm::vec2>& profile, float length,
                     const ExtrudeOptions& options) {
  return ExtrudeAlongPath(profile, {glm::vec3(0.0f), glm::vec3(0, 0, length)}, options);
}

}  // namespace voltrix
