/*
 * Turns a colour into three comma-joined numbers and back, giving no colour for text without three
 * readable ones.
 */
#include "simulation/car_color.h"

#include <string_view>
#include <vector>

#include "platform/util/number_text.h"

namespace voltrix {

std::string CarColorText(const glm::vec4& colour) {
  return FormatGeneral(colour.r) + "," + FormatGeneral(colour.g) + "," + FormatGeneral(colour.b);
}

std::optional<glm::vec4> ParseCarColor(const std::string& text) {
  std::vector<std::string_view> parts;
  const std::string_view all(text);
  std::size_t start = 0;
  // Splits at every comma and keeps empty pieces: "1,,2" gives three parts, the middle one empty.
  // Text without a comma gives one part.
  for (;;) {
    const std::size_t comma = all.find(',', start);
    parts.push_back(all.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 3) return std::nullopt;
  glm::vec4 colour(1.0f);
  // Parts after the third are ignored, so "1,0.5,0.25,9" reads as "1,0.5,0.25" does.
  for (int i = 0; i < 3; ++i) {
    const std::optional<float> value = ParseFloat(parts[static_cast<std::size_t>(i)]);
    if (!value) return std::nullopt;
    colour[i] = *value;
  }
  return colour;
}

}  // namespace voltrix
