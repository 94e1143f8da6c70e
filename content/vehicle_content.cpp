#include "content/vehicle_content.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace voltrix {

namespace {

using nlohmann::json;

// Collects the first problem with the path of the object and field it is in; later reads are
// skipped once one failed.
class Reader {
 public:
  explicit Reader(std::string file) : file(std::move(file)) {}
  bool Failed() const { return !error.empty(); }
  const std::string& Error() const { return error; }
  void Fail(const std::string& path, const std::string& problem) {
    if (error.empty()) error = file + ": " + path + ": " + problem;
  }

  const json* Member(const json& object, const std::string& base, const char* key, bool required = true) {
    if (Failed()) return nullptr;
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) Fail(base + key, "missing");
      return nullptr;
    }
    return &*it;
  }
  float Number(const json& object, const std::string& base, const char* key) {
    const json* value = Member(object, base, key);
    if (!value) return 0.0f;
    if (!value->is_number()) {
      Fail(base + key, "expected a number");
      return 0.0f;
    }
    return value->get<float>();
  }
  // A number that must satisfy `ok`; `rule` says what it must be.
  template <class Check>
  float Checked(const json& object, const std::string& base, const char* key, Check ok, const char* rule) {
    const float value = Number(object, base, key);
    if (!Failed() && !ok(value)) Fail(base + key, rule);
    return value;
  }
  float Positive(const json& object, const std::string& base, const char* key) {
    return Checked(object, base, key, [](float v) { return v > 0.0f; }, "must be above 0");
  }
  float NotNegative(const json& object, const std::string& base, const char* key) {
    return Checked(object, base, key, [](float v) { return v >= 0.0f; }, "must not be below 0");
  }
  float Negative(const json& object, const std::string& base, const char* key, const char* why) {
    return Checked(object, base, key, [](float v) { return v < 0.0f; }, why);
  }
  int Integer(const json& object, const std::string& base, const char* key) {
    const json* value = Member(object, base, key);
    if (!value) return 0;
    if (!value->is_number_integer()) {
      Fail(base + key, "expected a whole number");
      return 0;
    }
    return value->get<int>();
  }
  std::string Text(const json& object, const std::string& base, const char* key) {
    const json* value = Member(object, base, key);
    if (!value) return {};
    if (!value->is_string()) {
      Fail(base + key, "expected a text");
      return {};
    }
    return value->get<std::string>();
  }
  glm::vec3 Vector(const json& object, const std::string& base, const char* key, bool required = true,
                   glm::vec3 fallback = glm::vec3(0.0f)) {
    const json* value = Member(object, base, key, required);
    if (!value) return fallback;
    if (!value->is_array() || value->size() != 3) {
      Fail(base + key, "expected three numbers (x, y, z)");
      return fallback;
    }
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
      const json& part = (*value)[static_cast<std::size_t>(i)];
      if (!part.is_number()) {
        Fail(base + key + "[" + std::to_string(i) + "]", "expected a number");
        return fallback;
      }
      out[i] = part.get<float>();
    }
    return out;
  }
  glm::vec4 Colour(const json& value, const std::string& path) {
    if (Failed()) return glm::vec4(1.0f);
    if (!value.is_array() || value.size() != 4) {
      Fail(path, "expected a colour of four numbers (red, green, blue, alpha)");
      return glm::vec4(1.0f);
    }
    glm::vec4 colour;
    for (int i = 0; i < 4; ++i) {
      const json& part = value[static_cast<std::size_t>(i)];
      if (!part.is_number() || part.get<float>() < 0.0f || part.get<float>() > 1.0f) {
        Fail(path + "[" + std::to_string(i) + "]", "expected a number from 0 to 1");
        return glm::vec4(1.0f);
      }
      colour[i] = part.get<float>();
    }
    return colour;
  }
  glm::vec4 Colour(const json& object, const std::string& base, const char* key) {
    const json* value = Member(object, base, key);
    return value ? Colour(*value, base + key) : glm::vec4(1.0f);
  }
  // A class named by its text; -1 (and a failure) for an unknown name.
  int ClassName(const json& object, const std::string& base, const char* key) {
    const std::string name = Text(object, base, key);
    if (Failed()) return -1;
    const auto it = std::find(kVehicleClassNames.begin(), kVehicleClassNames.end(), name);
    if (it == kVehicleClassNames.end()) {
      Fail(base + key, "\"" + name + "\" is not a vehicle class (muscle, offroad, van, sedan, utility, super)");
      return -1;
    }
    return static_cast<int>(it - kVehicleClassNames.begin());
  }
  // The array under `key`, which must hold at least `least` objects.
  const json* List(const json& object, const std::string& base, const char* key, std::size_t least) {
    const json* value = Member(object, base, key);
    if (!value) return nullptr;
    if (!value->is_array() || value->size() < least) {
      Fail(base + key, "expected a list of at least " + std::to_string(least) + " entries");
      return nullptr;
    }
    for (std::size_t i = 0; i < value->size(); ++i) {
      if (!(*value)[i].is_object() && !(*value)[i].is_array()) {
        Fail(base + key + "[" + std::to_string(i) + "]", "expected an object");
        return nullptr;
      }
    }
    return value;
  }
  const json* Object(const json& object, const std::string& base, const char* key) {
    const json* value = Member(object, base, key);
    if (value && !value->is_object()) {
      Fail(base + key, "expected an object");
      return nullptr;
    }
    return value;
  }

 private:
  std::string file;
  std::string error;
};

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
  tuning.centerOfMass = r.Vector(t, b, "centerOfMass");
  tuning.suspensionDistance = r.Positive(t, b, "suspensionDistance");
  tuning.spring = r.Positive(t, b, "spring");
  tuning.damp = r.NotNegative(t, b, "damp");
  tuning.frictionSleepVelocity = r.NotNegative(t, b, "frictionSleepVelocity");
  tuning.dynamicFriction = r.Negative(t, b, "dynamicFriction", "must be below 0, so that friction opposes the slip");
  if (const json* keys = r.List(t, b, "frictionCurve", 1)) {
    for (std::size_t i = 0; i < keys->size() && !r.Failed(); ++i) {
      const json& key = (*keys)[i];
      const std::string path = b + "frictionCurve[" + std::to_string(i) + "]";
      if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
        r.Fail(path, "expected two numbers (slip speed, factor)");
        break;
      }
      const glm::vec2 point{key[0].get<float>(), key[1].get<float>()};
      if (point.y < 0.0f) r.Fail(path, "the factor must not be below 0 (the sign is dynamicFriction's)");
      else if (!tuning.frictionCurve.empty() && !(point.x > tuning.frictionCurve.back().x))
        r.Fail(path, "slip speeds must increase along the curve");
      tuning.frictionCurve.push_back(point);
    }
  }
  tuning.minSkidVelocity = r.NotNegative(t, b, "minSkidVelocity");
  tuning.maxSkidVelocity = r.Positive(t, b, "maxSkidVelocity");
  tuning.skidMarkSections = r.Integer(t, b, "skidMarkSections");
  if (!r.Failed() && tuning.skidMarkSections < 2) r.Fail(b + "skidMarkSections", "must be at least 2");
  tuning.skidMarkWidth = r.Positive(t, b, "skidMarkWidth");
  tuning.skidFadeDelay = r.NotNegative(t, b, "skidFadeDelay");
  tuning.skidFadeDuration = r.Positive(t, b, "skidFadeDuration");
  return tuning;
}

