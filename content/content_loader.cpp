/*
 * Builds one GameContent from a folder's JSON files, or gives the line that says what is wrong
 * with them. Programs and vehicles are loaded first; LevelReader then takes pieces, accessories,
 * goals and packs in that order, because accessories use the finishes of the pieces file and roads
 * refer to everything before them. Within a file, small readers fill content structs, checks
 * between parts follow, and unread fields are refused last. The steps share one ContentReader, so
 * its first problem stops the rest. CheckGameContent runs the same parsing but gathers several
 * problems.
 */
#include "content/content_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/content_json.h"

namespace voltrix {

namespace {

using nlohmann::json;

constexpr float kPi = 3.14159265358979f;
// How far a piece's stated exit may lie from where its surface really ends, units and degrees.
constexpr float kJoinTolerance = 0.02f;
// The bounds of what a road or a piece can use: longer goals, more commands, finer meshes only
// mean a mistyped number.
constexpr float kLongestGoalTime = 3600.0f;
constexpr float kMostGoalCommands = 1000.0f;
constexpr int kMostSides = 256;
constexpr int kMostSegments = 1000;

// A bound as a designer wrote it: "0.02", "3600".
std::string FormatNumber(float value) {
  // The shortest digits that read back to the same float, where std::to_string would print
  // "0.020000". A finite float in this form fits easily in 32 characters.
  char text[32];
  const auto [end, problem] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, problem == std::errc{} ? end : text);
}

using Reader = ContentReader;

// At("roads[2].", "pieces", 4) gives "roads[2].pieces[4]". There is no dot at the end, so a caller
// that reads fields of the entry adds one to make it a base.
std::string At(const std::string& base, const char* key, std::size_t i) {
  return base + key + "[" + std::to_string(i) + "]";
}


const std::set<std::string> kShapes = {"box", "wedge", "cylinder", "cone", "empty"};

// Looks at the first letter only, and only at small vowels, which is enough for the mechanism
// kinds it is given: "an elevator", "a joint".
std::string Article(const std::string& word) {
  return !word.empty() && std::string("aeiou").find(word[0]) != std::string::npos ? "an" : "a";
}


// What a piece or an accessory holds that a road built from it must agree with.
struct MechanismSummary {
  /// Target piece names of its elevators.
  std::vector<std::string> elevatorTargets;
  // True when an enemySpawner sits on a part at any depth.
  bool spawner = false;
};

// Adds to `out` without clearing it, so the caller starts with a fresh summary. Children are
// visited too, and a target named by two elevators is listed twice.
void Summarise(const std::vector<PrimitiveContent>& parts, MechanismSummary& out) {
  for (const PrimitiveContent& p : parts) {
    for (const MechanismContent& m : p.mechanisms) {
      if (m.kind == "elevator") out.elevatorTargets.push_back(m.target);
      if (m.kind == "enemySpawner") out.spawner = true;
    }
    Summarise(p.children, out);
  }
}

// Searches depth first, each part before its children and before its next sibling. When two parts
// share a name, the first in that order is the one found. The pointer leads into `parts` and lasts
// only while those lists stay unchanged.
const PrimitiveContent* FindPart(const std::vector<PrimitiveContent>& parts, const std::string& name) {
  for (const PrimitiveContent& p : parts) {
    if (p.name == name) return &p;
    if (const PrimitiveContent* found = FindPart(p.children, name)) return found;
  }
  return nullptr;
}
// "box", "mesh" and "sphere" count as solid in the mechanism checks below; "trigger" does not.
const std::set<std::string> kColliders = {"none", "box", "mesh", "sphere", "trigger"};
const std::set<std::string> kShaders = {"lit", "unlit", "transparent"};

// Reads the level files into the GameContent it was given, whose programs and vehicles must be
// filled in beforehand because roads look them up. Call Pieces, Accessories, Goals and then Pack
// for each pack: finishes, catalogue indices and mechanism summaries from the earlier calls are
// used by the later ones. After a failure `content` may be half filled, so check r.Failed() before
// using it.
class LevelReader {
 public:
  LevelReader(GameContent& content) : content(content), r("pieces.json") {}

  void Finishes(const json& root) {
    const json* list = r.Member(root, "", "finishes", true);
    if (!list) return;
    if (!list->is_object() || list->empty()) return r.Fail("finishes", "expected named finishes");
    // The keys here are finish names made up by the content, so CheckFields must not treat them as
    // unknown fields; the fields inside each finish are still checked.
    r.NamedEntries(*list);
    for (auto it = list->begin(); it != list->end(); ++it) {
      const std::string base = "finishes." + it.key() + ".";
      FinishContent finish;
      finish.color = r.Colour(*it, base, "color", finish.color);
      finish.shader = r.Text(*it, base, "shader", "lit", false);
      if (!r.Failed() && !kShaders.count(finish.shader))
        r.Fail(base + "shader", "unknown shader \"" + finish.shader + "\"");
      finish.texture = r.Text(*it, base, "texture", {}, false);
      // The texture is optional: an empty name means none and skips this lookup, while any other
      // must be one of the built-in patterns.
      if (!r.Failed() && !finish.texture.empty() &&
          std::find(kFinishTextures.begin(), kFinishTextures.end(), finish.texture) == kFinishTextures.end())
        r.Fail(base + "texture", "unknown pattern \"" + finish.texture + "\"");
      finish.textureScale = r.Vector<2>(*it, base, "textureScale", finish.textureScale, false);
      if (!r.Failed() && !(finish.textureScale.x > 0.0f && finish.textureScale.y > 0.0f))
        r.Fail(base + "textureScale", "must be above 0 both ways");
      content.finishes[it.key()] = finish;
    }
  }

  // Needs Finishes to have run, as it looks the name up in the table filled there. `path` is the
  // field that holds the name, so the problem points at the user of the finish and not at the
  // table.
  void Finish(const std::string& name, const std::string& path) {
    if (!r.Failed() && !content.finishes.count(name))
      r.Fail(path, "no finish named \"" + name + "\"");
  }

