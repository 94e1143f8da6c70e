#pragma once
// Where CarCode keeps a road's programs and solutions: the game's preference store.
#include <string>
#include <string_view>

namespace voltrix {

/// The text stored under `key`, or the empty text.
std::string ReadProgramText(std::string_view key);
/// Stores `text` under `key`; a write that cannot be made durable is logged, not hidden.
void StoreProgramText(std::string_view key, std::string_view text);

}  // namespace voltrix
