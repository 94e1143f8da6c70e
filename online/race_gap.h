#pragma once
// The live difference between the player and the opponent while both cars drive a race, in
// seconds: how long ago the one behind's position was passed by the one ahead. Both cars are
// always at the same race time (the opponent's replay starts when its writing time has passed on
// the race clock, the player's run when PLAY is pressed), so "where is the other car now" is the
// question; a time gap answers it on any road shape, where a distance would need the road's
// centre line and would mislead on a climb or a jump. Each car's path is kept as points of
// (race time, position); the one behind stands on the other's path.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

class RaceGap {
 public:
  /// A car's path: where it was at which race time, in order of time.
  struct Point {
    float raceTime = 0.0f;
    glm::vec3 position{0.0f};
  };

  /// World units a car moves before its path takes a new point.
  static constexpr float kSpacing = 0.5f;
  /// How far a car may be from the other's path and still be on it, world units (a car's width
  /// or so: the cars drive the same road, rarely the same line).
  static constexpr float kOnPath = 3.0f;

  /// Adds where the player's car is at `raceTime`.
  void AddPlayer(float raceTime, const glm::vec3& position) { Add(player, raceTime, position); }
  /// Adds where the opponent's car is at `raceTime`.
  void AddOpponent(float raceTime, const glm::vec3& position) { Add(opponent, raceTime, position); }
  /// A new run of the player starts from the start again.
  void ClearPlayer() { player.clear(); }
  void ClearOpponent() { opponent.clear(); }
  const std::vector<Point>& PlayerPath() const { return player; }
  const std::vector<Point>& OpponentPath() const { return opponent; }

  /// Seconds the player is ahead (above 0) or behind (below 0) at race time `now`, with the cars
  /// at `playerAt` and `opponentAt`; none when neither car stands on the other's path (they went
  /// different ways, or a path is still empty).
  std::optional<float> SecondsAhead(float now, const glm::vec3& playerAt, const glm::vec3& opponentAt) const;

 private:
  struct Match {
    float raceTime = 0.0f;
    float distance = 0.0f;
  };
  static void Add(std::vector<Point>& path, float raceTime, const glm::vec3& position);
  // The point of `path` nearest `at`, between its points, when it is within kOnPath.
  static std::optional<Match> Nearest(const std::vector<Point>& path, const glm::vec3& at);

  std::vector<Point> player;
  std::vector<Point> opponent;
};

}  // namespace voltrix
