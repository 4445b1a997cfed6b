// SaveManager: the player's state between runs, in the engine's preference store (the profile as
// JSON and a few small values) and, for the account password, its credential store. It keeps
// nothing in memory: every read goes to the store and every write replaces the stored value.
//
//   auto* save = Game::Instance()->SaveManager.Get();
//   save->SetMaxPoints(120);
//   std::shared_ptr<UserProfile> user = save->LoadUserProfile();   // null when none is stored
//
// Keys: "USER_PROFILE" (profile JSON), "CURRENT_POINTS", "CURRENT_STREAK", "MAX_POINTS",
// "VisitedTime" ({"visitedTimes":[24 counters]}), "LastActiveTime", "RateGame" (1 once rated),
// "RateGameTime", "VIBRATION" (0 never chosen, 1 off, 2 on), "HIGHSCORE_PLACE". Date-times are
// local, written "YYYY-MM-DD HH:MM:SS". The password is stored under the credential "account".
//
// A stored profile text that does not decode gives no profile; the text is logged and copied to
// "USER_PROFILE.corrupt" first, and that account's stored password to the credential
// "account.corrupt", so that a new profile saved over them does not lose either.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/local_date_time.h"
#include "engine/scene/component.h"
#include "game/content/user_profile.h"

namespace Brannoc {

class SaveManager : public engine::Component {
  BRANNOC_COMPONENT(SaveManager)
 public:
  static constexpr const char* USER_PROFILE = "USER_PROFILE";
  static constexpr const char* USER_PROFILE_CORRUPT = "USER_PROFILE.corrupt";
  static constexpr const char* CURRENT_POINTS = "CURRENT_POINTS";
  static constexpr const char* CURRENT_STREAK = "CURRENT_STREAK";
  static constexpr const char* MAX_POINTS = "MAX_POINTS";
  static constexpr const char* VISITED_TIME = "VisitedTime";
  static constexpr const char* LAST_ACTIVE_TIME = "LastActiveTime";
  static constexpr const char* RATE_GAME = "RateGame";
  static constexpr const char* RATE_GAME_TIME = "RateGameTime";
  static constexpr const char* VIBRATION = "VIBRATION";
  static constexpr const char* HIGHSCORE_PLACE = "HIGHSCORE_PLACE";
  static constexpr const char* PASSWORD_CREDENTIAL = "account";
  static constexpr const char* PASSWORD_CREDENTIAL_CORRUPT = "account.corrupt";

  // The hour-of-day histogram of visits.
  struct VisitedTimesWrapper {
    std::vector<int32_t> visitedTimes = std::vector<int32_t>(24, 0);
    std::string ToJson() const;
    // Null when the text is not such a document.
    [[nodiscard]] static std::optional<VisitedTimesWrapper> FromJson(const std::string& text);
  };

  // The profile from "USER_PROFILE" with its password from the credential store; null when the
  // key is absent, empty or does not decode. A password still in the text moves to the
  // credential store, and the text is rewritten without it.
  std::shared_ptr<UserProfile> LoadUserProfile();
  // Stores the profile's JSON and its password; an absent profile changes nothing.
  void SaveUserProfile(const std::shared_ptr<UserProfile>& User);
  void Save(const std::shared_ptr<UserProfile>& User) { SaveUserProfile(User); }

  int CurrentPoints() const;
  void SetCurrentPoints(int value);
  int CurrentStreak() const;
  void SetCurrentStreak(int value);
  int MaxPoints() const;
  void SetMaxPoints(int value);
  int HighScorePlace() const;
  void SetHighScorePlace(int value);

  void SetRateGame();
  bool GetRateGame() const;  // true only for a stored 1
  void SetRateGameTime();    // now
  // The stored time, or the smallest date-time when absent, empty or unreadable.
  engine::LocalDateTime GetRateGameTime() const;

  int GetVibration() const;
  void SetVibration(bool IsVibrate);  // 2 on, 1 off

  // Records a visit at the local time `time` unless the last one was less than 30 minutes ago.
  void AddVisitedTime(engine::LocalDateTime time);
  // The hour (0..23) with the most visits; 11 with no readable histogram.
  int GetMostVisitedTime() const;

  // The local time now, from the clock in use (the system's unless a test set another).
  engine::LocalDateTime Now() const;
  void SetClock(std::shared_ptr<const engine::WallClock> clock) { clock_ = std::move(clock); }
  // Hours (fractional) from `then` to Now(); negative when `then` is later. Counted in whole
  // seconds, so the smallest date-time (an unset time) gives a large number, not an overflow.
  double HoursSince(const engine::LocalDateTime& then) const;

  void OnApplicationPause(bool paused) override;

 private:
  std::shared_ptr<const engine::WallClock> clock_;
};

}  // namespace Brannoc
