// A wall-clock date and time in the device's local time zone, and the clock that tells it.
//
//   LocalDateTime now = SystemWallClock().Now();
//   LocalDateTime at = now.Date().AddDays(1).AddHours(11);   // tomorrow at 11:00
//   std::string text = at.ToText();                         // "2024-05-02 11:00:00"
//   auto back = LocalDateTime::FromText(text);              // the same time, to the second
//
// Adding days and hours moves the calendar and the clock face, as a person counts ("tomorrow at 11"),
// so a daylight-saving change in between does not shift the hour. Converting to an instant
// (ToTimePoint) happens only when it is compared with the clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace engine {

struct LocalDateTime {
  int Year = 1, Month = 1, Day = 1;      // month 1..12, day 1..31
  int Hour = 0, Minute = 0, Second = 0;  // 0..23, 0..59, 0..59

  static LocalDateTime FromTimePoint(std::chrono::system_clock::time_point t);
  // The instant this wall time names in the local zone (the earlier one when it is ambiguous).
  std::chrono::system_clock::time_point ToTimePoint() const;

  LocalDateTime Date() const { return {Year, Month, Day, 0, 0, 0}; }  // midnight of the same day
  LocalDateTime AddDays(int days) const;
  LocalDateTime AddHours(int hours) const;
  LocalDateTime AddSeconds(long long seconds) const;

  // "YYYY-MM-DD HH:MM:SS".
  std::string ToText() const;
  [[nodiscard]] static std::optional<LocalDateTime> FromText(const std::string& text);

  auto operator<=>(const LocalDateTime&) const = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point NowInstant() const = 0;
  LocalDateTime Now() const { return LocalDateTime::FromTimePoint(NowInstant()); }
};

class SystemWallClock : public WallClock {
 public:
  std::chrono::system_clock::time_point NowInstant() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until told: for tests.
class FakeWallClock : public WallClock {
 public:
  explicit FakeWallClock(LocalDateTime now = {2024, 1, 1, 12, 0, 0}) : now_(now.ToTimePoint()) {}
  std::chrono::system_clock::time_point NowInstant() const override { return now_; }
  void Set(LocalDateTime now) { now_ = now.ToTimePoint(); }
  void Advance(std::chrono::seconds by) { now_ += by; }

 private:
  std::chrono::system_clock::time_point now_;
};

}  // namespace engine
