#pragma once
// What voltrix-sim reports about the levels: the catalogue as one JSON object, and a road
// drawn as the level screen shows it.
#include <string>

#include "content/content_loader.h"
#include "platform/render/image.h"

namespace voltrix {

class Renderer;

/// The packs with their roads, the vehicles and the catalogue sizes, as one JSON object:
/// {"packs": [{"index", "name", "packName", "awardRequirement", "vehicleReward", "roads": [{"index",
/// "name", "goal", "goalTime", "goalCommands", "forceVehicleType", "pieces", "reference":
/// {"vehicle", "program"}}]}], "vehicles": [{"index", "name", "type", "starUnlockAmount",
/// "howToUnlock"}], "trackPieces": N, "accessories": N}. The goal is its kind's name.
std::string LevelListReport(const GameContent& content);

/// A road picture, or the sentence saying why there is none.
struct [[nodiscard]] RoadPicture {
  Image image;
  std::string error;
};

/// Builds road `road` of pack `pack` in a fresh level screen, as the level screen builds a newly
/// chosen road (revealed and framed), and draws it with `renderer` at `width` × `height`.
/// Must be called with no engine running; it makes its own.
RoadPicture RenderRoad(const GameContent& content, int pack, int road, Renderer& renderer,
                       int width, int height);

}  // namespace voltrix
