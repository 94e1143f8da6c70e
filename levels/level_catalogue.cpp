/*
 * Hands the fields of roads, packs and track pieces to a visitor by name, and lets a pack renumber
 * its road objects on request.
 */
#include "levels/level_catalogue.h"

#include <string>

#include "platform/core/transform.h"

namespace voltrix {

void Road::VisitFields(FieldVisitor& v) {
  Field(v, "name", name);
  Field(v, "pieces", pieces);
  Field(v, "accessories", accessories);
  Field(v, "levelGoal", levelGoal);
  Field(v, "goalTime", goalTime);
  Field(v, "goalCommands", goalCommands);
  Field(v, "forceVehicleType", forceVehicleType);
  Field(v, "challengeTimerExtension", challengeTimerExtension);
}

void LevelPack::Update() {
  if (!updateLevelStuff) return;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    Road* road = levels[i].Get();
    // An empty entry is skipped but keeps its number: with entry 2 empty, the third road is still
    // "3. name" at child index 2.
    if (!road) continue;
    road->gameObject().name = std::to_string(i + 1) + ". " + road->name;
    road->transform().SetSiblingIndex(static_cast<int>(i));
  }
  // Clearing the flag makes this one pass per request; otherwise names and order would be
  // rewritten on every Update.
  updateLevelStuff = false;
}

void LevelPack::VisitFields(FieldVisitor& v) {
  Field(v, "packName", packName);
  Field(v, "awardRequirement", awardRequirement);
  Field(v, "levels", levels);
  Field(v, "updateLevelStuff", updateLevelStuff);
  Field(v, "vehicleReward", vehicleReward);
}

void TrackPiece::VisitFields(FieldVisitor& v) {
  Field(v, "connectStart", connectStart);
  Field(v, "connectEnd", connectEnd);
  Field(v, "connectionRotation", connectionRotation);
  Field(v, "supports", supports);
}

}  // namespace voltrix
