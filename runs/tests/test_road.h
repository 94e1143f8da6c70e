#pragma once
// The road and car of the level-screen tests: one road of one straight piece over a floor, whose
// goal ("Finish", held 1 s) is a marker 30 units along the piece, and a template car of two
// vehicles (Rover, Van) whose box body starts kinematic, all made in the current main scene (the
// templates inactive).
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {

struct TestRoad {
  TrackBuilder* builder = nullptr;
  Road* road = nullptr;
  GameObject* templateCar = nullptr;
};

inline TestRoad MakeTestRoad() {
  GameObject* trackObject = GameObject::Create("TrackBuilder");
  TrackBuilder* builder = trackObject->AddComponent<TrackBuilder>();
  GameObject* pieceTemplate = GameObject::Create("StraightPiece");
  pieceTemplate->tag = "RoadTile";
  BoxCollider* surface = pieceTemplate->AddComponent<BoxCollider>();
  surface->size = {8, 1, 40};
  surface->center = {0, -0.5f, 10};
  TrackPiece* piece = pieceTemplate->AddComponent<TrackPiece>();
  piece->connectEnd = {0, 0, 40};
  pieceTemplate->SetActive(false);
  builder->trackPieces = {piece};

  GameObject* goalMarker = GameObject::Create("FinishMarker", &pieceTemplate->transform());
  goalMarker->transform().SetLocalPosition({0, 0, 30});
  goalMarker->tag = "Finish";

  GameObject* packObject = GameObject::Create("Pack1");
  LevelPack* pack = packObject->AddComponent<LevelPack>();
  GameObject* roadObject = GameObject::Create("1. Test Road", &packObject->transform());
  Road* road = roadObject->AddComponent<Road>();
  road->name = "Test Road";
  road->pieces = {0};
  pack->levels = {road};
  builder->levelPacks = {pack};
  builder->goalTypes = {LevelGoal{"Finish", 1.0f, "Reach the finish"}};
  builder->floorHeight = -5.0f;

  GameObject* floorObject = GameObject::Create("Floor");
  floorObject->tag = "Ground";
  BoxCollider* ground = floorObject->AddComponent<BoxCollider>();
  ground->size = {200, 1, 200};
  ground->center = {0, -0.5f, 0};
  builder->floor = floorObject;

  // The model: a body and a collision part, as the catalogue's models are made.
  GameObject* model = GameObject::Create("RoverModel");
  GameObject* body = GameObject::Create("Body", &model->transform());
  body->tag = "Body";
  GameObject* col = GameObject::Create("Col", &model->transform());
  col->tag = "Vehicle";
  col->AddComponent<BoxCollider>()->size = {2, 1, 4};
  model->SetActive(false);

  GameObject* templateCar = GameObject::Create("PlayerCar");
  templateCar->tag = "Vehicle";
  templateCar->transform().SetPosition({0, 1.5f, 0});
  RigidBody* rigid = templateCar->AddComponent<RigidBody>();
  rigid->mass = 1000.0f;
  rigid->isKinematic = true;
  VehicleController2* controller = templateCar->AddComponent<VehicleController2>();
  controller->thisRigid = rigid;
  VehicleData rover;
  rover.modelTemplate = model;
  rover.name = "Rover";
  VehicleData van;
  van.modelTemplate = model;
  van.name = "Van";
  van.type = VehicleType::van;
  controller->vehicles = {rover, van};
  controller->vehicletypes = {VehicleStats{VehicleType::muscle, 400, 30, 20, -50}};
  templateCar->SetActive(false);
  return {builder, road, templateCar};
}

}  // namespace voltrix::test