  // Reads one part and, through Primitives, its children, so the recursion goes as deep as the
  // file nests. Only rules that concern the part alone are checked here; what a mechanism needs
  // from its neighbours waits for CheckMechanisms, once the whole tree exists.
  PrimitiveContent Primitive(const json& o, const std::string& base) {
    PrimitiveContent p;
    p.shape = r.Text(o, base, "shape");
    if (!r.Failed() && !kShapes.count(p.shape))
      r.Fail(base + "shape", "unknown shape \"" + p.shape + "\"");
    // An empty part draws nothing, so it needs no finish, and it needs a size only when a collider
    // has to be shaped by it.
    const bool empty = p.shape == "empty";
    p.name = r.Text(o, base, "name", p.shape, false);
    // Looks at the raw field before it is read further down, because the answer decides whether
    // "size" is required. The type test on `o` comes first so that an entry that is no object
    // reaches the reader's own refusal.
    const bool colliding = o.is_object() && o.contains("collider") && o["collider"] != "none";
    p.size = r.Vector<3>(o, base, "size", p.size, !empty || colliding);
    if (!r.Failed() && !(p.size.x > 0 && p.size.y > 0 && p.size.z > 0))
      r.Fail(base + "size", "every edge must be above 0");
    p.position = r.Vector<3>(o, base, "position", p.position, false);
    p.rotation = r.Vector<3>(o, base, "rotation", p.rotation, false);
    p.finish = r.Text(o, base, "finish", {}, !empty);
    // An empty part without a finish is fine, but one that names a finish must still name an
    // existing one.
    if (!empty || !p.finish.empty()) Finish(p.finish, base + "finish");
    p.sides = r.IntegerIn(o, base, "sides", 3, kMostSides, 12, false);
    p.collider = r.Text(o, base, "collider", "none", false);
    if (!r.Failed() && !kColliders.count(p.collider))
      r.Fail(base + "collider", "unknown collider \"" + p.collider + "\"");
    p.tag = r.Text(o, base, "tag", "Untagged", false);
    // "mesh" and "sphere" are refused for an empty part, which leaves "none", "box" and "trigger".
    if (!r.Failed() && empty && p.collider != "none" && p.collider != "box" && p.collider != "trigger")
      r.Fail(base + "collider", "an empty object collides only as a box or a trigger");
    p.layer = r.Integer(o, base, "layer", 0, false);
    if (!r.Failed() && (p.layer < 0 || p.layer > 31)) r.Fail(base + "layer", "expected a layer from 0 to 31");
    if (const json* b = r.Member(o, base, "body", false)) {
      BodyContent body;
      body.mass = r.Positive(*b, base + "body.", "mass", body.mass, false);
      body.kinematic = r.Bool(*b, base + "body.", "kinematic", false);
      p.body = body;
    }
    // The list may be left out, but one that is present must hold something. Children are looser:
    // an empty "children" list is accepted.
    if (const json* list = r.Array(o, base, "mechanisms", false, true))
      for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i)
        p.mechanisms.push_back(Mechanism((*list)[i], At(base, "mechanisms", i) + "."));
    p.children = Primitives(o, base, "children", false);
    return p;
  }

