/*
 * Describes the editable fields of each kind of mechanism, reads and steps their values as text,
 * and applies edits to the JSON catalogues of pieces and accessories. A static table maps a
 * mechanism kind to its fields, and the helpers then find the value by the field's key. Reading
 * goes through the loaded GameContent, while an edit goes into a copy of the JSON documents at the
 * same MechanismPlace. The edited copy counts only once the loader has accepted its text. When a
 * file is written back, the changed values are spliced into its original text, and the whole
 * document is rewritten where splicing can't express the change.
 */
#include "content/mechanism_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "content/content_json.h"

namespace voltrix {

namespace {

using ojson = nlohmann::ordered_json;

// With no format given, to_chars writes the fewest digits that read back as the same float, so
// 0.1f gives "0.1" rather than its long decimal expansion. A failed conversion gives an empty
// string.
std::string Shortest(float value) {
  char text[32];
  const auto [end, problem] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, problem == std::errc{} ? end : text);
}

// Tests the last five letters, case included, and wants at least one letter before them:
// "zoneColor" passes, a bare "Color" does not.
bool IsColour(const std::string& key) { return key.size() > 5 && key.compare(key.size() - 5, 5, "Color") == 0; }

// An empty `least` or `most` means no bound on that side. `leastOpen` shuts out the lower bound
// itself, while the upper bound is inclusive. A component of -1 marks a plain value; 0 and up pick
// one number of a vector or colour stored under the key.
MechanismField Number(const char* key, std::optional<float> least, bool leastOpen, std::optional<float> most,
                      float step, int component = -1) {
  MechanismField f;
  f.key = key;
  f.component = component;
  f.kind = MechanismFieldKind::Number;
  f.least = least;
  f.leastOpen = leastOpen;
  f.most = most;
  f.step = step;
  return f;
}

// Bounds are kept as floats like any other field's, so Range and Allows need no second path; the
// Integer kind is what adds the whole-number rule.
MechanismField Whole(const char* key, int least, bool leastOpen) {
  MechanismField f = Number(key, static_cast<float>(least), leastOpen, std::nullopt, 1.0f);
  f.kind = MechanismFieldKind::Integer;
  return f;
}

MechanismField Named(const char* key, MechanismFieldKind kind) {
  MechanismField f;
  f.key = key;
  f.kind = kind;
  return f;
}

// A List field whose entries are each like `entry`.
MechanismField Entries(const char* key, MechanismField entry) {
  // Starting from a copy of the entry keeps its bounds on the list field: Whole("layers", 0,
  // false) leaves `least` at 0. The entry's own kind moves to `entry`, since `kind` must now say
  // List.
  MechanismField f = entry;
  f.key = key;
  f.entry = entry.kind;
  f.kind = MechanismFieldKind::List;
  return f;
}

// Gives three fields that share one key and differ in component, so that each number of the vector
// is shown and edited by itself.
void Vector(std::vector<MechanismField>& out, const char* key, float step) {
  for (int c = 0; c < 3; ++c) out.push_back(Number(key, std::nullopt, false, std::nullopt, step, c));
}

// Four fields for r, g, b and a, each from 0 to 1 with both ends allowed.
void Colour(std::vector<MechanismField>& out, const char* key) {
  for (int c = 0; c < 4; ++c) out.push_back(Number(key, 0.0f, false, 1.0f, 0.05f, c));
}

// Built once, on the first call, and constant afterwards, so references into it stay good. A key
// added here also needs its branch in NumberValue, TextValue or ListValue, or it reads as 0 or
// empty, and a vector or colour needs one in WholeValue too. A four-part key must end in "Color",
// because Caption chooses its letters by that.
const std::map<std::string, std::vector<MechanismField>>& Table() {
  static const std::map<std::string, std::vector<MechanismField>> table = [] {
    std::map<std::string, std::vector<MechanismField>> t;
    using K = MechanismFieldKind;
    t["elevator"] = {Named("target", K::Choice), Number("moveSpeed", 0.0f, true, std::nullopt, 0.5f),
                     Named("forceZone", K::Choice), Number("forceAmount", 0.0f, false, std::nullopt, 1.0f),
                     Number("offVolume", 0.0f, false, 1.0f, 0.1f), Number("onVolume", 0.0f, false, 1.0f, 0.1f)};
    t["elevatorStopper"] = {Named("elevator", K::Choice)};
    // The same key may have another kind elsewhere: "target" is free text here but a choice for
    // the elevator, and FieldChoices offers names only for the latter.
    t["pole"] = {Named("target", K::Text), Entries("layers", Whole("layers", 0, false))};
    // Entries has no argument for an upper bound, so it is set on the finished field. Layers run
    // from 0 to 31, the same range FieldChoices lists.
    t["pole"].back().most = 31.0f;
    // Indexing the map makes the empty list on first use, and Vector appends to it; the order of
    // the calls is the order of the fields.
    Vector(t["joint"], "connectionPoint", 0.1f);
    Vector(t["joint"], "axis", 0.1f);
    t["spinLimit"] = {Whole("maxAngularVelocity", 0, true), Whole("iterationCount", 0, true)};
    t["destructionTarget"] = {Named("destroyTag", K::Text)};
    // The colour must come after the assignment above, which replaces the whole list.
    Colour(t["destructionTarget"], "particleColor");
    t["exploder"] = {Named("flame", K::Choice), Named("keepRigid", K::Boolean)};
    Vector(t["exploder"], "explosionRot", 5.0f);
    t["exploder"].push_back(Entries("disable", Named("disable", K::Choice)));
    Vector(t["enemySpawner"], "rotation", 5.0f);
    Colour(t["enemySpawner"], "zoneColor");
    t["enemySpawner"].push_back(Named("zoneFinish", K::Choice));
    t["blink"] = {Number("blinkSpeed", 0.0f, true, std::nullopt, 0.1f), Number("delay", 0.0f, false, std::nullopt, 0.1f)};
    Colour(t["blink"], "emissionColor");
    t["raycastWheel"] = {Named("finish", K::Choice),
                         Number("wheelDiameter", 0.0f, true, std::nullopt, 0.05f),
                         Number("wheelWidth", 0.0f, true, std::nullopt, 0.05f),
                         Number("suspensionDistance", 0.0f, false, std::nullopt, 0.05f),
                         Number("spring", 0.0f, true, std::nullopt, 100.0f),
                         Number("damp", 0.0f, false, std::nullopt, 10.0f),
                         Number("steeringAngle", -60.0f, false, 60.0f, 1.0f),
                         Number("drivingForce", std::nullopt, false, std::nullopt, 10.0f),
                         Number("brakeForce", std::nullopt, false, std::nullopt, 1.0f),
                         Number("dynamicFriction", std::nullopt, false, std::nullopt, 0.1f),
                         Number("frictionSleepVelocity", 0.0f, false, std::nullopt, 0.0001f)};
    // Two components only, so Vector, which makes three, does not fit.
    for (int c = 0; c < 2; ++c) t["scroll"].push_back(Number("scroll", std::nullopt, false, std::nullopt, 0.1f, c));
    t["materialValue"] = {Named("property", K::Text), Number("min", std::nullopt, false, std::nullopt, 0.1f),
                          Number("max", std::nullopt, false, std::nullopt, 0.1f),
                          Number("changeSpeed", 0.0f, true, std::nullopt, 0.1f)};
    t["knock"] = {Number("volumeMult", 0.0f, true, std::nullopt, 0.005f), Number("pitchMin", 0.0f, true, std::nullopt, 0.05f),
                  Number("pitchMax", 0.0f, true, std::nullopt, 0.05f)};
    return t;
  }();
  return table;
}

// Looks up by key alone, without the mechanism's kind, so a key used by two kinds must mean the
// same member in both. An unknown key reads as 0.
float NumberValue(const MechanismContent& m, const MechanismField& f) {
  const std::string& k = f.key;
  // A plain field has component -1; it is raised to 0 so that the index is valid, and the branches
  // for plain values ignore it.
  const auto c = static_cast<glm::length_t>(std::max(f.component, 0));
  if (k == "moveSpeed") return m.moveSpeed;
  if (k == "forceAmount") return m.forceAmount;
  if (k == "offVolume") return m.offVolume;
  if (k == "onVolume") return m.onVolume;
  if (k == "blinkSpeed") return m.blinkSpeed;
  if (k == "wheelDiameter") return m.wheelDiameter;
  if (k == "wheelWidth") return m.wheelWidth;
  if (k == "suspensionDistance") return m.suspensionDistance;
  if (k == "spring") return m.spring;
  if (k == "damp") return m.damp;
  if (k == "steeringAngle") return m.steeringAngle;
  if (k == "drivingForce") return m.drivingForce;
  if (k == "brakeForce") return m.brakeForce;
  if (k == "dynamicFriction") return m.dynamicFriction;
  if (k == "frictionSleepVelocity") return m.frictionSleepVelocity;
  if (k == "scroll") return m.scroll[c];
  if (k == "min") return m.min;
  if (k == "max") return m.max;
  if (k == "changeSpeed") return m.changeSpeed;
  if (k == "volumeMult") return m.volumeMult;
  if (k == "pitchMin") return m.pitchMin;
  if (k == "pitchMax") return m.pitchMax;
  if (k == "delay") return m.delay;
  // Whole numbers travel as floats through this one function; FieldValue and SteppedValue turn
  // them back into integers.
  if (k == "maxAngularVelocity") return static_cast<float>(m.maxAngularVelocity);
  if (k == "iterationCount") return static_cast<float>(m.iterationCount);
  if (k == "connectionPoint") return m.connectionPoint[c];
  if (k == "axis") return m.axis[c];
  if (k == "explosionRot") return m.explosionRot[c];
  if (k == "rotation") return m.rotation[c];
  if (k == "particleColor") return m.particleColor[c];
  if (k == "zoneColor") return m.zoneColor[c];
  if (k == "emissionColor") return m.emissionColor[c];
  return 0.0f;
}

// The whole vector or colour a component belongs to, as it reads now.
std::vector<float> WholeValue(const MechanismContent& m, const std::string& k) {
  // The order x, y, z and r, g, b, a is that of the component numbers, so element c here is the
  // number that a field with component c edits.
  auto three = [](const glm::vec3& v) { return std::vector<float>{v.x, v.y, v.z}; };
  auto four = [](const glm::vec4& v) { return std::vector<float>{v.r, v.g, v.b, v.a}; };
  if (k == "connectionPoint") return three(m.connectionPoint);
  if (k == "axis") return three(m.axis);
  if (k == "explosionRot") return three(m.explosionRot);
  if (k == "rotation") return three(m.rotation);
  if (k == "particleColor") return four(m.particleColor);
  if (k == "zoneColor") return four(m.zoneColor);
  if (k == "emissionColor") return four(m.emissionColor);
  if (k == "scroll") return {m.scroll.x, m.scroll.y};
  // Empty for a key that is no vector or colour; SetMechanismField reports that as "no such
  // number".
  return {};
}

// Serves both Choice and Text fields, which are stored alike as strings.
std::string TextValue(const MechanismContent& m, const std::string& k) {
  if (k == "target") return m.target;
  if (k == "forceZone") return m.forceZone;
  if (k == "elevator") return m.elevator;
  if (k == "destroyTag") return m.destroyTag;
  if (k == "flame") return m.flame;
  if (k == "zoneFinish") return m.zoneFinish;
  if (k == "finish") return m.finish;
  if (k == "property") return m.property;
  return {};
}

// Layers become decimal text so that entries can be compared directly with the strings
// FieldChoices gives.
std::vector<std::string> ListValue(const MechanismContent& m, const std::string& k) {
  if (k == "disable") return m.disable;
  std::vector<std::string> out;
  if (k == "layers")
    for (int layer : m.layers) out.push_back(std::to_string(layer));
  return out;
}

// Returns a pointer into `content`, good only while its lists are left unchanged, or null when
// there is no such owner.
const std::vector<PrimitiveContent>* OwnerParts(const GameContent& content, bool accessory, int owner) {
  if (owner < 0) return nullptr;
  const auto i = static_cast<std::size_t>(owner);
  if (accessory) return i < content.accessories.size() ? &content.accessories[i].parts : nullptr;
  return i < content.pieces.size() ? &content.pieces[i].parts : nullptr;
}

// Follows the path one index per level: {2, 0} means child 0 of the owner's part 2. An empty path
// names no part and gives null.
const PrimitiveContent* PartAt(const GameContent& content, const MechanismPlace& place) {
  const std::vector<PrimitiveContent>* parts = OwnerParts(content, place.accessory, place.owner);
  const PrimitiveContent* part = nullptr;
  for (int index : place.part) {
    // Each index is checked before use, so a place left over from content that has since changed
    // gives null instead of reading past a list.
    if (!parts || index < 0 || index >= static_cast<int>(parts->size())) return nullptr;
    part = &(*parts)[static_cast<std::size_t>(index)];
    parts = &part->children;
  }
  return part;
}

// Goes depth first, with a part's own mechanisms ahead of its children's. `at` is shared by the
// whole recursion and records the path so far: the second mechanism on child 0 of part 1 is listed
// with part {1, 0} and mechanism 1.
void Walk(const std::vector<PrimitiveContent>& parts, MechanismPlace& at, std::vector<PlacedMechanism>& out) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    at.part.push_back(static_cast<int>(i));
    const PrimitiveContent& p = parts[i];
    for (std::size_t k = 0; k < p.mechanisms.size(); ++k) {
      at.mechanism = static_cast<int>(k);
      out.push_back({at, p.name, p.mechanisms[k]});
    }
    Walk(p.children, at, out);
    // Undoes the push above, so that the next sibling's path starts from the parent again.
    at.part.pop_back();
  }
}

