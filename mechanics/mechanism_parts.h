#pragma once
// The builders that turn the content's mechanism descriptions into the level mechanisms, the
// scripted cars and the destruction components, registered with the level screen's composition
// by kind name; and what every car template carries (its exploder, so a car that falls onto the
// floor blows up).
namespace voltrix {

/// Registers the builders of every mechanism kind (and the links of those that the program
/// runner steps), the road builder that puts a road's scripted program on its object, and the
/// car decorator that gives a car template its exploder. Call before the level screen is
/// composed; safe to call more than once (each registration replaces the last).
void RegisterMechanismParts();

}  // namespace voltrix
