#include "effects/texture_scroll.h"

#include "platform/core/time.h"

namespace voltrix {

void TextureScroll::Start() {
  if (targetMat) targetMat->SetTextureOffset({0.0f, 0.0f}, "_MainTex");
}

void TextureScroll::Update() {
  Offset += Time::DeltaTime() * Scroll;
  if (targetMat) targetMat->SetTextureOffset(Offset, "_MainTex");
}

void TextureScroll::VisitFields(FieldVisitor& v) {
  // Two-component fields travel as the first two of a vector of three.
  glm::vec3 scroll(Scroll, 0.0f), offset(Offset, 0.0f);
  Field(v, "Scroll", scroll);
  Field(v, "Offset", offset);
  Scroll = glm::vec2(scroll);
  Offset = glm::vec2(offset);
}

}  // namespace voltrix