// Collects names in the order of the tree. A part that `keep` turns down still has its children
// searched. `keep` is a plain function pointer, so a lambda passed here can't capture anything.
void NamesWhere(const std::vector<PrimitiveContent>& parts, bool (*keep)(const PrimitiveContent&),
                std::vector<std::string>& out) {
  for (const PrimitiveContent& p : parts) {
    if (keep(p)) out.push_back(p.name);
    NamesWhere(p.children, keep, out);
  }
}

// The mechanism's object in a copy of the documents, or null.
ojson* MechanismObject(MechanismDocuments& documents, const MechanismPlace& place) {
  // References, not copies: the pointer returned leads into the caller's documents, and writing
  // through it is how an edit is made.
  ojson& root = place.accessory ? documents.accessories : documents.pieces;
  const char* list = place.accessory ? "accessories" : "pieces";
  // Each member is tested with `contains` before it is indexed, because `[]` on a non-const JSON
  // object would insert a null under a missing key and so change the document during a mere
  // lookup.
  if (!root.is_object() || !root.contains(list) || !root[list].is_array() || place.owner < 0 ||
      place.owner >= static_cast<int>(root[list].size()) || place.part.empty())
    return nullptr;
  ojson* at = &root[list][static_cast<std::size_t>(place.owner)];
  // Only the first step down uses "parts"; below that, nested parts are under "children".
  const char* key = "parts";
  for (int index : place.part) {
    if (!at->is_object() || !at->contains(key) || !(*at)[key].is_array() || index < 0 ||
        index >= static_cast<int>((*at)[key].size()))
      return nullptr;
    at = &(*at)[key][static_cast<std::size_t>(index)];
    key = "children";
  }
  if (!at->is_object() || !at->contains("mechanisms") || !(*at)["mechanisms"].is_array() || place.mechanism < 0 ||
      place.mechanism >= static_cast<int>((*at)["mechanisms"].size()))
    return nullptr;
  ojson* mechanism = &(*at)["mechanisms"][static_cast<std::size_t>(place.mechanism)];
  return mechanism->is_object() ? mechanism : nullptr;
}

