#pragma once
// The stored form of the player's car colour, shared by every vehicle: red, green and blue
// joined by "," in the general short form with up to 7 significant digits and "." as the
// decimal separator, whatever the locale ("1,0.5,0.25"). Alpha is not stored.
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace voltrix {

/// The text of a colour ("1,0.5,0.25").
std::string CarColorText(const glm::vec4& colour);
/// Reads the text: the first three parts as red, green, blue, with alpha 1. Nothing when there
/// are fewer than three parts or one of them is not a number.
std::optional<glm::vec4> ParseCarColor(const std::string& text);

}  // namespace voltrix
