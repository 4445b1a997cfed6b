/*
 * Turns wall-clock times into text, instants and shifted times. Arithmetic runs on a count of
 * seconds that ignores time zones: WallSeconds flattens a date through DaysFromCivil, and
 * FromWallSeconds builds it again through CivilFromDays. Just FromTimePoint and ToTimePoint
 * consult the local zone, through the C library. FromText also uses the round trip, to refuse
 * dates that the calendar lacks.
 */
#include "engine/platform/local_date_time.h"

#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm), and back: calendar
// arithmetic without going through the time zone.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from March here, so a leap day falls at the end of its year and cannot shift the
  // months before it: 2024-02-29 counts as year 2023, month index 11.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
  return era * 146097 + (long long)doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Leap days are taken out before dividing by 365. Day 1460 of an era is the 29 February that
  // closes year 3: 1459 / 365 gives 3, where 1460 / 365 would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

long long WallSeconds(const LocalDateTime& t) {
  return DaysFromCivil(t.Year, unsigned(t.Month), unsigned(t.Day)) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

LocalDateTime FromWallSeconds(long long s) {
  // Rounds down for negative counts, so that rest stays within 0..86399: -1 gives day -1 and rest
  // 86399, which is 1969-12-31 23:59:59.
  long long days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  long long rest = s - days * 86400;
  LocalDateTime t;
  CivilFromDays(days, t.Year, t.Month, t.Day);
  t.Hour = int(rest / 3600);
  t.Minute = int(rest / 60 % 60);
  t.Second = int(rest % 60);
  return t;
}

}  // namespace

LocalDateTime LocalDateTime::FromTimePoint(std::chrono::system_clock::time_point tp) {
  std::time_t t = std::chrono::system_clock::to_time_t(tp);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::chrono::system_clock::time_point LocalDateTime::ToTimePoint() const {
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_sec = Second;
  // Lets mktime work out whether daylight-saving time applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // The clock's range (about 1678..2262 with nanosecond ticks) bounds what a file may ask for.
  using clock = std::chrono::system_clock;
  const auto lo = std::chrono::duration_cast<std::chrono::seconds>(clock::time_point::min().time_since_epoch()).count() + 1;
  const auto hi = std::chrono::duration_cast<std::chrono::seconds>(clock::time_point::max().time_since_epoch()).count() - 1;
  // mktime returns -1 on failure but also for the second before the epoch, which falls in 1969 or
  // 1970 depending on the zone. In other years it can only mean failure.
  if (t == std::time_t(-1) && (Year > 1970 || Year < 1969)) return Year > 1970 ? clock::time_point::max() : clock::time_point::min();
  if (t < lo) return clock::time_point::min();
  if (t > hi) return clock::time_point::max();
  return clock::from_time_t(t);
}

LocalDateTime LocalDateTime::AddDays(int days) const { return AddSeconds((long long)days * 86400); }
LocalDateTime LocalDateTime::AddHours(int hours) const { return AddSeconds((long long)hours * 3600); }
LocalDateTime LocalDateTime::AddSeconds(long long seconds) const { return FromWallSeconds(WallSeconds(*this) + seconds); }

std::string LocalDateTime::ToText() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::FromText(const std::string& text) {
  // Exactly "YYYY-MM-DD HH:MM:SS": digits where digits belong, nothing before or after.
  static const char kForm[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof kForm - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  LocalDateTime t{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  if (t.Year < 1 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Hour > 23 || t.Minute > 59 || t.Second > 59)
    return std::nullopt;
  // The day must exist in that month.
  if (FromWallSeconds(WallSeconds(t)) != t) return std::nullopt;
  return t;
}

}  // namespace engine
