/*
 * Stores a material's shader name with its named colours, floats, keywords and texture slots. The
 * getters leave the maps untouched and return a default for a name that was not set, while the
 * setters write the entry and then call Touch, so a drawer can compare Version() to notice the
 * change.
 */
#include "platform/render/material.h"

namespace voltrix {

Material::Material(std::string shaderName, glm::vec4 color) {
  // The string is moved into the member here, so the name below is taken from shader and not from
  // the moved-from parameter.
  SetShader(std::move(shaderName));
  colors["_Color"] = color;
  name = shader;
}

// The copy's version starts again at 1, so version numbers compare only within one material.
// Texture pointers are copied, not the pictures.
Material::Material(const Material& other)
    : name(other.name + " (Instance)"),
      renderQueue(other.renderQueue),
      shader(other.shader),
      colors(other.colors),
      floats(other.floats),
      keywords(other.keywords),
      textures(other.textures) {}

std::shared_ptr<Material> Material::Create(std::string shader, glm::vec4 color) {
  return std::make_shared<Material>(std::move(shader), color);
}

void Material::SetShader(std::string value) {
  shader = std::move(value);
  // The shaders that blend say so by default; a material can still move queues afterwards.
  renderQueue = shader == "transparent" || shader == "silhouette" ? RenderQueue::Transparent
                                                                  : RenderQueue::Opaque;
  Touch();
}

glm::vec4 Material::GetColor(const std::string& property) const {
  auto it = colors.find(property);
  return it == colors.end() ? glm::vec4(0.0f) : it->second;
}

void Material::SetColor(const std::string& property, const glm::vec4& value) {
  colors[property] = value;
  Touch();
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats.find(property);
  return it == floats.end() ? fallback : it->second;
}

void Material::SetFloat(const std::string& property, float value) {
  floats[property] = value;
  Touch();
}

void Material::EnableKeyword(const std::string& keyword) {
  keywords.insert(keyword);
  Touch();
}

void Material::DisableKeyword(const std::string& keyword) {
  keywords.erase(keyword);
  Touch();
}

std::shared_ptr<const Texture> Material::GetTexture(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? nullptr : it->second.texture;
}

void Material::SetTexture(std::shared_ptr<const Texture> texture, const std::string& property) {
  // Indexing creates the slot when it is new, so texture, offset and scale can be set in any
  // order. A null texture leaves the slot's offset and scale in place.
  textures[property].texture = std::move(texture);
  Touch();
}

glm::vec2 Material::GetTextureOffset(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? glm::vec2(0.0f) : it->second.offset;
}

void Material::SetTextureOffset(const glm::vec2& offset, const std::string& property) {
  textures[property].offset = offset;
  Touch();
}

glm::vec2 Material::GetTextureScale(const std::string& property) const {
  auto it = textures.find(property);
  // The fallback is 1 and not 0, so an unset slot leaves the UVs as they are.
  return it == textures.end() ? glm::vec2(1.0f) : it->second.scale;
}

void Material::SetTextureScale(const glm::vec2& scale, const std::string& property) {
  textures[property].scale = scale;
  Touch();
}

}  // namespace voltrix
