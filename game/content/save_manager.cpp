/*
 * Reads and writes the player's profile, scores, settings and visit statistics through the
 * preference store, and the account password through the credential store. Saving splits a profile
 * in two, since its JSON leaves the password out, and loading joins the parts again. The visit
 * methods share one JSON histogram of 24 hourly counters, which AddVisitedTime updates and
 * GetMostVisitedTime reads. When the game pauses, the current profile is set first and the
 * preferences are written out after it.
 */
#include "game/content/save_manager.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/preferences.h"
#include "engine/scene/field_codec.h"
#include "game/core/game.h"

namespace Brannoc {

namespace Prefs = engine::Preferences;

BRANNOC_REGISTER_COMPONENT(SaveManager) {}

std::string SaveManager::VisitedTimesWrapper::ToJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["visitedTimes"] = visitedTimes;
  return out.dump();
}

// Parses without exceptions: malformed text, an empty one included, comes back as discarded and
// gives null. One element that is not a whole number rejects the whole document. The number of
// counters is not checked here, so callers must not assume 24.
std::optional<SaveManager::VisitedTimesWrapper> SaveManager::VisitedTimesWrapper::FromJson(const std::string& text) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto it = json.find("visitedTimes");
  if (it == json.end() || !it->is_array()) return std::nullopt;
  VisitedTimesWrapper out;
  // A new wrapper starts with 24 zeros; without the clear, the stored counters would be appended
  // after them.
  out.visitedTimes.clear();
  for (const auto& v : *it) {
    if (!v.is_number_integer()) return std::nullopt;
    const int64_t n = v.get<int64_t>();
    // The range is checked on the 64-bit value before narrowing, so 2147483648 is refused instead
    // of turning into a negative count.
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    out.visitedTimes.push_back(static_cast<int32_t>(n));
  }
  return out;
}

std::shared_ptr<UserProfile> SaveManager::LoadUserProfile() {
  const std::string text = Prefs::GetString(USER_PROFILE);
  if (text.empty()) return nullptr;
  std::string error;
  bool had_password = false;
  std::shared_ptr<UserProfile> user = UserProfile::FromJson(text, &error, &had_password);
  if (!user) {
    // Kept aside so that the new profile the game makes does not take the only copy with it.
    engine::Log::Error("The saved profile (preference \"" + std::string(USER_PROFILE) + "\") does not decode: " + error +
                       "; it is kept as \"" + USER_PROFILE_CORRUPT + "\"");
    // Compared first, so loading the same unreadable text again does not write the copy again.
    if (Prefs::GetString(USER_PROFILE_CORRUPT) != text) Prefs::SetString(USER_PROFILE_CORRUPT, text);
    // Its password goes aside with it: the new profile's save clears or replaces "account".
    if (std::optional<std::string> password = engine::Credentials::Load(PASSWORD_CREDENTIAL))
      if (!engine::Credentials::Save(PASSWORD_CREDENTIAL_CORRUPT, *password))
        engine::Log::Error("The account password of the saved profile could not be set aside in the credential store");
    return nullptr;
  }
  if (had_password) {
    // An older save held the password in clear: it moves to the credential store, and the
    // profile text is written again without it.
    if (!user->Password.empty() && !engine::Credentials::Save(PASSWORD_CREDENTIAL, user->Password)) {
      engine::Log::Error("The account password could not be moved to the credential store; the saved profile keeps it for now");
      return user;
    }
    Prefs::SetString(USER_PROFILE, user->ToJson());
  } else if (std::optional<std::string> password = engine::Credentials::Load(PASSWORD_CREDENTIAL)) {
    user->Password = *password;
  }
  return user;
}

void SaveManager::SaveUserProfile(const std::shared_ptr<UserProfile>& User) {
  if (!User) return;
  Prefs::SetString(USER_PROFILE, User->ToJson());
  // An empty password deletes the stored one; otherwise the next LoadUserProfile would attach the
  // old password to this profile.
  if (User->Password.empty()) {
    if (!engine::Credentials::Delete(PASSWORD_CREDENTIAL)) engine::Log::Error("The account password could not be removed from the credential store");
  } else if (!engine::Credentials::Save(PASSWORD_CREDENTIAL, User->Password)) {
    engine::Log::Error("The account password could not be stored in the credential store");
  }
}

