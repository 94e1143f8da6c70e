#pragma once
// The opponent's side of a race: a scene of its own, with a physics world of its own, holding the
// opponent's runner (tagged "MultiplayerCar"), its car and a track builder that builds the race's
// road into it. The game registers it under "Multiplayer" and loads it additively beside the
// player's; the headless race composes the same side. In the game everything of the opponent's
// world that would draw over the player's own (its road, floor, sun and camera) is left undrawn:
// the player sees the opponent's car, painted as a ghost, and its road's moving parts.
#include <memory>

#include "content/content_loader.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/render/material.h"

namespace voltrix {

class GameObject;
class MultiCarCode;
class TrackBuilder;

/// The composed side.
struct OpponentSide {
  Handle<MultiCarCode> replay;
  TrackBuilder* builder = nullptr;
  GameObject* car = nullptr;
  /// The runner, while its scene lasts.
  MultiCarCode* Replay() const;
};

/// Composes the opponent's side into `scene` (the scene being built): the road catalogue and
/// builder (inactive), the car template with everything the content gives every car, the car
/// (inactive until spawned) and the runner, which steps `scene`'s physics world.
OpponentSide ComposeOpponentSide(const GameContent& content, Scene& scene);

/// The scene name the game loads the opponent's side under.
inline constexpr const char* kOpponentScene = "Multiplayer";

/// The ghost look of the opponent's car: translucent, tinted.
MaterialPtr GhostMaterial();
/// The look of the opponent road's moving parts: fainter than the car.
MaterialPtr GhostPartsMaterial();
/// The ghost's silhouette, drawn where scenery hides it: the ghost's gold, fainter still.
MaterialPtr GhostSilhouetteMaterial();

/// Registers `kOpponentScene` for the game: the side as above, with its own world kept out of
/// the picture, the car painted with `GhostMaterial` and its silhouette with
/// `GhostSilhouetteMaterial`, and the road's static parts left undrawn
/// once it is built (`HideOpponentRoad`).
void RegisterOpponentScene(std::shared_ptr<const GameContent> content);

/// Once the opponent's road is built: its static parts stop drawing (the player's copy of the
/// road is the one seen), its moving parts take the ghost parts' look.
void HideOpponentRoad(TrackBuilder& builder);

}  // namespace voltrix
