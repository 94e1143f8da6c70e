#include "runs/challenge_day.h"

namespace voltrix {

std::string ChallengeDayId(const LocalDateTime& date) {
  return std::to_string(date.day) + ":" + std::to_string(date.month);
}

std::string TodayChallengeId() { return ChallengeDayId(Time::LocalNow()); }

}  // namespace voltrix
