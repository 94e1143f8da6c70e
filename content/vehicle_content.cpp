/*
 * Turns the text of vehicles.json into a checked VehicleContent, or into an error naming the place
 * that is wrong. One reader is passed through all the steps and carries the failure state, so the
 * helpers return plain values that mean nothing once it has failed. The tuning is read first, then
 * the class table, the finishes and the vehicles, whose models refer back to the finishes. The
 * content is handed out only if the reader has not failed by the end, which is why half-filled
 * structs may be built along the way.
 */
#include "content/vehicle_content.h"

#include <algorithm>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "content/content_json.h"

namespace voltrix {

namespace {

using nlohmann::json;

// The most sides a round part may have, and skid-mark sections a wheel may keep: beyond these a
// mistyped number only costs memory and frame time.
constexpr int kMostSides = 256;
constexpr int kMostSkidSections = 100000;

using Reader = ContentReader;

// A class named by its text; -1 (and a failure) for an unknown name.
int ClassName(Reader& r, const json& object, const std::string& base, const char* key) {
  // The reader may already have failed on an earlier field; then -1 comes back without a second
  // complaint, even for a known name.
  const std::string name = r.Text(object, base, key);
  if (r.Failed()) return -1;
  const auto it = std::find(kVehicleClassNames.begin(), kVehicleClassNames.end(), name);
  if (it == kVehicleClassNames.end()) {
    // The names in this message are written out by hand and must follow any change to
    // kVehicleClassNames.
    r.Fail(base + key, "\"" + name + "\" is not a vehicle class (muscle, offroad, van, sedan, utility, super)");
    return -1;
  }
  // The position in the list is the class number: "van" is third and gives 2.
  return static_cast<int>(it - kVehicleClassNames.begin());
}

// Zero is the fallback handed to the reader. Only a part's rotation is read with `required` false;
// sizes and positions must be present.
glm::vec3 Xyz(Reader& r, const json& o, const std::string& base, const char* key, bool required = true) {
  return r.Vector<3>(o, base, key, glm::vec3(0.0f), required);
}

// Reads the shared values with their sign rules. It runs to the end even after a failure, so the
// caller must ask the reader before using the result.
VehicleTuningContent ReadTuning(Reader& r, const json& t) {
  const std::string b = "tuning.";
  VehicleTuningContent tuning;
  tuning.mass = r.Positive(t, b, "mass");
  tuning.drag = r.NotNegative(t, b, "drag");
  tuning.angularDrag = r.NotNegative(t, b, "angularDrag");
  tuning.fullStopThreshold = r.NotNegative(t, b, "fullStopThreshold");
  tuning.fullStopForce = r.Negative(t, b, "fullStopForce", "must be below 0, so that it opposes motion");
  tuning.bodyThrottleRotate = r.Number(t, b, "bodyThrottleRotate");
  tuning.bodyBrakeRotate = r.Number(t, b, "bodyBrakeRotate");
  tuning.bodyTiltSpeed = r.NotNegative(t, b, "bodyTiltSpeed");
  tuning.bodySteerRotate = r.Number(t, b, "bodySteerRotate");
  tuning.centerOfMass = Xyz(r, t, b, "centerOfMass");
  tuning.suspensionDistance = r.Positive(t, b, "suspensionDistance");
  tuning.spring = r.Positive(t, b, "spring");
  tuning.damp = r.NotNegative(t, b, "damp");
  tuning.frictionSleepVelocity = r.NotNegative(t, b, "frictionSleepVelocity");
  tuning.dynamicFriction = r.Negative(t, b, "dynamicFriction", "must be below 0, so that friction opposes the slip");
  // A null list means it could not be used, and the curve stays empty; the 1 asks for at least one
  // key.
  if (const json* keys = r.List(t, b, "frictionCurve", 1)) {
    for (std::size_t i = 0; i < keys->size() && !r.Failed(); ++i) {
      const json& key = (*keys)[i];
      const std::string path = b + "frictionCurve[" + std::to_string(i) + "]";
      // The order of the tests matters: the elements may be indexed only once the key is known to
      // be an array of two.
      if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
        r.Fail(path, "expected two numbers (slip speed, factor)");
        break;
      }
      const glm::vec2 point = r.VectorOf<2>(key, path, glm::vec2(0.0f));
      if (r.Failed()) break;
      // The first key has no predecessor to compare with. After it slip must rise strictly, so a
      // key at 0.5 following another at 0.5 is refused as well.
      if (point.y < 0.0f) r.Fail(path, "the factor must not be below 0 (the sign is dynamicFriction's)");
      else if (!tuning.frictionCurve.empty() && !(point.x > tuning.frictionCurve.back().x))
        r.Fail(path, "slip speeds must increase along the curve");
      // A refused point is stored too, but the loop stops on the failure and the content is then
      // dropped.
      tuning.frictionCurve.push_back(point);
    }
  }
  tuning.minSkidVelocity = r.NotNegative(t, b, "minSkidVelocity");
  tuning.maxSkidVelocity = r.Positive(t, b, "maxSkidVelocity");
  tuning.skidMarkSections = r.IntegerIn(t, b, "skidMarkSections", 2, kMostSkidSections, 0);
  tuning.skidMarkWidth = r.Positive(t, b, "skidMarkWidth");
  tuning.skidFadeDelay = r.NotNegative(t, b, "skidFadeDelay");
  tuning.skidFadeDuration = r.Positive(t, b, "skidFadeDuration");
  return tuning;
}

// Reads one model, with `b` as the path prefix for its errors. The finishes must be complete
// beforehand, since part finishes are looked up in them.
VehicleModelContent ReadModel(Reader& r, const json& m, const std::string& b,
                              const std::map<std::string, glm::vec4>& finishes) {
  VehicleModelContent model;
  model.wheelDiameter = r.Positive(m, b, "wheelDiameter");
  model.wheelWidth = r.Positive(m, b, "wheelWidth");
  model.halfTrack = r.Positive(m, b, "halfTrack");
  model.frontAxle = r.Number(m, b, "frontAxle");
  model.backAxle = r.Number(m, b, "backAxle");
  // Asking the reader first keeps this check from judging values left by a failed read; the same
  // guard precedes the other follow-up checks. Equal axle positions are refused too.
  if (!r.Failed() && !(model.frontAxle > model.backAxle)) r.Fail(b + "frontAxle", "must lie ahead of backAxle");
  model.colliderSize = Xyz(r, m, b, "colliderSize");
  if (!r.Failed() && !(model.colliderSize.x > 0 && model.colliderSize.y > 0 && model.colliderSize.z > 0))
    r.Fail(b + "colliderSize", "every edge must be above 0");
  model.colliderCenter = Xyz(r, m, b, "colliderCenter");
  if (const json* parts = r.List(m, b, "parts", 1)) {
    for (std::size_t i = 0; i < parts->size() && !r.Failed(); ++i) {
      const json& p = (*parts)[i];
      const std::string pb = b + "parts[" + std::to_string(i) + "].";
      VehiclePartContent part;
      part.shape = r.Text(p, pb, "shape");
      if (!r.Failed() && part.shape != "box" && part.shape != "wedge" && part.shape != "cylinder" &&
          part.shape != "cone")
        r.Fail(pb + "shape", "\"" + part.shape + "\" is not box, wedge, cylinder or cone");
      part.size = Xyz(r, p, pb, "size");
      if (!r.Failed() && !(part.size.x > 0 && part.size.y > 0 && part.size.z > 0))
        r.Fail(pb + "size", "every edge must be above 0");
      part.position = Xyz(r, p, pb, "position");
      part.rotation = Xyz(r, p, pb, "rotation", false);
      part.finish = r.Text(p, pb, "finish");
      // "paint" is accepted without an entry in the table, because it stands for the body colour.
      if (!r.Failed() && part.finish != "paint" && finishes.count(part.finish) == 0)
        r.Fail(pb + "finish", "\"" + part.finish + "\" is neither paint nor a finish of the finishes table");
      // Optional: the fallback is the member's own default of 12. A given value must lie between 3
      // and kMostSides.
      part.sides = r.IntegerIn(p, pb, "sides", 3, kMostSides, part.sides, false);
      model.parts.push_back(std::move(part));
    }
  }
  return model;
}

}  // namespace

