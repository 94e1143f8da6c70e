/*
 * Names a local day by its day and month, and turns a written local date into a moment in time.
 * The parser checks length, separators, numbers and ranges before the C library converts the text,
 * then compares the result with the day and month that were written.
 */
#include "runs/challenge_day.h"

#include <charconv>
#include <ctime>

namespace voltrix {

std::string ChallengeDayId(const LocalDateTime& date) {
  return std::to_string(date.day) + ":" + std::to_string(date.month);
}

namespace {
bool Digits(const std::string& text, std::size_t at, std::size_t length, int& out) {
  const auto [end, problem] = std::from_chars(text.data() + at, text.data() + at + length, out);
  // The end check turns away a field that stops early: "1x" yields 1 but leaves the second
  // character unread.
  return problem == std::errc{} && end == text.data() + at + length;
}
}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseLocalTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 12, minute = 0, second = 0;
  const bool dateOnly = text.size() == 10;
  // The length is settled first, since the fixed positions used below exist only in texts of 10 or
  // 19 characters.
  if (!dateOnly && text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)) return std::nullopt;
  if (!dateOnly && (text[10] != ' ' || text[13] != ':' || text[16] != ':' || !Digits(text, 11, 2, hour) ||
                    !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)))
    return std::nullopt;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value leaves it to mktime to decide whether summer time applies on that date.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // mktime carries a day past the month's end into the next month: such a date is no date.
  if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

std::string TodayChallengeId() { return ChallengeDayId(Time::LocalNow()); }

}  // namespace voltrix