// Spells the place as a path into the file for error messages: owner 3 of the pieces, part {1, 0},
// mechanism 2 reads "pieces[3].parts[1].children[0].mechanisms[2]".
std::string PlaceName(const MechanismPlace& place) {
  std::string name = std::string(place.accessory ? "accessories" : "pieces") + "[" + std::to_string(place.owner) + "]";
  const char* key = "parts";
  for (int index : place.part) {
    name += std::string(".") + key + "[" + std::to_string(index) + "]";
    key = "children";
  }
  return name + ".mechanisms[" + std::to_string(place.mechanism) + "]";
}

// Spans of values in a JSON text, found without parsing it into a document: how a field's old
// value is found in a file to write the new one in its place.
class TextSpans {
 public:
  explicit TextSpans(const std::string& text) : t(text) {}

  // Half open: `end` is one past the last character. A span that was not found may be passed on to
  // Member or Element, which then find nothing either, so a chain of lookups needs one check at
  // its end.
  struct Span {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    bool Found() const { return begin != std::string::npos; }
  };

  // The value that begins at or after `at` (after white space).
  Span ValueAt(std::size_t at) const {
    at = Skip(at);
    const std::size_t end = End(at);
    return end == std::string::npos ? Span{} : Span{at, end};
  }
  // The value of member `key` of the object `object`.
  Span Member(Span object, const std::string& key) const { return Member(object, key, false); }
  // Member `key` of `object` whole, with its separating comma: what taking it out removes.
  Span WholeMember(Span object, const std::string& key) const { return Member(object, key, true); }

