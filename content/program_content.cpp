#include "content/program_content.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace voltrix {

namespace {

using nlohmann::json;

// Collects the first problem and its field path; later reads are skipped once one failed.
class Reader {
 public:
  explicit Reader(std::string file) : file(std::move(file)) {}
  bool Failed() const { return !error.empty(); }
  const std::string& Error() const { return error; }
  void Fail(const std::string& path, const std::string& problem) {
    if (error.empty()) error = file + ": " + path + ": " + problem;
  }

  const json* Member(const json& object, const std::string& path, const char* key) {
    if (Failed()) return nullptr;
    auto it = object.find(key);
    if (it == object.end()) {
      Fail(path, "missing");
      return nullptr;
    }
    return &*it;
  }
  float Number(const json& object, const std::string& base, const char* key) {
    const std::string path = base + key;
    const json* value = Member(object, path, key);
    if (!value) return 0.0f;
    if (!value->is_number()) {
      Fail(path, "expected a number");
      return 0.0f;
    }
    return value->get<float>();
  }
  float Positive(const json& object, const std::string& base, const char* key) {
    const float value = Number(object, base, key);
    if (!Failed() && !(value > 0.0f)) Fail(base + key, "must be above 0");
    return value;
  }
  int Integer(const json& object, const std::string& base, const char* key) {
    const std::string path = base + key;
    const json* value = Member(object, path, key);
    if (!value) return 0;
    if (!value->is_number_integer()) {
      Fail(path, "expected a whole number");
      return 0;
    }
    return value->get<int>();
  }
  bool Bool(const json& object, const std::string& base, const char* key) {
    const std::string path = base + key;
    const json* value = Member(object, path, key);
    if (!value) return false;
    if (!value->is_boolean()) {
      Fail(path, "expected true or false");
      return false;
    }
    return value->get<bool>();
  }
  std::string Text(const json& object, const std::string& base, const char* key) {
    const std::string path = base + key;
    const json* value = Member(object, path, key);
    if (!value) return {};
    if (!value->is_string()) {
      Fail(path, "expected a text");
      return {};
    }
    return value->get<std::string>();
  }
  glm::vec4 Colour(const json& object, const std::string& base, const char* key) {
    const std::string path = base + key;
    const json* value = Member(object, path, key);
    if (!value) return glm::vec4(1.0f);
    if (!value->is_array() || value->size() != 4) {
      Fail(path, "expected a colour of four numbers (red, green, blue, alpha)");
      return glm::vec4(1.0f);
    }
    glm::vec4 colour;
    for (int i = 0; i < 4; ++i) {
      const json& part = (*value)[static_cast<std::size_t>(i)];
      if (!part.is_number() || part.get<float>() < 0.0f || part.get<float>() > 1.0f) {
        Fail(path + "[" + std::to_string(i) + "]", "expected a number from 0 to 1");
        return glm::vec4(1.0f);
      }
      colour[i] = part.get<float>();
    }
    return colour;
  }
  LampContent Lamp(const json& object, const std::string& base, const char* key) {
    LampContent lamp;
    const json* value = Member(object, base + key, key);
    if (!value) return lamp;
    if (!value->is_object()) {
      Fail(base + key, "expected an object");
      return lamp;
    }
    const std::string inner = base + key + ".";
    lamp.name = Text(*value, inner, "name");
    lamp.shader = Text(*value, inner, "shader");
    lamp.color = Colour(*value, inner, "color");
    lamp.emissionColor = Colour(*value, inner, "emissionColor");
    return lamp;
  }

 private:
  std::string file;
  std::string error;
};

}  // namespace

ProgramContentRead ParseProgramContent(const std::string& text, const std::string& file) {
  ProgramContentRead result;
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
  ProgramContent content;
  content.fixedStep = r.Positive(root, "", "fixedStep");
  content.maxTime = r.Positive(root, "", "maxTime");
  content.timeIncrement = r.Positive(root, "", "timeIncrement");
  content.turnFlashSpeed = r.Positive(root, "", "turnFlashSpeed");
  content.swapSpeed = r.Number(root, "", "swapSpeed");
  if (!r.Failed() && content.swapSpeed < 0.0f) r.Fail("swapSpeed", "must not be below 0");
  content.noCommandColor = r.Colour(root, "", "noCommandColor");
  content.noCommandIcon = r.Text(root, "", "noCommandIcon");
  if (const json* types = r.Member(root, "programTypes", "programTypes")) {
    if (!types->is_array() || types->empty()) {
      r.Fail("programTypes", "expected a list of at least one command type");
    } else {
      for (std::size_t i = 0; i < types->size() && !r.Failed(); ++i) {
        const json& entry = (*types)[i];
        const std::string base = "programTypes[" + std::to_string(i) + "].";
        if (!entry.is_object()) {
          r.Fail(base.substr(0, base.size() - 1), "expected an object");
          break;
        }
        CommandTypeContent type;
        type.name = r.Text(entry, base, "name");
        type.maxStrength = r.Number(entry, base, "maxStrength");
        type.type = r.Integer(entry, base, "type");
        if (!r.Failed() && (type.type < 0 || type.type > 2))
          r.Fail(base + "type", "expected 0 (throttle), 1 (steering) or 2 (brake)");
        type.hasStrength = r.Bool(entry, base, "hasStrength");
        type.displayColor = r.Colour(entry, base, "displayColor");
        type.symbol = r.Text(entry, base, "symbol");
        content.programTypes.push_back(std::move(type));
      }
    }
  }
  if (const json* lamps = r.Member(root, "lamps", "lamps")) {
    if (!lamps->is_object()) {
      r.Fail("lamps", "expected an object");
    } else {
      content.brakeLights = r.Lamp(*lamps, "lamps.", "brakeLights");
      content.rTurnSignal = r.Lamp(*lamps, "lamps.", "rTurnSignal");
      content.lTurnSignal = r.Lamp(*lamps, "lamps.", "lTurnSignal");
    }
  }
  if (r.Failed()) {
    result.error = r.Error();
  } else {
    result.content = std::move(content);
  }
  return result;
}

ProgramContentRead LoadProgramContent(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseProgramContent(text.str(), file.string());
}

std::filesystem::path ContentFolder() { return VOLTRIX_CONTENT_DIR; }

}  // namespace voltrix