int SaveManager::CurrentPoints() const { return Prefs::GetInt(CURRENT_POINTS, 0); }
void SaveManager::SetCurrentPoints(int value) { Prefs::SetInt(CURRENT_POINTS, value); }
int SaveManager::CurrentStreak() const { return Prefs::GetInt(CURRENT_STREAK, 0); }
void SaveManager::SetCurrentStreak(int value) { Prefs::SetInt(CURRENT_STREAK, value); }
int SaveManager::MaxPoints() const { return Prefs::GetInt(MAX_POINTS, 0); }
void SaveManager::SetMaxPoints(int value) { Prefs::SetInt(MAX_POINTS, value); }
int SaveManager::HighScorePlace() const { return Prefs::GetInt(HIGHSCORE_PLACE, 0); }
void SaveManager::SetHighScorePlace(int value) { Prefs::SetInt(HIGHSCORE_PLACE, value); }

void SaveManager::SetRateGame() { Prefs::SetInt(RATE_GAME, 1); }
bool SaveManager::GetRateGame() const { return Prefs::GetInt(RATE_GAME, 0) == 1; }
void SaveManager::SetRateGameTime() { Prefs::SetString(RATE_GAME_TIME, Now().ToText()); }

engine::LocalDateTime SaveManager::GetRateGameTime() const {
  const std::string text = Prefs::GetString(RATE_GAME_TIME);
  if (text.empty()) return engine::LocalDateTime{};
  if (auto t = engine::LocalDateTime::FromText(text)) return *t;
  engine::Log::Warning("The rate-us time \"" + text + "\" (preference \"" + std::string(RATE_GAME_TIME) + "\") is not a date and time; read as unset");
  return engine::LocalDateTime{};
}

int SaveManager::GetVibration() const { return Prefs::GetInt(VIBRATION, 0); }
void SaveManager::SetVibration(bool IsVibrate) { Prefs::SetInt(VIBRATION, IsVibrate ? 2 : 1); }

engine::LocalDateTime SaveManager::Now() const {
  if (clock_) return clock_->Now();
  return engine::SystemWallClock().Now();
}

double SaveManager::HoursSince(const engine::LocalDateTime& then) const {
  // The clock's time points are nanoseconds: the span between the smallest and a present one does
  // not fit them, but fits in seconds.
  auto seconds = [](const engine::LocalDateTime& t) {
    // Both times are floored to whole seconds before the subtraction, so a span of 5400 seconds
    // gives 1.5 hours.
    return std::chrono::floor<std::chrono::seconds>(t.ToTimePoint()).time_since_epoch().count();
  };
  return double(seconds(Now()) - seconds(then)) / 3600.0;
}

void SaveManager::AddVisitedTime(engine::LocalDateTime time) {
  const engine::LocalDateTime now = Now();
  const std::string last_text = Prefs::GetString(LAST_ACTIVE_TIME);
  if (!last_text.empty()) {
    if (auto last = engine::LocalDateTime::FromText(last_text)) {
      // At 1799 seconds the span is just under 0.5 and the visit is dropped; at 1800 it counts. A
      // dropped visit does not move LAST_ACTIVE_TIME, so the half hour runs from the last recorded
      // visit, not from the last call. A stored time that does not parse lets the visit through.
      if (HoursSince(*last) < 0.5) return;
    }
  }
  std::optional<VisitedTimesWrapper> wrapper = VisitedTimesWrapper::FromJson(Prefs::GetString(VISITED_TIME));
  // An absent, unreadable or wrongly sized histogram starts again from 24 zeros, which keeps the
  // index by hour below in bounds.
  if (!wrapper || wrapper->visitedTimes.size() != 24) wrapper = VisitedTimesWrapper{};
  if (time.Hour >= 0 && time.Hour < 24) wrapper->visitedTimes[static_cast<size_t>(time.Hour)] += 1;
  Prefs::SetString(VISITED_TIME, wrapper->ToJson());
  Prefs::SetString(LAST_ACTIVE_TIME, now.ToText());
}

// The strict comparison lets the earliest hour win a tie: with 3 visits each at 9 and 18 the
// result is 9. A histogram of zeros gives 0, unlike an unreadable one.
int SaveManager::GetMostVisitedTime() const {
  std::optional<VisitedTimesWrapper> wrapper = VisitedTimesWrapper::FromJson(Prefs::GetString(VISITED_TIME));
  if (!wrapper) return 11;
  const auto& counts = wrapper->visitedTimes;
  if (counts.size() < 2) return 0;
  size_t best = 0;
  for (size_t i = 1; i < counts.size(); ++i)
    if (counts[i] > counts[best]) best = i;
  return static_cast<int>(best);
}

void SaveManager::OnApplicationPause(bool paused) {
  // Resuming saves nothing. Without a Game there is no current profile to take.
  if (!paused || !Game::Exist()) return;
  SaveUserProfile(Game::Instance()->User);
  if (!Prefs::Save()) engine::Log::Error("The saves could not be written when the game paused");
}

}  // namespace Brannoc