  // Reads the kind first, because it decides which fields are asked for. A field that belongs to
  // another kind is never asked for here and so is refused by CheckFields: "moveSpeed" on a blink
  // is reported as not a field of a "blink" mechanism.
  MechanismContent Mechanism(const json& o, const std::string& base) {
    MechanismContent m;
    m.kind = r.Text(o, base, "kind");
    if (r.Failed()) return m;
    if (std::find(kMechanismKinds.begin(), kMechanismKinds.end(), m.kind) == kMechanismKinds.end()) {
      r.Fail(base + "kind", "unknown mechanism \"" + m.kind + "\"");
      return m;
    }
    // Each kind reads its own fields below; any other field is refused once the file is read.
    r.Describe(o, Article(m.kind) + " \"" + m.kind + "\" mechanism");
    if (m.kind == "elevator") {
      m.target = r.Name(o, base, "target");
      m.moveSpeed = r.Positive(o, base, "moveSpeed", 0.0f);
      m.forceZone = r.Name(o, base, "forceZone");
      m.forceAmount = r.NotNegative(o, base, "forceAmount", 0.0f, false);
      m.offVolume = Volume(o, base, "offVolume");
      m.onVolume = Volume(o, base, "onVolume");
    } else if (m.kind == "elevatorStopper") {
      m.elevator = r.Name(o, base, "elevator");
    } else if (m.kind == "pole") {
      m.target = r.Text(o, base, "target", {}, false);
      if (const json* list = r.Array(o, base, "layers", false, true))
        for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
          const json& v = (*list)[i];
          if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 31)
            r.Fail(At(base, "layers", i), "expected a layer from 0 to 31");
          else
            m.layers.push_back(v.get<int>());
        }
    } else if (m.kind == "joint") {
      m.connectionPoint = r.Vector<3>(o, base, "connectionPoint", m.connectionPoint);
      m.axis = r.Vector<3>(o, base, "axis", m.axis, false);
      // An axis shorter than 0.001 gives no usable direction, so it counts as zero. Longer ones
      // need not have length 1 and are kept as written.
      if (!r.Failed() && glm::length(m.axis) < 1e-3f) r.Fail(base + "axis", "must not be zero");
    } else if (m.kind == "spinLimit") {
      m.maxAngularVelocity = r.Integer(o, base, "maxAngularVelocity", m.maxAngularVelocity);
      if (!r.Failed() && m.maxAngularVelocity <= 0) r.Fail(base + "maxAngularVelocity", "must be above 0");
      m.iterationCount = r.Integer(o, base, "iterationCount", m.iterationCount, false);
      if (!r.Failed() && m.iterationCount <= 0) r.Fail(base + "iterationCount", "must be above 0");
    } else if (m.kind == "destructionTarget") {
      m.destroyTag = r.Name(o, base, "destroyTag");
      m.particleColor = r.Colour(o, base, "particleColor", m.particleColor, false);
    } else if (m.kind == "exploder") {
      m.flame = r.Name(o, base, "flame");
      Finish(m.flame, base + "flame");
      m.keepRigid = r.Bool(o, base, "keepRigid", false);
      m.explosionRot = r.Vector<3>(o, base, "explosionRot", m.explosionRot, false);
      if (const json* list = r.Array(o, base, "disable", false, false))
        for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
          if (!(*list)[i].is_string()) r.Fail(At(base, "disable", i), "expected a part name");
          else m.disable.push_back((*list)[i].get<std::string>());
        }
    } else if (m.kind == "blink") {
      m.blinkSpeed = r.Positive(o, base, "blinkSpeed", m.blinkSpeed);
      m.delay = r.NotNegative(o, base, "delay", m.delay, false);
      m.emissionColor = r.Colour(o, base, "emissionColor", m.emissionColor, false);
    } else if (m.kind == "raycastWheel") {
      m.finish = r.Name(o, base, "finish");
      Finish(m.finish, base + "finish");
      m.wheelDiameter = r.Positive(o, base, "wheelDiameter", m.wheelDiameter);
      m.wheelWidth = r.Positive(o, base, "wheelWidth", m.wheelWidth);
      m.suspensionDistance = r.NotNegative(o, base, "suspensionDistance", m.suspensionDistance);
      m.spring = r.Positive(o, base, "spring", m.spring);
      m.damp = r.NotNegative(o, base, "damp", m.damp);
      m.steeringAngle = r.Number(o, base, "steeringAngle", 0.0f, false);
      if (!r.Failed() && std::fabs(m.steeringAngle) > 60.0f)
        r.Fail(base + "steeringAngle", "must turn 60 degrees or less");
      m.drivingForce = r.Number(o, base, "drivingForce", 0.0f, false);
      m.brakeForce = r.Number(o, base, "brakeForce", 0.0f, false);
      m.dynamicFriction = r.Number(o, base, "dynamicFriction", m.dynamicFriction, false);
      m.frictionSleepVelocity = r.NotNegative(o, base, "frictionSleepVelocity", m.frictionSleepVelocity, false);
      // At least one point is required. Each is a pair of slip speed and factor, and the speeds
      // must rise strictly: after [1, 0.8], a point at 1 or below is refused. `back()` is reached
      // only when a point has already been stored.
      if (const json* keys = r.List(o, base, "frictionCurve", 1)) {
        for (std::size_t i = 0; i < keys->size() && !r.Failed(); ++i) {
          const std::string path = At(base, "frictionCurve", i);
          const glm::vec2 point = r.VectorOf<2>((*keys)[i], path, glm::vec2(0.0f));
          if (r.Failed()) break;
          if (point.y < 0.0f) r.Fail(path, "the factor must not be below 0 (the sign is dynamicFriction's)");
          else if (!m.frictionCurve.empty() && !(point.x > m.frictionCurve.back().x))
            r.Fail(path, "slip speeds must increase along the curve");
          m.frictionCurve.push_back(point);
        }
      }
    } else if (m.kind == "scroll") {
      m.scroll = r.Vector<2>(o, base, "scroll", m.scroll);
    } else if (m.kind == "materialValue") {
      m.property = r.Name(o, base, "property");
      m.min = r.Number(o, base, "min", m.min);
      m.max = r.Number(o, base, "max", m.max);
      m.changeSpeed = r.Positive(o, base, "changeSpeed", m.changeSpeed);
    } else if (m.kind == "knock") {
      m.volumeMult = r.Positive(o, base, "volumeMult", m.volumeMult);
      m.pitchMin = r.Positive(o, base, "pitchMin", m.pitchMin, false);
      m.pitchMax = r.Positive(o, base, "pitchMax", m.pitchMax, false);
    } else if (m.kind == "enemySpawner") {
      m.rotation = r.Vector<3>(o, base, "rotation", m.rotation, false);
      m.zoneColor = r.Colour(o, base, "zoneColor", m.zoneColor, false);
      // The material painted is shared by every zone of its finish: a takedown's escape zone
      // has a finish of its own, so the other roads' finish zones keep their colours.
      if (o.contains("zoneFinish")) {
        m.zoneFinish = r.Name(o, base, "zoneFinish");
        Finish(m.zoneFinish, base + "zoneFinish");
      }
    }
    return m;
  }

  // An absent volume is 0, so a sound whose volume is left out is silent; a value given must lie
  // from 0 to 1.
  float Volume(const json& o, const std::string& base, const char* key) {
    const float v = r.NotNegative(o, base, key, 0.0f, false);
    if (!r.Failed() && v > 1.0f) r.Fail(base + key, "must not be above 1");
    return v;
  }

  // What each mechanism needs of the part it sits on and of the parts around it. `all` is the
  // whole piece or accessory (where named parts are looked up); `grand` the part two levels up.
  void CheckMechanisms(const std::vector<PrimitiveContent>& parts, const std::vector<PrimitiveContent>& all,
                       const std::string& base, const char* key, const PrimitiveContent* grand,
                       const PrimitiveContent* parent) {
    for (std::size_t i = 0; i < parts.size() && !r.Failed(); ++i) {
      const PrimitiveContent& p = parts[i];
      const std::string pbase = At(base, key, i) + ".";
      for (std::size_t k = 0; k < p.mechanisms.size() && !r.Failed(); ++k) {
        const MechanismContent& m = p.mechanisms[k];
        const std::string mbase = At(pbase, "mechanisms", k);
        // A trigger lets things pass through, so it does not count for mechanisms that have to be
        // struck or to hit the ground.
        const bool solid = p.collider == "box" || p.collider == "mesh" || p.collider == "sphere";
        if (m.kind == "elevator") {
          // Top-level parts are checked with a null `parent`, so a parent here means the elevator
          // is nested inside another part.
          if (!p.body || !p.body->kinematic) r.Fail(mbase, "an elevator's part needs a kinematic body");
          else if (parent) r.Fail(mbase, "an elevator must be a part of the piece itself, not of another part");
          // Looked up among this part's own descendants, not in `all`, so a zone of the same name
          // elsewhere in the piece does not count.
          const PrimitiveContent* zone = FindPart(p.children, m.forceZone);
          if (!r.Failed() && (!zone || (zone->collider != "trigger" && zone->collider != "box")))
            r.Fail(mbase + ".forceZone", "no child part \"" + m.forceZone + "\" with a box or trigger");
          // A force zone that is a trigger already satisfies this. With a box as the zone, the
          // part or one of its descendants must supply the trigger.
          if (!r.Failed() && !HasTrigger(p)) r.Fail(mbase, "an elevator needs a trigger among its parts");
        } else if (m.kind == "elevatorStopper") {
          if (p.collider != "trigger") r.Fail(mbase, "a stopper's part must be a trigger");
          // Here the search covers the whole piece or accessory, because the stopper and its
          // elevator need not be related. The part found must itself carry the elevator mechanism;
          // a matching name alone is not enough.
          const PrimitiveContent* lift = FindPart(all, m.elevator);
          if (!r.Failed() && (!lift || std::none_of(lift->mechanisms.begin(), lift->mechanisms.end(),
                                                    [](const MechanismContent& e) { return e.kind == "elevator"; })))
            r.Fail(mbase + ".elevator", "no part \"" + m.elevator + "\" with an elevator here");
        } else if (m.kind == "joint") {
          // For a chain of parts A, B, C with the joint on C, `grand` is A, so A needs the body
          // and B may go without. A joint on a top-level part or on a direct child of one has no
          // part two levels up and fails.
          if (!p.body) r.Fail(mbase, "a hung part needs a body");
          else if (!grand || !grand->body)
            r.Fail(mbase, "a hung part needs a part with a body two levels up to hang from");
        } else if (m.kind == "spinLimit") {
          if (!p.body) r.Fail(mbase, "a spin limit needs a body");
        } else if (m.kind == "destructionTarget") {
          if (p.collider != "trigger") r.Fail(mbase, "a destruction target's part must be a trigger");
        } else if (m.kind == "exploder") {
          if (!p.body) r.Fail(mbase, "an exploder needs a body");
          else if (p.shape == "empty") r.Fail(mbase, "an exploder needs a shape to burn");
          else if (!solid) r.Fail(mbase, "an exploder needs a solid collider to hit the ground with");
          // Checked by name among the exploder's descendants, so a misspelt name is reported here
          // and does not pass as a part that is never switched off.
          for (std::size_t d = 0; d < m.disable.size() && !r.Failed(); ++d)
            if (!FindPart(p.children, m.disable[d]))
              r.Fail(At(mbase + ".", "disable", d), "no child part \"" + m.disable[d] + "\"");
        } else if (m.kind == "raycastWheel") {
          // Unlike a joint, a wheel needs the body on its direct parent, so a mount at the top
          // level is refused.
          if (p.shape != "empty") r.Fail(mbase, "a wheel's mount must be an empty part (the wheel is drawn by it)");
          else if (!parent || !parent->body) r.Fail(mbase, "a wheel's mount must be a child of a part with a body");
        } else if (m.kind == "scroll") {
          // The lookup can miss for an empty part without a finish, hence the test against end()
          // before the texture is read.
          const auto finish = content.finishes.find(p.finish);
          if (p.shape == "empty" || finish == content.finishes.end() || finish->second.texture.empty())
            r.Fail(mbase, "a scrolling part needs a finish with a texture");
        } else if (m.kind == "materialValue") {
          if (p.shape == "empty") r.Fail(mbase, "a material value needs a part with a finish");
        } else if (m.kind == "knock") {
          if (!solid) r.Fail(mbase, "a knock needs a solid collider to be struck");
        }
      }
      // One level down, this part becomes the parent and the present parent becomes `grand`. `all`
      // is passed on unchanged, so names are still looked up in the whole piece.
      CheckMechanisms(p.children, all, pbase, "children", parent, &p);
    }
  }

  static bool HasTrigger(const PrimitiveContent& p) {
    if (p.collider == "trigger") return true;
    return std::any_of(p.children.begin(), p.children.end(), [](const PrimitiveContent& c) { return HasTrigger(c); });
  }

  // `required` does two jobs: a required list must be present and must hold at least one part,
  // while an optional one may be absent or empty. On a problem the list is returned as far as it
  // was read.
  std::vector<PrimitiveContent> Primitives(const json& o, const std::string& base, const char* key,
                                           bool required) {
    std::vector<PrimitiveContent> out;
    const json* list = r.Array(o, base, key, required, required);
    if (!list) return out;
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i)
      out.push_back(Primitive((*list)[i], At(base, key, i) + "."));
    return out;
  }

  // Reads the swept road surface of a piece. The limits keep the shape to something SampleSurface
  // and the road can use: at most half a turn, less than 60 degrees of lean, and a bounded number
  // of segments.
  SurfaceContent Surface(const json& o, const std::string& base) {
    SurfaceContent s;
    s.length = r.Positive(o, base, "length", s.length);
    s.turn = r.Number(o, base, "turn", 0.0f, false);
    s.rise = r.Number(o, base, "rise", 0.0f, false);
    s.bank = r.Number(o, base, "bank", 0.0f, false);
    if (!r.Failed() && std::fabs(s.bank) >= 60.0f) r.Fail(base + "bank", "must lean less than 60 degrees");
    if (!r.Failed() && std::fabs(s.turn) > 180.0f) r.Fail(base + "turn", "must turn 180 degrees or less");
    s.width = r.Positive(o, base, "width", s.width);
    // Falls back to the width just read, so a piece that does not mention its middle keeps one
    // width throughout. The width must therefore be read first.
    s.middleWidth = r.Positive(o, base, "middleWidth", s.width, false);
    s.thickness = r.Positive(o, base, "thickness", s.thickness, false);
    s.segments = r.IntegerIn(o, base, "segments", 1, kMostSegments, 1, false);
    s.walls = r.NotNegative(o, base, "walls", 0.0f, false);
    s.markings = r.Bool(o, base, "markings", false);
    s.gapStart = r.NotNegative(o, base, "gapStart", 0.0f, false);
    s.gapLength = r.NotNegative(o, base, "gapLength", 0.0f, false);
    // The gap may touch neither end, where neighbouring pieces join. A start of 0.4 and a length
    // of 0.2 end at 0.6 and pass; 0.75 and 0.25 reach 1 and are refused. Without a length, the
    // start is not looked at.
    if (!r.Failed() && s.gapLength > 0.0f && (s.gapStart <= 0.0f || s.gapStart + s.gapLength >= 1.0f))
      r.Fail(base + "gapLength", "the gap must lie inside the piece (fractions of its length)");
    s.finish = r.Text(o, base, "finish", s.finish, false);
    Finish(s.finish, base + "finish");
    s.wallFinish = r.Text(o, base, "wallFinish", s.wallFinish, false);
    // Wall and line finishes are checked only when walls or markings are used, so a plain surface
    // does not need its catalogue to define them. The road's own finish is always checked, even
    // when it is the default.
    if (s.walls > 0.0f) Finish(s.wallFinish, base + "wallFinish");
    s.lineFinish = r.Text(o, base, "lineFinish", s.lineFinish, false);
    if (s.markings) Finish(s.lineFinish, base + "lineFinish");
    return s;
  }

  // Must run after Finishes, because the floor names one of them. If "track" is not an object, the
  // first field read from it reports that.
  void Track(const json& root) {
    const json* t = r.Member(root, "", "track", true);
    if (!t) return;
    TrackSettingsContent& track = content.track;
    track.spawnPosition = r.Vector<3>(*t, "track.", "spawnPosition", track.spawnPosition);
    track.spawnRotation = r.Vector<3>(*t, "track.", "spawnRotation", track.spawnRotation);
    track.floorHeight = r.Number(*t, "track.", "floorHeight", track.floorHeight);
    track.floorSize = r.Vector<2>(*t, "track.", "floorSize", track.floorSize);
    if (!r.Failed() && !(track.floorSize.x > 0 && track.floorSize.y > 0))
      r.Fail("track.floorSize", "must be above 0 both ways");
    track.floorFinish = r.Text(*t, "track.", "floorFinish");
    Finish(track.floorFinish, "track.floorFinish");
    track.scanSpeed = r.Positive(*t, "track.", "scanSpeed", track.scanSpeed);
    track.gridScale = r.Positive(*t, "track.", "gridScale", track.gridScale);
    const json* c = r.Member(*t, "track.", "camera", true);
    if (!c) return;
    LevelCameraContent& cam = track.camera;
    cam.pitch = r.Number(*c, "track.camera.", "pitch", cam.pitch);
    // Both bounds are excluded, so a camera looking straight down at 90 degrees is refused as well
    // as one at exactly 10.
    if (!r.Failed() && !(cam.pitch > 10.0f && cam.pitch < 90.0f))
      r.Fail("track.camera.pitch", "must look down between 10 and 90 degrees");
    cam.yaw = r.Number(*c, "track.camera.", "yaw", cam.yaw, false);
    cam.fieldOfView = r.Positive(*c, "track.camera.", "fieldOfView", cam.fieldOfView);
    cam.blockSize = r.NotNegative(*c, "track.camera.", "blockSize", cam.blockSize);
    cam.levelScreenCenter = r.Vector<2>(*c, "track.camera.", "levelScreenCenter", cam.levelScreenCenter);
    cam.zoomHeight = r.Number(*c, "track.camera.", "zoomHeight", cam.zoomHeight);
    // Compared with the screen centre read just above, so that value has to be read first. With a
    // centre height of 0.5, a zoom height of 0.5 fails and 0.8 passes.
    if (!r.Failed() && !(cam.zoomHeight > cam.levelScreenCenter.y && cam.zoomHeight < 1.0f))
      r.Fail("track.camera.zoomHeight", "must lie between the screen centre's height and 1");
  }

  // Reads one file whole, then refuses any field it did not read.
  void Pieces(const std::string& text) {
    r.SetFile("pieces.json");
    json root;
    if (!r.Parse(text, root)) return;
    PiecesOf(root);
    // Runs while `root` still exists and after everything was read, because a field counts as
    // known only once it has been asked for. After a failure it does nothing, so the first problem
    // stands.
    r.CheckFields(root);
  }

  // Reads finishes and track before the pieces, then goes over the finished catalogue a second
  // time for the rules that need all of it.
  void PiecesOf(const json& root) {
    Finishes(root);
    Track(root);
    const json* list = r.Array(root, "", "pieces", true, true);
    if (!list) return;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
      const json& o = (*list)[i];
      const std::string base = At("", "pieces", i) + ".";
      PieceContent p;
      p.name = r.Name(o, base, "name");
      if (!r.Failed() && !names.insert(p.name).second)
        r.Fail(base + "name", "a second piece named \"" + p.name + "\"");
      p.group = r.Text(o, base, "group");
      // The position in the list decides the group, so inserting a piece in the middle shifts
      // later ones and may make them fail here.
      Group(p.group, static_cast<int>(i), base + "group");
      p.connectStart = r.Vector<3>(o, base, "connectStart", p.connectStart);
      p.connectEnd = r.Vector<3>(o, base, "connectEnd", p.connectEnd);
      p.connectionRotation = r.Vector<3>(o, base, "connectionRotation", p.connectionRotation);
      if (const json* s = r.Member(o, base, "surface", false)) {
        p.surface = Surface(*s, base + "surface.");
        // Only after a clean read: the sampling would otherwise work on fallbacks.
        if (!r.Failed()) Joins(p, base);
      }
      // A piece needs something to show: with a surface the parts are optional, without one at
      // least one part is required.
      p.parts = Primitives(o, base, "parts", !p.surface.has_value());
      if (!r.Failed()) CheckMechanisms(p.parts, p.parts, base, "parts", nullptr, nullptr);
      const json* supports = r.Array(o, base, "supports", true, true);
      // Each support is itself a list of primitives, so its entries have paths with two indices,
      // such as "pieces[3].supports[0][2].". A piece must have at least one support, and no
      // support may be empty.
      for (std::size_t k = 0; supports && k < supports->size() && !r.Failed(); ++k) {
        const std::string sbase = At(base, "supports", k);
        const json& support = (*supports)[k];
        if (!support.is_array() || support.empty()) {
          r.Fail(sbase, "expected a list of primitives");
          break;
        }
        std::vector<PrimitiveContent> parts;
        for (std::size_t j = 0; j < support.size() && !r.Failed(); ++j)
          parts.push_back(Primitive(support[j], sbase + "[" + std::to_string(j) + "]."));
        p.supports.push_back(std::move(parts));
      }
      content.pieces.push_back(std::move(p));
    }
    // Every group must be present so the fixed group starts hold.
    if (!r.Failed() && static_cast<int>(content.pieces.size()) <= kPieceGroups.back().second)
      r.Fail("pieces", "the catalogue must reach the last group (index " +
                           std::to_string(kPieceGroups.back().second) + ")");
    // A second pass, because an elevator may name a piece that comes after its own in the
    // catalogue. Target names are only checked for existence here; whether the target follows on a
    // road is for RoadMechanisms.
    for (std::size_t i = 0; i < content.pieces.size() && !r.Failed(); ++i) {
      MechanismSummary summary;
      Summarise(content.pieces[i].parts, summary);
      for (const std::string& target : summary.elevatorTargets)
        if (!r.Failed() && std::none_of(content.pieces.begin(), content.pieces.end(),
                                        [&](const PieceContent& q) { return q.name == target; }))
          r.Fail(At("", "pieces", i) + ".parts", "an elevator goes to \"" + target + "\", which is no piece");
      // One summary per piece, also for pieces without mechanisms, because RoadMechanisms uses the
      // piece's catalogue index to find it.
      pieceSummaries.push_back(std::move(summary));
    }
  }

  // The group of the index's range must be the piece's group.
  void Group(const std::string& group, int index, const std::string& path) {
    if (r.Failed()) return;
    std::string expected;
    // Keeps the last group whose start is not above the index, which relies on the table being
    // sorted by start. With starts 0, 4 and 10, index 5 takes the first name, then the second, and
    // stays there.
    for (const auto& [name, start] : kPieceGroups)
      if (index >= start) expected = name;
    if (group != expected)
      r.Fail(path, "piece " + std::to_string(index) + " lies in the \"" + expected +
                       "\" group, not \"" + group + "\"");
  }

  // A piece whose stated exit is not where its surface ends would leave a gap or a step.
  void Joins(const PieceContent& p, const std::string& base) {
    // Worked example: length 10 with a turn of 90 degrees has a radius of 10 / 1.5708 = 6.366, so
    // it ends at (6.366, 0, 6.366) turned by 90. A stated exit of (6.37, 0, 6.37) is about 0.005
    // away and passes the tolerance of 0.02.
    const SurfaceSample end = SampleSurface(*p.surface, 1.0f);
    if (glm::distance(end.position, p.connectEnd) > kJoinTolerance) {
      std::ostringstream where;
      where << "the surface ends at (" << end.position.x << ", " << end.position.y << ", "
            << end.position.z << ")";
      r.Fail(base + "connectEnd", where.str());
    } else if (std::fabs(end.yaw - p.connectionRotation.y) > kJoinTolerance ||
               p.connectionRotation.x != 0.0f || p.connectionRotation.z != 0.0f) {
      r.Fail(base + "connectionRotation",
             "the surface ends turned (0, " + std::to_string(end.yaw) + ", 0)");
    }
  }

  // Reads one file whole, then refuses any field it did not read.
  void Accessories(const std::string& text) {
    r.SetFile("accessories.json");
    json root;
    if (!r.Parse(text, root)) return;
    AccessoriesOf(root);
    r.CheckFields(root);
  }

  // Follows the same steps as the pieces, with the finishes that file has already supplied.
  void AccessoriesOf(const json& root) {
    const json* list = r.Array(root, "", "accessories", true, true);
    if (!list) return;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
      const json& o = (*list)[i];
      const std::string base = At("", "accessories", i) + ".";
      AccessoryContent a;
      a.name = r.Name(o, base, "name");
      if (!r.Failed() && !names.insert(a.name).second)
        r.Fail(base + "name", "a second accessory named \"" + a.name + "\"");
      a.tag = r.Text(o, base, "tag", "Untagged", false);
      a.mass = r.NotNegative(o, base, "mass", 0.0f, false);
      a.parts = Primitives(o, base, "parts", true);
      if (!r.Failed()) CheckMechanisms(a.parts, a.parts, base, "parts", nullptr, nullptr);
      if (!r.Failed()) {
        // Goes into the list in step with content.accessories, so that a road's accessory index
        // fits both.
        MechanismSummary summary;
        Summarise(a.parts, summary);
        if (!summary.elevatorTargets.empty())
          r.Fail(base + "parts", "an elevator belongs on a piece (it finds its target among the pieces)");
        accessorySummaries.push_back(std::move(summary));
      }
      // A mass above 0 makes the accessory loose, and it then needs a solid collider on one of its
      // top-level parts; colliders on children do not count for this test. A mass of 0 asks for
      // nothing.
      if (!r.Failed() && a.mass > 0.0f &&
          std::none_of(a.parts.begin(), a.parts.end(),
                       [](const PrimitiveContent& p) { return p.collider != "none" && p.collider != "trigger"; }))
        r.Fail(base + "parts", "a loose accessory needs a solid collider");
      content.accessories.push_back(std::move(a));
    }
  }

  // Reads one file whole, then refuses any field it did not read.
  void Goals(const std::string& text) {
    r.SetFile("goals.json");
    json root;
    if (!r.Parse(text, root)) return;
    GoalsOf(root);
    r.CheckFields(root);
  }

  void GoalsOf(const json& root) {
    const json* list = r.Array(root, "", "goalTypes", true, true);
    if (!list) return;
    // A goal kind is identified by its position, both here and in a road's levelGoal, so the file
    // must list all kinds in the order of kGoalKindNames. The count is checked before the loop,
    // which keeps kGoalKindNames[i] in range.
    if (list->size() != kGoalKindNames.size())
      return r.Fail("goalTypes", "expected one entry per goal kind (" +
                                     std::to_string(kGoalKindNames.size()) + ")");
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
      const std::string base = At("", "goalTypes", i) + ".";
      GoalTypeContent g;
      g.kind = r.Text((*list)[i], base, "kind");
      if (!r.Failed() && g.kind != kGoalKindNames[i])
        r.Fail(base + "kind", "entry " + std::to_string(i) + " must be \"" + kGoalKindNames[i] + "\"");
      g.targetTag = r.Name((*list)[i], base, "targetTag");
      g.stopTime = r.NotNegative((*list)[i], base, "stopTime", 0.0f);
      g.goal = r.Name((*list)[i], base, "goal");
      content.goalTypes.push_back(std::move(g));
    }
  }

  // Gives a position in content.vehicles.vehicles. An absent optional field and a null both give
  // -1 without a problem; a name that is not in the list also gives -1, but with one.
  int VehicleIndex(const json& o, const std::string& base, const char* key, bool required) {
    const json* v = r.Member(o, base, key, required);
    if (!v) return -1;
    if (v->is_null()) return -1;
    if (!v->is_string()) {
      r.Fail(base + key, "expected a vehicle name");
      return -1;
    }
    const std::string name = v->get<std::string>();
    const auto& list = content.vehicles.vehicles;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].name == name) return static_cast<int>(i);
    r.Fail(base + key, "no vehicle named \"" + name + "\"");
    return -1;
  }

  // An entry of a road's piece or accessory list: an index, or a name of the catalogue.
  template <class List>
  int Entry(const json& v, const List& list, const std::string& path, const char* what) {
    if (v.is_number_integer()) {
      // Compared wide: a huge index must not wrap into the catalogue.
      const std::int64_t wide = WideInteger(v);
      // An index of 4294967296 cut to 32 bits would be 0, the first entry; compared wide it is
      // refused. The last valid index is the size less one, and both catalogues hold at least one
      // entry once they have been read without a problem.
      const int index = wide < 0 || wide >= static_cast<std::int64_t>(list.size()) ? -1 : static_cast<int>(wide);
      if (wide < 0 || wide >= static_cast<std::int64_t>(list.size()))
        r.Fail(path, std::string(what) + " index " + std::to_string(wide) +
                         " is outside the catalogue (0.." + std::to_string(list.size() - 1) + ")");
      return index;
    }
    if (v.is_string()) {
      // Names are unique within each catalogue, so the first match is the only one. A number such
      // as 2.0 is neither whole nor a text and falls through to the last problem.
      const std::string name = v.get<std::string>();
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
      r.Fail(path, std::string("no ") + what + " named \"" + name + "\"");
      return -1;
    }
    r.Fail(path, std::string("expected a ") + what + " name or index");
    return -1;
  }

  // Checks a stored program of the form "type,amount,time,programType", with commands parted by
  // colons. It keeps nothing: the text itself is stored by the caller, and this only proves that
  // each command could have been made in the editor. `what` names the program in the problem for
  // an empty one.
  void ReferenceProgram(const std::string& text, const std::string& path, const char* what = "reference") {
    const ProgramContent& programs = content.programs;
    std::size_t begin = 0;
    int commands = 0;
    while (begin < text.size() && !r.Failed()) {
      std::size_t end = text.find(':', begin);
      if (end == std::string::npos) end = text.size();
      const std::string piece = text.substr(begin, end - begin);
      begin = end + 1;
      // Skips the nothing between two colons, so a doubled colon is accepted. Skipped pieces do
      // not count as commands.
      if (piece.empty()) continue;
      float fields[4] = {};
      std::size_t at = 0;
      // The first three fields end at a comma, the fourth takes the rest. Too few fields leave no
      // comma to find; a fifth one stays inside the last field, where the number stops before its
      // end and the command is refused.
      for (int f = 0; f < 4; ++f) {
        const std::size_t comma = f < 3 ? piece.find(',', at) : piece.size();
        const std::string field = piece.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Reads independently of the locale and accepts no leading space or plus sign. Comparing
        // `ptr` with the end of the field refuses trailing characters, so "2s" is not taken for 2.
        const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), fields[f]);
        if (comma == std::string::npos || ec != std::errc() || ptr != field.data() + field.size()) {
          r.Fail(path, "command " + std::to_string(commands + 1) + " (\"" + piece +
                           "\") is not type,amount,time,programType");
          return;
        }
        at = comma + 1;
      }
      const int programType = static_cast<int>(fields[3]);
      // Converting back and comparing refuses a fractional type such as 1.5, which the cast had
      // turned into 1.
      if (programType < 0 || programType >= static_cast<int>(programs.programTypes.size()) ||
          static_cast<float>(programType) != fields[3]) {
        r.Fail(path, "command " + std::to_string(commands + 1) + " names no command type");
        return;
      }
      const CommandTypeContent& type = programs.programTypes[static_cast<std::size_t>(programType)];
      const float m = type.maxStrength;
      // A command type with strengths allows three amounts: 0.33, 0.66 and 1 times its maximum.
      // They are compared exactly with the same float products, so the text must have enough
      // digits to read back as that very float.
      const bool amountOk = type.hasStrength
                                ? (fields[1] == m * 0.33f || fields[1] == m * 0.66f || fields[1] == m)
                                : fields[1] == m;
      if (static_cast<float>(type.type) != fields[0] || !amountOk) {
        r.Fail(path, "command " + std::to_string(commands + 1) +
                         " is not one the editor can make with \"" + type.name + "\"");
        return;
      }
      // A time of 0 is refused, while the maximum itself is allowed.
      if (!(fields[2] > 0.0f) || fields[2] > programs.maxTime) {
        r.Fail(path, "command " + std::to_string(commands + 1) + " lasts outside 0.." +
                         std::to_string(programs.maxTime) + " s");
        return;
      }
      ++commands;
    }
    // Catches an empty text and one made only of colons.
    if (!r.Failed() && commands == 0) r.Fail(path, std::string("the ") + what + " program has no command");
  }

  // Reads one road and turns its names into indices of the catalogues, vehicles and goal kinds,
  // which must all be loaded by then. The checks that look at the road as a whole come last, when
  // all of its lists are known to be valid.
  RoadContent Road(const json& o, const std::string& base) {
    RoadContent road;
    road.name = r.Name(o, base, "name");
    if (!r.Failed() && (road.name.find(';') != std::string::npos || road.name.find('_') != std::string::npos))
      r.Fail(base + "name", "must contain neither \";\" nor \"_\"");
    if (const json* list = r.Array(o, base, "pieces", true, true))
      for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i)
        road.pieces.push_back(Entry((*list)[i], content.pieces, At(base, "pieces", i), "piece"));
    if (const json* list = r.Array(o, base, "accessories", false, false)) {
      for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const json& v = (*list)[i];
        if (v.is_number_integer() && v.get<int>() == -1) {
          road.accessories.push_back(-1);
        } else if (v.is_null()) {
          road.accessories.push_back(-1);
        } else {
          road.accessories.push_back(Entry(v, content.accessories, At(base, "accessories", i), "accessory"));
        }
      }
      // An empty list means no accessories anywhere. Otherwise every piece needs an entry: 38
      // entries for 40 pieces fail, while extra ones at the end are accepted.
      if (!r.Failed() && !road.accessories.empty() && road.accessories.size() < road.pieces.size())
        r.Fail(base + "accessories", "has " + std::to_string(road.accessories.size()) +
                                         " entries for " + std::to_string(road.pieces.size()) +
                                         " pieces (give one per piece, or none at all)");
    }
    const std::string goal = r.Text(o, base, "goal");
    if (!r.Failed()) {
      auto it = std::find(kGoalKindNames.begin(), kGoalKindNames.end(), goal);
      if (it == kGoalKindNames.end()) {
        r.Fail(base + "goal", "no goal kind named \"" + goal + "\"");
      } else {
        road.levelGoal = static_cast<int>(it - kGoalKindNames.begin());
        // Keeps levelGoal a valid index into goalTypes for whoever looks up the goal's settings.
        if (road.levelGoal >= static_cast<int>(content.goalTypes.size()))
          r.Fail(base + "goal", "goal kind without settings in goals.json");
      }
    }
    // Goals a run can meet: a time of at least one physics step, a whole number of commands.
    road.goalTime = r.Number(o, base, "goalTime", 0.0f);
    const float step = content.programs.fixedStep;
    // The lower bound comes from the programs file and not from a constant, so it follows the
    // physics step when that changes.
    if (!r.Failed() && !(road.goalTime >= step && road.goalTime <= kLongestGoalTime))
      r.Fail(base + "goalTime", "must be from one physics step (" + FormatNumber(step) + " s) to " +
                                    FormatNumber(kLongestGoalTime) + " s");
    road.goalCommands = r.Number(o, base, "goalCommands", 0.0f);
    // The value is read as a fractional number, so 3.0 is accepted as well as 3; the comparison
    // with its floor is what refuses 3.5.
    if (!r.Failed() && !(road.goalCommands >= 1.0f && road.goalCommands <= kMostGoalCommands &&
                         road.goalCommands == std::floor(road.goalCommands)))
      r.Fail(base + "goalCommands", "must be a whole number from 1 to " + FormatNumber(kMostGoalCommands));
    road.forceVehicleType = VehicleIndex(o, base, "forceVehicle", false);
    road.challengeTimerExtension =
        r.IntegerIn(o, base, "challengeTimerExtension", 0, static_cast<int>(kLongestGoalTime), 0, false);
    const json* ref = r.Member(o, base, "reference", true);
    if (ref) {
      const std::string rbase = base + "reference.";
      road.reference.vehicleIndex = VehicleIndex(*ref, rbase, "vehicle", true);
      if (!r.Failed()) road.reference.vehicle = (*ref)["vehicle"].get<std::string>();
      road.reference.program = r.Text(*ref, rbase, "program");
      if (!r.Failed()) ReferenceProgram(road.reference.program, rbase + "program");
      // The road's reference run has to use the vehicle that the player will be given, so the two
      // indices must agree when one is imposed. A road that imposes none has -1 and skips the
      // test.
      if (!r.Failed() && road.forceVehicleType >= 0 && road.reference.vehicleIndex != road.forceVehicleType)
        r.Fail(rbase + "vehicle", "the road imposes another vehicle");
    }
    if (const json* car = r.Member(o, base, "scriptedCar", false)) {
      const std::string cbase = base + "scriptedCar.";
      ScriptedCarContent scripted;
      scripted.vehicleIndex = VehicleIndex(*car, cbase, "vehicle", true);
      if (!r.Failed()) scripted.vehicle = (*car)["vehicle"].get<std::string>();
      scripted.program = r.Text(*car, cbase, "program");
      if (!r.Failed()) ReferenceProgram(scripted.program, cbase + "program", "scripted car's");
      scripted.color = r.Colour(*car, cbase, "color", scripted.color);
      road.scriptedCar = std::move(scripted);
    }
    // Runs only after a clean read, because a failed entry is stored as -1 and would be used as an
    // index there.
    if (!r.Failed()) RoadMechanisms(road, base);
    return road;
  }

  // A road must give its mechanisms what they look for: an elevator's target piece later on the
  // road (an earlier one is never found, and the platform would carry the car toward the world's
  // origin), and a spawner exactly when it has a scripted car.
  void RoadMechanisms(const RoadContent& road, const std::string& base) {
    bool spawner = false;
    for (std::size_t d = 0; d < road.pieces.size() && !r.Failed(); ++d) {
      const MechanismSummary& piece = pieceSummaries[static_cast<std::size_t>(road.pieces[d])];
      spawner = spawner || piece.spawner;
      for (const std::string& target : piece.elevatorTargets) {
        bool later = false;
        // Starts behind the piece itself, so a piece cannot be its own target. On a road of lift,
        // straight, top, the lift at 0 finds "top" at 2; with the order turned round it finds
        // nothing and the road is refused.
        for (std::size_t e = d + 1; e < road.pieces.size(); ++e)
          later = later || content.pieces[static_cast<std::size_t>(road.pieces[e])].name == target;
        if (!later)
          r.Fail(At(base, "pieces", d), "its elevator goes to \"" + target + "\", which does not follow it on this road");
      }
    }
    // Entries of -1 stand for no accessory and must be skipped before indexing. Entries beyond the
    // last piece are ignored, so a spawner there does not count.
    for (std::size_t d = 0; d < road.accessories.size() && d < road.pieces.size(); ++d)
      if (road.accessories[d] >= 0)
        spawner = spawner || accessorySummaries[static_cast<std::size_t>(road.accessories[d])].spawner;
    if (r.Failed()) return;
    // If the table had no such kind, the search would give its size, which no road's goal equals,
    // and no road would count as a takedown.
    const bool takedown = road.levelGoal == static_cast<int>(std::find(kGoalKindNames.begin(), kGoalKindNames.end(),
                                                                       "Takedown") - kGoalKindNames.begin());
    if (takedown && !road.scriptedCar) r.Fail(base + "scriptedCar", "a takedown road needs a scripted car to take down");
    else if (road.scriptedCar && !spawner) r.Fail(base + "scriptedCar", "no spawner on the road starts it");
    else if (spawner && !road.scriptedCar) r.Fail(base + "accessories", "a spawner on the road has no scripted car to start");
  }

  // The two name sets are the caller's and live across all packs, so duplicates are found between
  // files as well as within one.
  void Pack(const std::string& file, const std::string& text, std::set<std::string>& packNames,
            std::set<std::string>& roadNames) {
    r.SetFile("packs/" + file);
    json root;
    if (!r.Parse(text, root)) return;
    PackOf(root, packNames, roadNames);
    r.CheckFields(root);
  }

  void PackOf(const json& root, std::set<std::string>& packNames, std::set<std::string>& roadNames) {
    PackContent pack;
    pack.objectName = r.Name(root, "", "objectName");
    if (!r.Failed() && !packNames.insert(pack.objectName).second)
      r.Fail("objectName", "a second pack named \"" + pack.objectName + "\"");
    pack.packName = r.Name(root, "", "packName");
    pack.awardRequirement = r.IntegerIn(root, "", "awardRequirement", 0, std::numeric_limits<int>::max(), 0);
    // Optional: -1 when the pack gives no vehicle.
    pack.vehicleReward = VehicleIndex(root, "", "vehicleReward", false);
    const json* roads = r.Array(root, "", "roads", true, true);
    for (std::size_t i = 0; roads && i < roads->size() && !r.Failed(); ++i) {
      RoadContent road = Road((*roads)[i], At("", "roads", i) + ".");
      // Roads of one name share every stored key: progress would leak between them.
      if (!r.Failed() && !roadNames.insert(road.name).second)
        r.Fail(At("", "roads", i) + ".name", "a second road named \"" + road.name + "\"");
      pack.roads.push_back(std::move(road));
    }
    content.packs.push_back(std::move(pack));
  }

  // Held by reference: the object must outlive the reader and is moved out only after the last
  // read.
  GameContent& content;
  Reader r;
  // Per catalogue entry, in catalogue order.
  std::vector<MechanismSummary> pieceSummaries;
  // The accessories' counterpart, in which only the spawner flag matters, since an accessory with
  // an elevator is refused.
  std::vector<MechanismSummary> accessorySummaries;
};