VehicleModelContent ReadModel(Reader& r, const json& m, const std::string& b,
                              const std::map<std::string, glm::vec4>& finishes) {
  VehicleModelContent model;
  model.wheelDiameter = r.Positive(m, b, "wheelDiameter");
  model.wheelWidth = r.Positive(m, b, "wheelWidth");
  model.halfTrack = r.Positive(m, b, "halfTrack");
  model.frontAxle = r.Number(m, b, "frontAxle");
  model.backAxle = r.Number(m, b, "backAxle");
  if (!r.Failed() && !(model.frontAxle > model.backAxle)) r.Fail(b + "frontAxle", "must lie ahead of backAxle");
  model.colliderSize = r.Vector(m, b, "colliderSize");
  if (!r.Failed() && !(model.colliderSize.x > 0 && model.colliderSize.y > 0 && model.colliderSize.z > 0))
    r.Fail(b + "colliderSize", "every edge must be above 0");
  model.colliderCenter = r.Vector(m, b, "colliderCenter");
  if (const json* parts = r.List(m, b, "parts", 1)) {
    for (std::size_t i = 0; i < parts->size() && !r.Failed(); ++i) {
      const json& p = (*parts)[i];
      const std::string pb = b + "parts[" + std::to_string(i) + "].";
      VehiclePartContent part;
      part.shape = r.Text(p, pb, "shape");
      if (!r.Failed() && part.shape != "box" && part.shape != "wedge" && part.shape != "cylinder" &&
          part.shape != "cone")
        r.Fail(pb + "shape", "\"" + part.shape + "\" is not box, wedge, cylinder or cone");
      part.size = r.Vector(p, pb, "size");
      if (!r.Failed() && !(part.size.x > 0 && part.size.y > 0 && part.size.z > 0))
        r.Fail(pb + "size", "every edge must be above 0");
      part.position = r.Vector(p, pb, "position");
      part.rotation = r.Vector(p, pb, "rotation", false);
      part.finish = r.Text(p, pb, "finish");
      if (!r.Failed() && part.finish != "paint" && finishes.count(part.finish) == 0)
        r.Fail(pb + "finish", "\"" + part.finish + "\" is neither paint nor a finish of the finishes table");
      if (r.Member(p, pb, "sides", false)) {
        part.sides = r.Integer(p, pb, "sides");
        if (!r.Failed() && part.sides < 3) r.Fail(pb + "sides", "must be at least 3");
      }
      model.parts.push_back(std::move(part));
    }
  }
  return model;
}

}  // namespace