 private:
  // Walks the members in order, measuring each value with End to get past it. With `whole` false
  // it gives the value's span, with `whole` true the span to delete.
  Span Member(Span object, const std::string& key, bool whole) const {
    if (!object.Found() || t[object.begin] != '{') return {};
    std::size_t at = Skip(object.begin + 1);
    while (at < object.end && t[at] == '"') {
      const std::size_t keyBegin = at;
      const std::size_t keyEnd = End(at);
      if (keyEnd == std::string::npos) return {};
      // Takes off the two quotes: for "kind" starting at 10, keyEnd is 16 and the name is the 4
      // characters from 11. Escapes are left undecoded, so the key is compared as it is spelled in
      // the text.
      const std::string name = t.substr(at + 1, keyEnd - at - 2);
      at = Skip(keyEnd);
      if (at >= t.size() || t[at] != ':') return {};
      const Span value = ValueAt(at + 1);
      if (!value.Found()) return {};
      if (name == key && !whole) return value;
      if (name == key) {
        // The comma before it, or for the first member the one after it.
        std::size_t begin = keyBegin;
        while (begin > object.begin && std::string(" \n\r\t").find(t[begin - 1]) != std::string::npos) --begin;
        // The scan back stops at the opening brace at the latest, so `begin - 1` stays inside the
        // object. In {"a": 1, "b": 2}, taking out "b" removes 7 to 15, comma included, and leaves
        // {"a": 1}.
        if (t[begin - 1] == ',') return {begin - 1, value.end};
        const std::size_t after = Skip(value.end);
        // The first member has no comma before it, so the one after it goes, with the space up to
        // the next key: taking "a" out of {"a": 1, "b": 2} removes 1 to 9 and leaves {"b": 2}. A
        // sole member has no comma to remove.
        return after < t.size() && t[after] == ',' ? Span{keyBegin, Skip(after + 1)} : Span{keyBegin, value.end};
      }
      at = Skip(value.end);
      if (at < t.size() && t[at] == ',') at = Skip(at + 1);
    }
    return {};
  }

 public:
  // Element `index` of the array `array`.
  Span Element(Span array, std::size_t index) const {
    // Earlier elements must be measured one by one to reach `index`; an index past the last
    // element meets the closing bracket and finds nothing.
    if (!array.Found() || t[array.begin] != '[') return {};
    std::size_t at = Skip(array.begin + 1);
    for (std::size_t i = 0; at < array.end && t[at] != ']'; ++i) {
      const Span value = ValueAt(at);
      if (!value.Found()) return {};
      if (i == index) return value;
      at = Skip(value.end);
      if (at < t.size() && t[at] == ',') at = Skip(at + 1);
    }
    return {};
  }

 private:
  std::size_t Skip(std::size_t at) const {
    while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t')) ++at;
    // May be the size of the text, so callers compare with it before they read the character
    // there.
    return at;
  }
  // One past the end of the value at `at`.
  std::size_t End(std::size_t at) const {
    if (at >= t.size()) return std::string::npos;
    if (t[at] == '"') {
      for (std::size_t i = at + 1; i < t.size(); ++i) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        if (t[i] == '\\') ++i;
        else if (t[i] == '"') return i + 1;
      }
      return std::string::npos;
    }
    if (t[at] == '{' || t[at] == '[') {
      // Braces and brackets share one depth count; the value ends where it comes back to 0.
      int depth = 0;
      for (std::size_t i = at; i < t.size(); ++i) {
        // Strings are passed over whole, so a brace or bracket inside a name does not upset the
        // depth.
        if (t[i] == '"') {
          const std::size_t end = End(i);
          if (end == std::string::npos) return end;
          // Left on the closing quote, because the loop's own ++i then moves past it.
          i = end - 1;
        } else if (t[i] == '{' || t[i] == '[') {
          ++depth;
        } else if ((t[i] == '}' || t[i] == ']') && --depth == 0) {
          return i + 1;
        }
      }
      return std::string::npos;
    }
    // A number, true, false or null has no closing mark and runs up to a comma, closing bracket or
    // white space. If it would be empty, there is no value here.
    std::size_t i = at;
    while (i < t.size() && std::string(",]} \n\r\t").find(t[i]) == std::string::npos) ++i;
    return i == at ? std::string::npos : i;
  }
  const std::string& t;
};