// Goes from 0 to 1 with no slope at either end: 0.25 gives 0.15625, 0.5 gives 0.5. A sloped piece
// therefore starts and ends level and meets its neighbours without a kink.
float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

// Gives the middle of the surface at the fraction `t` of its length, 0 at the entry and 1 at the
// exit, with yaw and roll in degrees. `length` is measured on the ground: the rise is added on top
// and does not shorten the way along it.
SurfaceSample SampleSurface(const SurfaceContent& surface, float t) {
  SurfaceSample s;
  const float turn = surface.turn * kPi / 180.0f;
  const float a = turn * t;
  // A straight piece would divide by a turn of zero, so it, and anything bent by less than a
  // millionth of a radian, is treated as a line.
  if (std::fabs(turn) < 1e-6f) {
    s.position = {0.0f, 0.0f, surface.length * t};
  } else {
    // An arc of even curvature: heading (sin a, cos a), radius length / turn.
    const float radius = surface.length / turn;
    // A negative turn makes both the radius and the angle negative. For length 10 and -90 degrees
    // the radius is -6.366, which gives x = -6.366 but z = 6.366: still forward, bent to the other
    // side.
    s.position = {radius * (1.0f - std::cos(a)), 0.0f, radius * std::sin(a)};
  }
  s.position.y = surface.rise * SmoothStep(t);
  s.yaw = surface.turn * t;
  // The lean is greatest at the middle and returns to zero at both ends, up to rounding, so banked
  // pieces also join level ones.
  s.roll = surface.bank * std::sin(kPi * t);
  return s;
}