VehicleContentRead ParseVehicleContent(const std::string& text, const std::string& file) {
  VehicleContentRead result;
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    result.error = file + ": not valid JSON";
    return result;
  }
  if (!root.is_object()) {
    result.error = file + ": expected an object at the top";
    return result;
  }
  Reader r(file);
  VehicleContent content;
  if (const json* tuning = r.Object(root, "", "tuning")) content.tuning = ReadTuning(r, *tuning);

  if (const json* classes = r.List(root, "", "vehicletypes", kVehicleClassNames.size())) {
    if (classes->size() != kVehicleClassNames.size())
      r.Fail("vehicletypes", "expected exactly one entry per class (6)");
    for (std::size_t i = 0; i < classes->size() && !r.Failed(); ++i) {
      const json& c = (*classes)[i];
      const std::string b = "vehicletypes[" + std::to_string(i) + "].";
      VehicleClassContent stats;
      stats.type = r.ClassName(c, b, "type");
      if (!r.Failed() && stats.type != static_cast<int>(i))
        r.Fail(b + "type", "expected \"" + kVehicleClassNames[i] + "\": the table is in class order");
      stats.maxMotorTorque = r.Positive(c, b, "maxMotorTorque");
      stats.maxSteeringAngle = r.Checked(
          c, b, "maxSteeringAngle", [](float v) { return v > 0.0f && v < 90.0f; }, "must be between 0 and 90");
      stats.maxSpeed = r.Positive(c, b, "maxSpeed");
      stats.maxBrake = r.Negative(c, b, "maxBrake", "must be below 0, so that braking opposes motion");
      content.vehicletypes.push_back(stats);
    }
  }

  if (const json* finishes = r.Object(root, "", "finishes")) {
    for (auto it = finishes->begin(); it != finishes->end() && !r.Failed(); ++it)
      content.finishes[it.key()] = r.Colour(it.value(), "finishes." + it.key());
  }

  if (const json* vehicles = r.List(root, "", "vehicles", 1)) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < vehicles->size() && !r.Failed(); ++i) {
      const json& v = (*vehicles)[i];
      std::string b = "vehicles[" + std::to_string(i) + "]";
      VehicleEntryContent entry;
      entry.name = r.Text(v, b + ".", "name");
      if (!r.Failed()) {
        if (entry.name.empty() || entry.name.find_first_of(";_") != std::string::npos)
          r.Fail(b + ".name", "must be a non-empty text without \";\" or \"_\"");
        else if (!names.insert(entry.name).second)
          r.Fail(b + ".name", "\"" + entry.name + "\" is already the name of another vehicle");
      }
      b += " (" + entry.name + ").";
      entry.type = r.ClassName(v, b, "type");
      entry.defaultColor = r.Colour(v, b, "defaultColor");
      entry.engineSound = r.Text(v, b, "engineSound");
      if (!r.Failed() && entry.engineSound.empty()) r.Fail(b + "engineSound", "must name an engine loop");
      entry.minPitch = r.Positive(v, b, "minPitch");
      entry.maxPitch = r.Positive(v, b, "maxPitch");
      if (!r.Failed() && !(entry.maxPitch > entry.minPitch)) r.Fail(b + "maxPitch", "must be above minPitch");
      entry.starUnlockAmount = r.Integer(v, b, "starUnlockAmount");
      if (!r.Failed() && entry.starUnlockAmount < 0) r.Fail(b + "starUnlockAmount", "must not be below 0");
      entry.howToUnlock = r.Text(v, b, "howToUnlock");
      if (const json* model = r.Object(v, b, "model"))
        entry.model = ReadModel(r, *model, b + "model.", content.finishes);
      content.vehicles.push_back(std::move(entry));
    }
  }

  if (r.Failed()) result.error = r.Error();
  else result.content = std::move(content);
  return result;
}

VehicleContentRead LoadVehicleContent(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseVehicleContent(text.str(), file.string());
}

}  // namespace voltrix