VehicleContentRead ParseVehicleContent(const std::string& text, const std::string& file) {
  VehicleContentRead result;
  Reader r(file);
  json root;
  // Without a parsed tree there is nothing to read, so this failure returns at once.
  if (!r.Parse(text, root)) return {std::nullopt, r.Error()};
  VehicleContent content;
  if (const json* tuning = r.Object(root, "", "tuning")) content.tuning = ReadTuning(r, *tuning);

  if (const json* classes = r.List(root, "", "vehicletypes", kVehicleClassNames.size())) {
    // The reader already asks for at least as many entries as there are classes, so this catches a
    // longer table. It also keeps the index into kVehicleClassNames below within range.
    if (classes->size() != kVehicleClassNames.size())
      r.Fail("vehicletypes", "expected exactly one entry per class (6)");
    for (std::size_t i = 0; i < classes->size() && !r.Failed(); ++i) {
      const json& c = (*classes)[i];
      const std::string b = "vehicletypes[" + std::to_string(i) + "].";
      VehicleClassContent stats;
      stats.type = ClassName(r, c, b, "type");
      // The entry's position must equal its class number, so that the table can be indexed by
      // class. "van" (2) in entry 0 is a known name but is still refused.
      if (!r.Failed() && stats.type != static_cast<int>(i))
        r.Fail(b + "type", "expected \"" + kVehicleClassNames[i] + "\": the table is in class order");
      stats.maxMotorTorque = r.Positive(c, b, "maxMotorTorque");
      // Both ends are excluded: 0 and 90 are refused, 89.5 passes.
      stats.maxSteeringAngle = r.Checked(
          c, b, "maxSteeringAngle", [](float v) { return v > 0.0f && v < 90.0f; }, "must be between 0 and 90");
      stats.maxSpeed = r.Positive(c, b, "maxSpeed");
      stats.maxBrake = r.Negative(c, b, "maxBrake", "must be below 0, so that braking opposes motion");
      content.vehicletypes.push_back(stats);
    }
  }

  // Must come before the vehicles, whose parts are checked against this table.
  if (const json* finishes = r.Object(root, "", "finishes")) {
    // The keys here are names chosen by the content rather than a fixed set of fields.
    r.NamedEntries(*finishes);
    for (auto it = finishes->begin(); it != finishes->end() && !r.Failed(); ++it)
      content.finishes[it.key()] = r.Colour(it.value(), "finishes." + it.key());
  }

  if (const json* vehicles = r.List(root, "", "vehicles", 1)) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < vehicles->size() && !r.Failed(); ++i) {
      const json& v = (*vehicles)[i];
      // The prefix holds only the index until the name has been read, so errors about the name do
      // not quote it as the vehicle's label.
      std::string b = "vehicles[" + std::to_string(i) + "]";
      VehicleEntryContent entry;
      entry.name = r.Text(v, b + ".", "name");
      if (!r.Failed()) {
        if (entry.name.empty() || entry.name.find_first_of(";_") != std::string::npos)
          r.Fail(b + ".name", "must be a non-empty text without \";\" or \"_\"");
        else if (!names.insert(entry.name).second)
          r.Fail(b + ".name", "\"" + entry.name + "\" is already the name of another vehicle");
      }
      // From here on errors read like "vehicles[1] (Thunder).type".
      b += " (" + entry.name + ").";
      entry.type = ClassName(r, v, b, "type");
      entry.defaultColor = r.Colour(v, b, "defaultColor");
      entry.engineSound = r.Text(v, b, "engineSound");
      if (!r.Failed() && entry.engineSound.empty()) r.Fail(b + "engineSound", "must name an engine loop");
      entry.minPitch = r.Positive(v, b, "minPitch");
      entry.maxPitch = r.Positive(v, b, "maxPitch");
      // Equal pitches are refused as well, so the range from minPitch to maxPitch is never empty.
      if (!r.Failed() && !(entry.maxPitch > entry.minPitch)) r.Fail(b + "maxPitch", "must be above minPitch");
      entry.starUnlockAmount = r.IntegerIn(v, b, "starUnlockAmount", 0, std::numeric_limits<int>::max(), 0);
      entry.howToUnlock = r.Text(v, b, "howToUnlock");
      if (const json* model = r.Object(v, b, "model"))
        entry.model = ReadModel(r, *model, b + "model.", content.finishes);
      content.vehicles.push_back(std::move(entry));
    }
  }

  // Looks for unknown fields after all the reads above. It gets only the root and no list of
  // names, so keep it behind any read that is added.
  r.CheckFields(root);
  // Exactly one side is filled: an error with no content, or content with an empty error.
  if (r.Failed()) result.error = r.Error();
  else result.content = std::move(content);
  return result;
}

VehicleContentRead LoadVehicleContent(const std::filesystem::path& file) {
  ContentFileRead read = ReadContentFile(file);
  if (!read.ok) return {std::nullopt, read.error};
  // The path as given becomes the prefix of parse errors, matching what a caller passed in.
  return ParseVehicleContent(read.text, file.string());
}

}  // namespace voltrix