namespace {

// `acrossPacks` off judges the packs given each on its own merits: the rules that tie packs
// together (the first one open from the start) are left for the whole set.
GameContentRead ParseLevels(const LevelTexts& texts, ProgramContent programs, VehicleContent vehicles,
                            bool acrossPacks) {
  GameContent content;
  // Set before the reader is used, since roads check their commands and vehicles against these.
  content.programs = std::move(programs);
  content.vehicles = std::move(vehicles);
  LevelReader reader(content);
  reader.Pieces(texts.pieces);
  if (!reader.r.Failed()) reader.Accessories(texts.accessories);
  if (!reader.r.Failed()) reader.Goals(texts.goals);
  std::set<std::string> packNames, roadNames;
  for (const auto& [file, text] : texts.packs)
    if (!reader.r.Failed()) reader.Pack(file, text, packNames, roadNames);
  if (!reader.r.Failed() && content.packs.empty()) reader.r.Fail("packs", "no level pack");
  // `front()` is reached only when no problem is recorded, and an empty list of packs was made one
  // just above.
  if (acrossPacks && !reader.r.Failed() && content.packs.front().awardRequirement != 0) {
    reader.r.SetFile("packs/" + texts.packs.front().first);
    reader.r.Fail("awardRequirement", "the first pack must be open from the start (0)");
  }
  if (reader.r.Failed()) return {std::nullopt, reader.r.Error()};
  // The reader still refers to `content`, so nothing may be read through it after this move.
  return {std::move(content), {}};
}

}  // namespace

