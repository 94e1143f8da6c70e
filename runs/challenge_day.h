#pragma once
// The daily challenge's identifier of a calendar day, as the offline challenge stores it and as
// the menus compare it: the day of the month, ":", the month number, unpadded ("17:12", "5:3").
#include <string>

#include "platform/core/time.h"

namespace voltrix {

/// The challenge identifier of `date`'s local calendar day ("17:12" for 17 December).
std::string ChallengeDayId(const LocalDateTime& date);

/// The identifier of today, from the engine's local date (a test's clock when it set one).
std::string TodayChallengeId();

}  // namespace voltrix
