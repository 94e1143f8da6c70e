#include "online/race_gap.h"

#include <algorithm>

namespace voltrix {

void RaceGap::Add(std::vector<Point>& path, float raceTime, const glm::vec3& position) {
  // A car standing still keeps the time it arrived: the one behind reaches that spot later.
  if (!path.empty() && glm::distance(path.back().position, position) < kSpacing) return;
  path.push_back({raceTime, position});
}

std::optional<RaceGap::Match> RaceGap::Nearest(const std::vector<Point>& path, const glm::vec3& at) {
  std::optional<Match> best;
  const auto consider = [&](float raceTime, float distance) {
    // On a tie the later pass counts: a road that comes back over itself is passed again.
    if (distance <= kOnPath && (!best || distance <= best->distance)) best = Match{raceTime, distance};
  };
  if (path.size() == 1) consider(path[0].raceTime, glm::distance(path[0].position, at));
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Point& a = path[i - 1];
    const Point& b = path[i];
    const glm::vec3 along = b.position - a.position;
    const float length2 = glm::dot(along, along);
    const float f = length2 > 0.0f ? std::clamp(glm::dot(at - a.position, along) / length2, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 closest = a.position + f * along;
    consider(a.raceTime + f * (b.raceTime - a.raceTime), glm::distance(closest, at));
  }
  return best;
}

std::optional<float> RaceGap::SecondsAhead(float now, const glm::vec3& playerAt, const glm::vec3& opponentAt) const {
  // The player behind stands where the opponent was; the player ahead was where the opponent is.
  const std::optional<Match> behind = Nearest(opponent, playerAt);
  const std::optional<Match> ahead = Nearest(player, opponentAt);
  if (!behind && !ahead) return std::nullopt;
  // Where both match, the cars are at one spot: the one that reached it first leads, by the
  // longer of the two times (the later arrival's own match is "just now").
  const float behindBy = behind ? now - behind->raceTime : 0.0f;
  const float aheadBy = ahead ? now - ahead->raceTime : 0.0f;
  if (behind && (!ahead || behindBy > aheadBy)) return -behindBy;
  return aheadBy;
}

}  // namespace voltrix