// The form for a complete set of packs, with the rule that the first of them is open from the
// start.
GameContentRead ParseLevelContent(const LevelTexts& texts, ProgramContent programs, VehicleContent vehicles) {
  return ParseLevels(texts, std::move(programs), std::move(vehicles), true);
}

// Reads the shared catalogue only: `texts.packs` is not looked at and the result has no packs,
// which is no problem here.
GameContentRead ParseCatalogueContent(const LevelTexts& texts, ProgramContent programs, VehicleContent vehicles) {
  GameContent content;
  content.programs = std::move(programs);
  content.vehicles = std::move(vehicles);
  LevelReader reader(content);
  reader.Pieces(texts.pieces);
  if (!reader.r.Failed()) reader.Accessories(texts.accessories);
  if (!reader.r.Failed()) reader.Goals(texts.goals);
  if (reader.r.Failed()) return {std::nullopt, reader.r.Error()};
  return {std::move(content), {}};
}

namespace {

// Reads the level files' texts; the line naming what cannot be read, or empty.
std::string ReadLevelTexts(const std::filesystem::path& folder, LevelTexts& texts) {
  // Each name is paired with the place its text goes to. The first file that cannot be read ends
  // the function, so `texts` may then be only partly filled.
  for (const auto& [name, out] : {std::pair<const char*, std::string*>{"pieces.json", &texts.pieces},
                                  {"accessories.json", &texts.accessories},
                                  {"goals.json", &texts.goals}}) {
    ContentFileRead read = ReadContentFile(folder / name);
    if (!read.ok) return read.error;
    *out = std::move(read.text);
  }
  const std::filesystem::path packs = folder / "packs";
  std::error_code ec;
  if (!std::filesystem::is_directory(packs, ec)) return packs.string() + ": is not a folder";
  std::vector<std::filesystem::path> packFiles;
  for (const auto& entry : std::filesystem::directory_iterator(packs, ec)) {
    // Whatever is not a file (a folder, a FIFO, a device) is refused by name, never opened.
    std::error_code status;
    // Applies to every entry, whatever its extension. A regular file that does not end in .json
    // passes this test and is left out just below.
    if (!entry.is_regular_file(status))
      return entry.path().string() + ": is not a regular file";
    if (entry.path().extension() == ".json") packFiles.push_back(entry.path());
  }
  // A folder that cannot be opened sets `ec` and gives an iteration without entries, so the loop
  // is skipped and the problem is found here.
  if (ec) return packs.string() + ": cannot be read";
  // A folder is listed in no fixed order, while the order of packs matters: the first one must be
  // open from the start. The comparison is by characters, so "10_a.json" comes before "2_a.json"
  // unless the numbers are padded.
  std::sort(packFiles.begin(), packFiles.end());
  for (const auto& path : packFiles) {
    ContentFileRead read = ReadContentFile(path);
    if (!read.ok) return read.error;
    texts.packs.emplace_back(path.filename().string(), std::move(read.text));
  }
  return {};
}

}  // namespace

