#pragma once
// Where the game keeps what it writes on this device: the preference store and the developer log.
#include <filesystem>
#include <string>

namespace voltrix {

/// The game's data folder: $XDG_DATA_HOME/voltrix when XDG_DATA_HOME is an absolute path (the XDG
/// rule: a relative or empty value is ignored), else $HOME/.local/share/voltrix, else the home
/// folder of the user's account entry. Only names the folder; CreateFolder makes it.
std::filesystem::path DataFolder();

/// Makes `folder` and any missing parents (new folders are private to the user, mode 0700).
/// True when the folder exists afterwards; otherwise false with the reason in `error`.
[[nodiscard]] bool CreateFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace voltrix