// A value as one line of the writer's forms ("3.5", "true", "[1.0, 0.25, 0.45, 1]").
std::string OneLine(const ojson& v) {
  // Arrays are joined here by recursion to stay on one line; other values go through
  // WriteContentJson, so a spliced number looks the same as one in a wholly rewritten file.
  if (v.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + OneLine(v[i]);
    return out + "]";
  }
  std::string text = WriteContentJson(v);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Whether two documents say the same once every number is read as the float the loader reads.
bool SameAsFloats(const nlohmann::json& a, const nlohmann::json& b) {
  // Comes before the type check because JSON holds 1 and 1.0 as different types. Comparing as
  // floats also lets a short "0.1" in the text match a document number that holds the float 0.1f
  // widened to double.
  if (a.is_number() && b.is_number()) return a.get<float>() == b.get<float>();
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!SameAsFloats(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // Equal sizes, with each key of `a` present in `b`, mean the two have the same keys. The
    // `contains` test must come first, as a const object may not be indexed by a missing key.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !SameAsFloats(it.value(), b[it.key()])) return false;
    return true;
  }
  return a == b;
}

// Replaces the characters from `begin` up to `end` of the original text. Equal ends make it an
// insertion, and an empty `text` a deletion.
struct TextEdit {
  std::size_t begin, end;
  std::string text;
};

// The text edits that turn the mechanisms of `saved` into those of `edited` (parts at `path` of
// the text); false when the two differ in anything else.
bool MechanismEdits(const TextSpans& spans, TextSpans::Span partsSpan, const ojson& saved, const ojson& edited,
                    std::vector<TextEdit>& out) {
  // Lists of unequal length can't be matched part by part, so they pass only if there is nothing
  // to change. After a false result `out` may already hold some edits, and the caller must drop
  // them.
  if (!saved.is_array() || !edited.is_array() || saved.size() != edited.size()) return saved == edited;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const ojson& a = saved[i];
    const ojson& b = edited[i];
    if (a == b) continue;
    if (!a.is_object() || !b.is_object()) return false;
    const TextSpans::Span part = spans.Element(partsSpan, i);
    // Parts may differ only in their mechanisms and children: a new or changed member of any other
    // name fails here, and a member that has vanished fails in the loop below.
    for (auto it = b.begin(); it != b.end(); ++it)
      if (it.key() != "mechanisms" && it.key() != "children" && (!a.contains(it.key()) || a[it.key()] != it.value())) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key())) return false;
    // Nested parts are handled by the same function, with the span of this part's "children" as
    // the new starting point.
    if (a.contains("children") && !MechanismEdits(spans, spans.Member(part, "children"), a["children"], b["children"], out))
      return false;
    if (!a.contains("mechanisms") || a["mechanisms"] == b["mechanisms"]) continue;
    const ojson& before = a["mechanisms"];
    const ojson& after = b["mechanisms"];
    // Mechanisms are matched by index, so adding or removing a whole mechanism is left to the full
    // rewrite.
    if (!before.is_array() || before.size() != after.size()) return false;
    const TextSpans::Span list = spans.Member(part, "mechanisms");
    for (std::size_t m = 0; m < before.size(); ++m) {
      if (before[m] == after[m]) continue;
      if (!before[m].is_object() || !after[m].is_object()) return false;
      const TextSpans::Span object = spans.Element(list, m);
      // New members are inserted right after the value of "kind", so a changed mechanism without
      // that member can't be spliced.
      const TextSpans::Span kind = spans.Member(object, "kind");
      if (!kind.Found()) return false;
      // Members that are gone from the edited mechanism, such as a list whose last entry was
      // removed, are cut out together with a comma.
      for (auto it = before[m].begin(); it != before[m].end(); ++it) {
        if (after[m].contains(it.key())) continue;
        const TextSpans::Span gone = spans.WholeMember(object, it.key());
        if (!gone.Found()) return false;
        out.push_back({gone.begin, gone.end, ""});
      }
      for (auto it = after[m].begin(); it != after[m].end(); ++it) {
        const std::string value = OneLine(it.value());
        if (!before[m].contains(it.key())) {
          // An insertion: {"kind": "pole"} given layers [3] becomes {"kind": "pole", "layers":
          // [3]}. Dumping the key through JSON adds its quotes and any escapes.
          out.push_back({kind.end, kind.end, ", " + ojson(it.key()).dump() + ": " + value});
        } else if (before[m][it.key()] != it.value()) {
          // Only the value's own characters are replaced; the key and the spacing around it stay
          // as they are in the file.
          const TextSpans::Span old = spans.Member(object, it.key());
          if (!old.Found()) return false;
          out.push_back({old.begin, old.end, value});
        }
      }
    }
  }
  return true;
}

// The documents edited, read again with the level texts beside them: the loader judges them.
MechanismEdit Judged(MechanismDocuments edited, const LevelTexts& others, const GameContent& content) {
  // The other level texts stay as given; only the two catalogues are swapped for the edited ones,
  // so a change that breaks a reference elsewhere in the level can be refused too.
  LevelTexts texts = others;
  texts.pieces = PiecesText(edited);
  texts.accessories = AccessoriesText(edited);
  const GameContentRead read = ParseLevelContent(texts, content.programs, content.vehicles);
  // The content read is used only for its verdict and then dropped. On failure the loader's own
  // message goes back to the caller, and the edited documents do not.
  if (!read.content) return {std::nullopt, read.error};
  return {std::move(edited), {}};
}

}  // namespace

// `saved` must be the document that `original` parses to, since positions in it are used to find
// places in the text. The result is the original itself if nothing changed, the original with
// small edits if only mechanisms changed, and otherwise the whole document written afresh.
std::string CatalogueFileText(const std::string& original, const ojson& saved, const ojson& edited) {
  const std::string whole = WriteContentJson(edited);
  if (saved == edited) return original;
  const char* listKey = saved.contains("pieces") ? "pieces" : saved.contains("accessories") ? "accessories" : nullptr;
  if (!listKey || !saved.is_object() || !edited.is_object()) return whole;
  for (auto it = edited.begin(); it != edited.end(); ++it)
    if (it.key() != listKey && (!saved.contains(it.key()) || saved[it.key()] != it.value())) return whole;
  const ojson& before = saved[listKey];
  const ojson& after = edited[listKey];
  if (!before.is_array() || !after.is_array() || before.size() != after.size()) return whole;
  const TextSpans spans(original);
  const TextSpans::Span list = spans.Member(spans.ValueAt(0), listKey);
  std::vector<TextEdit> edits;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (!before[i].is_object() || !after[i].is_object()) return whole;
    // Only an owner's "parts" may differ. Together with the size check further down, this means
    // that no other member was added, changed or removed.
    for (auto it = after[i].begin(); it != after[i].end(); ++it)
      if (it.key() != "parts" && (!before[i].contains(it.key()) || before[i][it.key()] != it.value())) return whole;
    const TextSpans::Span owner = spans.Element(list, i);
    if (!before[i].contains("parts") || !after[i].contains("parts") || before[i].size() != after[i].size() ||
        !MechanismEdits(spans, spans.Member(owner, "parts"), before[i]["parts"], after[i]["parts"], edits))
      return whole;
  }
  // Applied from the back of the text to the front: an edit at 900 moves nothing at 100, so the
  // offsets measured in the original stay right for the edits still to come.
  std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.begin > b.begin; });
  std::string text = original;
  for (const TextEdit& e : edits) text.replace(e.begin, e.end - e.begin, e.text);
  // The text written must read as the document edited, whatever the file's own layout.
  const nlohmann::json reread = nlohmann::json::parse(text, nullptr, false);
  // The edited document is dumped and parsed again to get the same unordered JSON type as
  // `reread`, which leaves the order of the members out of the comparison.
  if (reread.is_discarded() || !SameAsFloats(reread, nlohmann::json::parse(edited.dump()))) return whole;
  return text;
}

