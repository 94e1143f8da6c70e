#pragma once
// One declaration of a component's fields, in order, serves copying, loading and inspection.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"

namespace voltrix {

/// Visits a component's declared fields by name; override the kinds a use cares about.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void OnBool(const char* /*name*/, bool& /*value*/) {}
  virtual void OnInt(const char* /*name*/, int& /*value*/) {}
  virtual void OnFloat(const char* /*name*/, float& /*value*/) {}
  virtual void OnString(const char* /*name*/, std::string& /*value*/) {}
  virtual void OnVec3(const char* /*name*/, glm::vec3& /*value*/) {}
  virtual void OnVec4(const char* /*name*/, glm::vec4& /*value*/) {}
  virtual void OnQuat(const char* /*name*/, glm::quat& /*value*/) {}
  /// A weak reference to an object or component.
  virtual void OnReference(const char* /*name*/, ObjectId& /*id*/) {}
};

inline void Field(FieldVisitor& v, const char* name, bool& value) { v.OnBool(name, value); }
inline void Field(FieldVisitor& v, const char* name, int& value) { v.OnInt(name, value); }
inline void Field(FieldVisitor& v, const char* name, float& value) { v.OnFloat(name, value); }
inline void Field(FieldVisitor& v, const char* name, std::string& value) { v.OnString(name, value); }
inline void Field(FieldVisitor& v, const char* name, glm::vec3& value) { v.OnVec3(name, value); }
inline void Field(FieldVisitor& v, const char* name, glm::vec4& value) { v.OnVec4(name, value); }
inline void Field(FieldVisitor& v, const char* name, glm::quat& value) { v.OnQuat(name, value); }
template <class T>
void Field(FieldVisitor& v, const char* name, Handle<T>& value) {
  v.OnReference(name, value.RawId());
}
template <class T>
void Field(FieldVisitor& v, const char* name, std::vector<T>& values) {
  for (T& value : values) Field(v, name, value);
}

}  // namespace voltrix