// Stops at the first problem and returns no content in that case. The two loaded parts are moved
// into the result because they are not needed again here.
GameContentRead LoadGameContent(const std::filesystem::path& folder) {
  ProgramContentRead programs = LoadProgramContent(folder / "programs.json");
  if (!programs.content) return {std::nullopt, programs.error};
  VehicleContentRead vehicles = LoadVehicleContent(folder / "vehicles.json");
  if (!vehicles.content) return {std::nullopt, vehicles.error};
  LevelTexts texts;
  if (std::string error = ReadLevelTexts(folder, texts); !error.empty()) return {std::nullopt, error};
  return ParseLevelContent(texts, std::move(*programs.content), std::move(*vehicles.content));
}

// Returns an empty list for a sound folder. Programs, vehicles and the level texts can be read
// independently, so a problem in one does not hide those in the others.
std::vector<std::string> CheckGameContent(const std::filesystem::path& folder) {
  std::vector<std::string> problems;
  ProgramContentRead programs = LoadProgramContent(folder / "programs.json");
  if (!programs.content) problems.push_back(programs.error);
  VehicleContentRead vehicles = LoadVehicleContent(folder / "vehicles.json");
  if (!vehicles.content) problems.push_back(vehicles.error);
  LevelTexts texts;
  if (std::string error = ReadLevelTexts(folder, texts); !error.empty()) problems.push_back(error);
  // The level files cannot be judged without programs and vehicles, so parsing starts only when
  // all of them were read.
  if (!problems.empty()) return problems;
  // Programs and vehicles are copied and not moved, because each pack below is parsed with them
  // again.
  const GameContentRead whole = ParseLevelContent(texts, *programs.content, *vehicles.content);
  if (whole.content) return problems;
  problems.push_back(whole.error);
  // With the shared files sound, each other pack is judged on its own, so every broken one is named.
  if (whole.error.rfind("packs/", 0) != 0) return problems;
  for (const auto& pack : texts.packs) {
    // Each run starts with fresh name sets, so a road name used in two packs shows up only in the
    // whole run. The rule about the first pack is off, as every pack is the first of its own run.
    LevelTexts alone = texts;
    alone.packs = {pack};
    const GameContentRead read = ParseLevels(alone, *programs.content, *vehicles.content, false);
    // If the first and third packs are broken, the whole run named the first; its own run gives
    // the same line, which is skipped, and the third adds a new one.
    if (!read.content && read.error != whole.error) problems.push_back(read.error);
  }
  return problems;
}

}  // namespace voltrix