// Component 1 of "axis" gives "axis.y", component 3 of "zoneColor" gives "zoneColor.a", and a
// plain field gives its bare key.
std::string MechanismField::Caption() const {
  if (component < 0) return key;
  const char* names = IsColour(key) ? "rgba" : "xyz";
  return key + "." + names[component];
}

std::string MechanismField::Range() const {
  std::string words;
  if (least && most) {
    // With the table's bounds, steeringAngle reads "-60 to 60"; a field with an open lower bound
    // of 0 and no upper one, such as blinkSpeed, takes the next branch and reads "above 0".
    words = (leastOpen ? "above " : "") + Shortest(*least) + " to " + Shortest(*most);
  } else if (least) {
    words = leastOpen ? "above " + Shortest(*least) : Shortest(*least) + " or more";
  } else if (most) {
    words = Shortest(*most) + " or less";
  }
  // An Integer field says so even without bounds: iterationCount reads "whole, above 0". A Number
  // without bounds gives an empty string.
  if (kind == MechanismFieldKind::Integer) return words.empty() ? "whole" : "whole, " + words;
  return words;
}

// Zero is refused for moveSpeed, whose lower bound is open, and allowed for offVolume, whose range
// of 0 to 1 is closed. SetMechanismField does not ask this; there the loader decides.
bool MechanismField::Allows(float value) const {
  if (!std::isfinite(value)) return false;
  if (least && (leastOpen ? !(value > *least) : !(value >= *least))) return false;
  if (most && !(value <= *most)) return false;
  return kind != MechanismFieldKind::Integer || value == std::floor(value);
}

// Lists the mechanisms in Walk's order, each with the place that the editing functions take. An
// owner that does not exist gives an empty list.
std::vector<PlacedMechanism> MechanismsOf(const GameContent& content, bool accessory, int owner) {
  std::vector<PlacedMechanism> out;
  const std::vector<PrimitiveContent>* parts = OwnerParts(content, accessory, owner);
  if (!parts) return out;
  MechanismPlace at;
  at.accessory = accessory;
  at.owner = owner;
  Walk(*parts, at, out);
  return out;
}

// Returns a reference, so an unknown kind needs a lasting empty list to refer to; `none` is static
// for that reason.
const std::vector<MechanismField>& MechanismFields(const std::string& kind) {
  static const std::vector<MechanismField> none;
  const auto found = Table().find(kind);
  return found == Table().end() ? none : found->second;
}

// What is offered depends on the field's key, and for some keys also on where the mechanism sits.
// Text, number and boolean fields have no choices, whatever their key.
std::vector<std::string> FieldChoices(const GameContent& content, const MechanismPlace& place,
                                      const MechanismField& field) {
  std::vector<std::string> out;
  if (field.kind != MechanismFieldKind::Choice && field.kind != MechanismFieldKind::List) return out;
  if (field.key == "disable") {
    // The loader finds a hidden part anywhere under the exploder's own.
    if (const PrimitiveContent* part = PartAt(content, place))
      NamesWhere(part->children, [](const PrimitiveContent&) { return true; }, out);
  } else if (field.key == "layers") {
    for (int layer = 0; layer <= 31; ++layer) out.push_back(std::to_string(layer));
  } else if (field.key == "target") {
    // Names pieces even when the mechanism itself belongs to an accessory.
    for (const PieceContent& p : content.pieces) out.push_back(p.name);
  } else if (field.key == "forceZone") {
    // Searches below the mechanism's own part, not the part itself, and offers only parts whose
    // collider is "box" or "trigger".
    if (const PrimitiveContent* part = PartAt(content, place))
      NamesWhere(part->children, [](const PrimitiveContent& p) { return p.collider == "box" || p.collider == "trigger"; }, out);
  } else if (field.key == "elevator") {
    // Searches all parts of the same owner, at any depth, for those that carry an elevator
    // mechanism; unlike a force zone, the part need not lie below this one.
    if (const std::vector<PrimitiveContent>* parts = OwnerParts(content, place.accessory, place.owner))
      NamesWhere(*parts, [](const PrimitiveContent& p) {
        for (const MechanismContent& m : p.mechanisms)
          if (m.kind == "elevator") return true;
        return false;
      }, out);
  } else if (field.key == "flame" || field.key == "zoneFinish" || field.key == "finish") {
    for (const auto& [name, finish] : content.finishes) out.push_back(name);
  }
  return out;
}

// Gives the text that SetMechanismField can read back for the same field, except for lists, which
// are joined for display and edited by entry.
std::string FieldValue(const MechanismContent& mechanism, const MechanismField& field) {
  switch (field.kind) {
    case MechanismFieldKind::Number: return Shortest(NumberValue(mechanism, field));
    // Goes through an integer because to_string on the float would write 3 as "3.000000".
    case MechanismFieldKind::Integer: return std::to_string(static_cast<long>(NumberValue(mechanism, field)));
    case MechanismFieldKind::Boolean: return field.key == "keepRigid" && mechanism.keepRigid ? "true" : "false";
    case MechanismFieldKind::Choice:
    case MechanismFieldKind::Text: return TextValue(mechanism, field.key);
    case MechanismFieldKind::List: {
      std::string joined;
      // The separator goes in once something has been joined, so layers 0 and 3 read "0, 3" and an
      // empty list reads as an empty string.
      for (const std::string& entry : ListValue(mechanism, field.key)) joined += (joined.empty() ? "" : ", ") + entry;
      return joined;
    }
  }
  return {};
}

