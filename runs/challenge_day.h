#pragma once
// The daily challenge's identifier of a calendar day, as the offline challenge stores it and as
// the menus compare it: the day of the month, ":", the month number, unpadded ("17:12", "5:3").
#include <chrono>
#include <optional>
#include <string>

#include "platform/core/time.h"

namespace voltrix {

/// The challenge identifier of `date`'s local calendar day ("17:12" for 17 December).
std::string ChallengeDayId(const LocalDateTime& date);

/// The moment of a local date and time written "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD", noon of
/// that day); none when the text is no such moment (30 February, 25:00:00).
std::optional<std::chrono::system_clock::time_point> ParseLocalTime(const std::string& text);

/// The identifier of today, from the engine's local date (a test's clock when it set one).
std::string TodayChallengeId();

}  // namespace voltrix
