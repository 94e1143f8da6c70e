#pragma once
// The content's writer: roads and packs back into the form their files hold, and a whole
// content folder rewritten through the one writer (a designer's way to normalise hand edits).
// A road saved unchanged loads equal to what it was, and its text is stable: the same road
// always writes the same bytes, so a diff of a saved road shows only what was edited.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_loader.h"

namespace voltrix {

/// A road as its pack file holds it: pieces, accessories and vehicles by name, the goal kind by
/// name, the optional fields only when they differ from their defaults.
nlohmann::ordered_json RoadJson(const RoadContent& road, const GameContent& content);
/// A pack file's document.
nlohmann::ordered_json PackJson(const PackContent& pack, const GameContent& content);

/// Reads the content folder and writes every file back through the writer: the pack files from
/// what was read, the other files with their own keys in their own order. Nothing is written
/// unless the whole folder reads sound; each file is replaced whole (written beside, then
/// renamed). The problems, one line each; empty when every file was written.
[[nodiscard]] std::vector<std::string> ResaveGameContent(const std::filesystem::path& folder);

/// Writes pack `packIndex` of `content` into its file of `folder` (the pack files in file-name
/// order, as the loader reads them). The new text is read back with the folder's other level
/// files before anything is replaced: a pack that would not load, or would load as anything but
/// what is saved, leaves the file as it was. The sentence saying why nothing was written, or
/// empty.
[[nodiscard]] std::string SavePack(const std::filesystem::path& folder, const GameContent& content,
                                   std::size_t packIndex);

}  // namespace voltrix