std::vector<std::string> FieldEntries(const MechanismContent& mechanism, const MechanismField& field) {
  if (field.kind != MechanismFieldKind::List) return {};
  return ListValue(mechanism, field.key);
}

std::string SteppedEntry(const GameContent& content, const MechanismPlace& place, const MechanismField& field,
                         const std::string& entry, int dir) {
  const std::vector<std::string> choices = FieldChoices(content, place, field);
  // Without choices the entry stays as it is; this also keeps the modulo below from dividing by
  // zero.
  if (choices.empty()) return entry;
  const auto n = static_cast<int>(choices.size());
  const auto found = std::find(choices.begin(), choices.end(), entry);
  // An entry that is no choice steps onto the first (or, going down, the last) of them.
  if (found == choices.end()) return choices[dir > 0 ? 0 : choices.size() - 1];
  const int at = static_cast<int>(found - choices.begin());
  // The remainder of a negative number is negative in C++, so n is added before the second modulo:
  // from layer 0 of 32 with dir -1, -1 becomes 31 and the step wraps to the last layer.
  return choices[static_cast<std::size_t>(((at + dir) % n + n) % n)];
}

// Finds an entry to propose for adding to a list: with layers 0 and 1 listed it gives "2". An
// empty result means that nothing is left to offer, and EditMechanismList refuses an empty entry.
std::string UnlistedEntry(const GameContent& content, const PlacedMechanism& mechanism, const MechanismField& field) {
  const std::vector<std::string> listed = FieldEntries(mechanism.mechanism, field);
  for (const std::string& choice : FieldChoices(content, mechanism.place, field))
    if (std::find(listed.begin(), listed.end(), choice) == listed.end()) return choice;
  return {};
}

// Only works out the new text and changes nothing. The field's bounds play no part here; Allows
// answers whether a number lies within them.
std::string SteppedValue(const GameContent& content, const MechanismPlace& place, const MechanismContent& mechanism,
                         const MechanismField& field, int dir) {
  switch (field.kind) {
    case MechanismFieldKind::Number: {
      // Whole ten-thousandths, so steps of 0.1 do not gather float dust.
      const float stepped = NumberValue(mechanism, field) + static_cast<float>(dir) * field.step;
      // For example 0.8f + 0.1f gives 0.90000004; times 10000 and rounded that is 9000, and the
      // division gives 0.9, shown as "0.9".
      return Shortest(std::round(stepped * 10000.0f) / 10000.0f);
    }
    case MechanismFieldKind::Integer:
      // Steps by `dir` itself, without going through field.step.
      return std::to_string(static_cast<long>(NumberValue(mechanism, field)) + dir);
    case MechanismFieldKind::Boolean: return FieldValue(mechanism, field) == "true" ? "false" : "true";
    case MechanismFieldKind::Choice: {
      const std::vector<std::string> choices = FieldChoices(content, place, field);
      // No choices leaves the value unchanged and keeps n from being zero in the modulo below.
      if (choices.empty()) return FieldValue(mechanism, field);
      const std::string now = FieldValue(mechanism, field);
      const auto n = static_cast<int>(choices.size());
      int at = 0;
      for (int i = 0; i < n; ++i)
        if (choices[static_cast<std::size_t>(i)] == now) at = i;
      // Wraps at both ends: with three choices, a step up from index 2 gives 0 and a step down
      // from 0 gives 2.
      return choices[static_cast<std::size_t>(((at + dir) % n + n) % n)];
    }
    case MechanismFieldKind::Text:
    // Free text has no next value, and a list is stepped one entry at a time through SteppedEntry.
    case MechanismFieldKind::List: return FieldValue(mechanism, field);
  }
  return {};
}

// Stops at the first file that fails, so the caller gets both documents or one error. The ordered
// JSON type keeps members in the file's order, so that writing a document back does not shuffle
// them.
MechanismDocumentsRead ReadMechanismDocuments(const std::filesystem::path& folder) {
  MechanismDocuments documents;
  for (const auto& [name, out] : {std::pair<const char*, ojson*>{"pieces.json", &documents.pieces},
                                  {"accessories.json", &documents.accessories}}) {
    const ContentFileRead read = ReadContentFile(folder / name);
    if (!read.ok) return {std::nullopt, read.error};
    *out = ojson::parse(read.text, nullptr, false);
    // Only the outermost object is checked here; MechanismObject checks the levels below when a
    // place is looked up.
    if (out->is_discarded() || !out->is_object()) return {std::nullopt, (folder / name).string() + ": is not a JSON object"};
  }
  return {std::move(documents), {}};
}

// Judged feeds these same texts to the loader, so an edit is tested in the form the writer gives
// it.
std::string PiecesText(const MechanismDocuments& documents) { return WriteContentJson(documents.pieces); }
std::string AccessoriesText(const MechanismDocuments& documents) { return WriteContentJson(documents.accessories); }

// Works on a copy, so the caller's documents are untouched whether the edit succeeds or fails. The
// text is turned into JSON of the field's kind, put in place, and handed to the loader for the
// verdict.
MechanismEdit SetMechanismField(const MechanismDocuments& documents, const MechanismPlace& place,
                                const MechanismField& field, const std::string& value, const LevelTexts& others,
                                const GameContent& content) {
  MechanismDocuments edited = documents;
  ojson* mechanism = MechanismObject(edited, place);
  const std::string where = std::string(place.accessory ? "accessories.json: " : "pieces.json: ") + PlaceName(place) +
                            "." + field.Caption() + ": ";
  if (!mechanism) return {std::nullopt, where + "no such mechanism"};
  ojson typed;
  switch (field.kind) {
    case MechanismFieldKind::Number: {
      float number = 0.0f;
      const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), number);
      // The number must use up the whole text, so "3.5m" is refused where from_chars alone would
      // stop at the m. from_chars also reads "inf" and "nan", hence the test for a finite value.
      if (value.empty() || problem != std::errc{} || end != value.data() + value.size() || !std::isfinite(number))
        return {std::nullopt, where + "\"" + value + "\" is not a number"};
      typed = ContentNumber(number);
      break;
    }
    case MechanismFieldKind::Integer: {
      long number = 0;
      const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), number);
      // `long` is wider than `int` on some platforms, so the limits are tested explicitly:
      // 3000000000 fits a 64-bit long but is refused here.
      if (value.empty() || problem != std::errc{} || end != value.data() + value.size() ||
          number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return {std::nullopt, where + "\"" + value + "\" is not a whole number"};
      typed = number;
      break;
    }
    case MechanismFieldKind::Boolean:
      if (value != "true" && value != "false") return {std::nullopt, where + "expected true or false"};
      typed = value == "true";
      break;
    case MechanismFieldKind::Choice:
    case MechanismFieldKind::Text: typed = value; break;
    case MechanismFieldKind::List: return {std::nullopt, where + "a list is changed an entry at a time"};
  }
  if (field.component >= 0) {
    // A vector the file leaves to its default is written whole, with the one number changed.
    ojson& whole = (*mechanism)[field.key];
    // Takes the values from the loaded content, since the file may not hold them; `content` must
    // therefore have been loaded from these documents, or the other components would be filled
    // with stale numbers.
    std::vector<float> now;
    for (const PlacedMechanism& m : MechanismsOf(content, place.accessory, place.owner))
      if (m.place == place) now = WholeValue(m.mechanism, field.key);
    // Indexing a missing key has just made it null, which is no array, so the current values go in
    // first. If the file omits "axis" and it reads 0, 1, 0, setting x to 1 writes 1, 1, 0. An
    // array that is already long enough keeps its other numbers.
    if (!whole.is_array() || whole.size() <= static_cast<std::size_t>(field.component)) {
      whole = ojson::array();
      for (float v : now) whole.push_back(ContentNumber(v));
    }
    // Still too short when the place is not in `content` or the key has no vector value.
    if (whole.size() <= static_cast<std::size_t>(field.component)) return {std::nullopt, where + "no such number"};
    whole[static_cast<std::size_t>(field.component)] = typed;
  } else {
    (*mechanism)[field.key] = typed;
  }
  return Judged(std::move(edited), others, content);
}

// Adds, removes or replaces one entry in a copy of the documents, then lets the loader judge the
// result as SetMechanismField does.
MechanismEdit EditMechanismList(const MechanismDocuments& documents, const MechanismPlace& place,
                                const MechanismField& field, const MechanismListChange& change,
                                const LevelTexts& others, const GameContent& content) {
  MechanismDocuments edited = documents;
  ojson* mechanism = MechanismObject(edited, place);
  const std::string where = std::string(place.accessory ? "accessories.json: " : "pieces.json: ") + PlaceName(place) +
                            "." + field.key;
  if (!mechanism) return {std::nullopt, where + ": no such mechanism"};
  if (field.kind != MechanismFieldKind::List) return {std::nullopt, where + ": is not a list"};
  // A list that the file leaves out counts as empty, so adding to it creates it.
  ojson list = mechanism->contains(field.key) ? (*mechanism)[field.key] : ojson::array();
  if (!list.is_array()) return {std::nullopt, where + ": expected a list"};
  const bool add = change.kind == MechanismListChange::Kind::Add;
  // Adding ignores change.index and uses the next free position, so an error on adding to a list
  // of two entries names entry [2].
  const int at = add ? static_cast<int>(list.size()) : change.index;
  const std::string entryWhere = where + "[" + std::to_string(at) + "]: ";
  if (!add && (at < 0 || at >= static_cast<int>(list.size()))) return {std::nullopt, entryWhere + "no such entry"};
  if (change.kind == MechanismListChange::Kind::Remove) {
    list.erase(static_cast<std::size_t>(at));
  } else {
    ojson typed;
    const std::string& value = change.entry;
    // `kind` is List for these fields, so the type of an entry comes from `entry`: layers are
    // stored as JSON numbers, names as strings.
    if (field.entry == MechanismFieldKind::Integer) {
      long number = 0;
      const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (value.empty() || problem != std::errc{} || end != value.data() + value.size() ||
          number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return {std::nullopt, entryWhere + "\"" + value + "\" is not a whole number"};
      typed = number;
    } else {
      if (value.empty()) return {std::nullopt, entryWhere + "an entry needs a name"};
      typed = value;
    }
    if (add) list.push_back(typed);
    else list[static_cast<std::size_t>(at)] = typed;
  }
  // An empty list says what leaving it out says (every layer, no part hidden).
  if (list.empty()) mechanism->erase(field.key);
  else (*mechanism)[field.key] = list;
  return Judged(std::move(edited), others, content);
}

// Fills only the pieces, accessories and goals, and uses the catalogue parser instead of the level
// one that Judged calls. Programs and vehicles are taken from content that is already loaded.
GameContentRead ReadCatalogue(const MechanismDocuments& documents, const std::string& goalsText,
                              const GameContent& content) {
  LevelTexts texts;
  texts.pieces = PiecesText(documents);
  texts.accessories = AccessoriesText(documents);
  texts.goals = goalsText;
  return ParseCatalogueContent(texts, content.programs, content.vehicles);
}

}  // namespace voltrix
