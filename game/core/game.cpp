/*
 * Holds the player's profile, points and position, and passes each change on to the managers it
 * refers to. Those references can be empty, so each is tested before use and its step is skipped
 * when the manager is absent. Two positions run side by side: the frontier inside User, and the
 * playing position in this object, which is not stored. Points gather in memory through AddPoints
 * and reach the save manager only through SavePoints. CurrentLevelCompleted is where points,
 * profile and both positions meet.
 */
#include "game/core/game.h"

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/field_codec.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/locale_manager.h"
#include "game/core/sound_manager.h"
#include "game/notifications/game_notifications_manager.h"
#include "game/services/ads_manager.h"
#include "game/content/save_manager.h"
#include "game/core/constants.h"
#include "game/net/server_manager.h"
#include "game/services/analytics_manager.h"
#include "game/level/level_controller.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

// LevelController and User are not among these fields: the level controller sets the first itself,
// and the second is loaded or created at run time.
BRANNOC_REGISTER_COMPONENT(Game) {
  r.Field("UI", &Game::UI);
  r.Field("ConfigManager", &Game::ConfigManager);
  r.Field("LocaleManager", &Game::LocaleManager);
  r.Field("ServerManager", &Game::ServerManager);
  r.Field("SaveManager", &Game::SaveManager);
  r.Field("AssetsManager", &Game::AssetsManager);
  r.Field("NotificationsManager", &Game::NotificationsManager);
  r.Field("SoundManager", &Game::SoundManager);
  r.Field("AnalyticsManager", &Game::AnalyticsManager);
  r.Field("AdsManager", &Game::AdsManager);
  r.Field("PrivacyPolicyUrl", &Game::PrivacyPolicyUrl);
}

int Game::LevelPack() const { return User ? User->CurrentPack : 0; }
int Game::Level() const { return User ? User->CurrentLevel : 0; }

// Without a profile this gives the same pair as a new profile at 0/0. A frontier of pack 1, level
// 3 gives {2, 4}.
CommonTypes::GeneralTypes::IntInt Game::WorldLevelPair() const {
  if (!User) return {1, 1};
  return {User->CurrentPack + 1, User->CurrentLevel + 1};
}

void Game::SetPlayingPosition(int pack, int level) {
  currentLevelPackPlaying_ = pack;
  currentLevelPlaying_ = level;
}

// The streak grows by one per call, whatever the number of points. Both counters are updated
// before the event, so a listener that reads them sees the new values.
void Game::AddPoints(int points) {
  currentPoints_ += points;
  currentStreak_ += 1;
  PointsChangedEvent.Invoke(currentPoints_);
}

void Game::ResetPoints() {
  currentPoints_ = 0;
  currentStreak_ = 0;
  SavePoints();
}

void Game::SavePoints() {
  // The class name needs its namespace here, because inside Game the plain name means the member
  // reference.
  Brannoc::SaveManager* save = SaveManager.Get();
  if (save) {
    save->SetCurrentPoints(currentPoints_);
    save->SetCurrentStreak(currentStreak_);
  }
  // Only a strictly higher total counts. With a maximum of 40, a total of 40 does nothing, while
  // 41 is kept, stored and sent to the server. ResetPoints also passes here, but its 0 cannot beat
  // a maximum of 0 or more.
  if (currentPoints_ > maxPoints_) {
    maxPoints_ = currentPoints_;
    if (save) save->SetMaxPoints(maxPoints_);
    if (Brannoc::ServerManager* server = ServerManager.Get()) StartRoutine(server->SetHighScore(maxPoints_));
  }
}

void Game::LoadUserProfile() {
  if (Brannoc::SaveManager* save = SaveManager.Get()) User = save->LoadUserProfile();
  else User = nullptr;
}

void Game::CreateNewUser() {
  User = std::make_shared<UserProfile>();
  User->SetNewLevel(0, 0);
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->SaveUserProfile(User);
}

// Replaces the counters in memory, so points added since the last SavePoints are lost.
void Game::LoadSaves() {
  Brannoc::SaveManager* save = SaveManager.Get();
  currentPoints_ = save ? save->CurrentPoints() : 0;
  currentStreak_ = save ? save->CurrentStreak() : 0;
  maxPoints_ = save ? save->MaxPoints() : 0;
}

void Game::SetupLevelVariables() {
  if (User) SetPlayingPosition(User->CurrentPack, User->CurrentLevel);
  else SetPlayingPosition(0, 0);
}

void Game::SetNewUserName(const std::string& name) {
  if (User) User->Name = name;
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->Save(User);
  if (Brannoc::ServerManager* server = ServerManager.Get()) StartRoutine(server->SetName(name));
}

// Choosing the pack already being played keeps the current level and does not notify the
// controller. Another pack starts at level 0, except the frontier pack, which resumes at the
// frontier level. With the frontier at 2/5, going to pack 0 gives 0/0 and going back to 2 gives
// 2/5.
void Game::ChangeLevelPackTo(int pack) {
  if (pack == currentLevelPackPlaying_) return;
  if (pack != LevelPack()) SetPlayingPosition(pack, 0);
  else if (User) SetPlayingPosition(User->CurrentPack, User->CurrentLevel);
  else SetPlayingPosition(0, 0);
  if (Brannoc::LevelController* level = LevelController.Get()) {
    level->SetLevelToPlay(currentLevelPackPlaying_, currentLevelPlaying_);
    level->PackChangedManually();
  }
}

void Game::SaveUser() {
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->Save(User);
}

void Game::CloseGame() {
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->Save(User);
  engine::Application::Quit();
}

void Game::ShowRateUsPanelIfNeed() {
  Brannoc::SaveManager* save = SaveManager.Get();
  if (!save || save->GetRateGame()) return;
  // Without general settings the threshold is 0, so the level test holds nobody back.
  const int threshold = ConfigManager && ConfigManager->GeneralSettings ? ConfigManager->GeneralSettings->LevelRateUsShowFirstTime : 0;
  if (Level() < threshold) return;
  // An unset time is the smallest date-time: always more than a day ago.
  if (save->HoursSince(save->GetRateGameTime()) < 24.0) return;
  if (Brannoc::UIManager* ui = UI.Get()) StartRoutine(ui->ShowRateUsPanel(1.9f));
}

void Game::RateGame(int stars) {
  OnRateGameEvent.Invoke();
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->SetRateGame();
  if (stars >= 5) OpenGameStoreUrl();
  if (Brannoc::AnalyticsManager* analytics = AnalyticsManager.Get()) analytics->RateUs(stars);
}

void Game::CurrentLevelCompleted() {
  SavePoints();
  // The lines below use User without testing it, so a missing profile is created at 0/0 first.
  if (!User) CreateNewUser();
  User->SetCompleteLevel();
  const Brannoc::ConfigManager* config = ConfigManager.Get();
  const int packs = config ? static_cast<int>(config->AllLevelPacks.size()) : 0;
  auto has_level = [config](int pack, int level) { return config && config->GetLevelInfo(pack, level) != nullptr; };
  // The frontier moves only when its own pack was played. With 3 packs and 5 levels in pack 1, 1/4
  // becomes 2/0, since there is no level 5. The end of pack 2 gives 3/0, equal to the pack count,
  // and this test then stops the frontier. Without a config, packs is 0 and no position moves.
  if (currentLevelPackPlaying_ == User->CurrentPack && User->CurrentPack < packs) {
    if (has_level(User->CurrentPack, User->CurrentLevel + 1)) User->SetNewLevel(User->CurrentPack, User->CurrentLevel + 1);
    else User->SetNewLevel(User->CurrentPack + 1, 0);
    SetPlayingPosition(User->CurrentPack, User->CurrentLevel);
  } else if (has_level(currentLevelPackPlaying_, currentLevelPlaying_ + 1)) {
    // A replayed earlier pack moves only the playing position; the frontier stays.
    currentLevelPlaying_ += 1;
  } else if (currentLevelPackPlaying_ < packs) {
    SetPlayingPosition(currentLevelPackPlaying_ + 1, 0);
  }
  // Saved last, so one write carries both the new total and the new frontier.
  if (Brannoc::SaveManager* save = SaveManager.Get()) save->SaveUserProfile(User);
}

// Counts the levels before the playing position. With packs of 10 and 12 levels, 1/3 gives 10 + 3
// = 13. When the playing pack equals the pack count, the loop ends without adding the playing
// level, giving 22. A pack without levels counts as 0.
int Game::CalculatePointsForLevelPlaying() const {
  const Brannoc::ConfigManager* config = ConfigManager.Get();
  if (!config) return 0;
  int total = 0;
  for (int i = 0; i < static_cast<int>(config->AllLevelPacks.size()); ++i) {
    const auto& pack = config->AllLevelPacks[static_cast<size_t>(i)];
    if (i < currentLevelPackPlaying_) {
      total += pack && pack->Levels ? pack->Levels->Count() : 0;
    } else {
      total += currentLevelPlaying_;
      break;
    }
  }
  return total;
}

std::string Game::GameStoreUrl() { return "market://details?id=" + engine::Application::Identifier(); }

// Searching backwards from position 0 can match only at the very start, so the test below is a
// case-sensitive prefix check.
void Game::OpenTermsAndPrivacyUrl() {
  // Only a secure address is the policy page; an unset one (the build names no publisher host
  // yet) opens nothing rather than a wrong page.
  if (PrivacyPolicyUrl.rfind("https://", 0) != 0) {
    engine::Log::Error("[ERROR] No privacy-policy page is set (Game.PrivacyPolicyUrl is \"" + PrivacyPolicyUrl +
                       "\", not an https address); nothing is opened", Name());
    return;
  }
  engine::Application::OpenUrl(PrivacyPolicyUrl);
}

void Game::OpenGameStoreUrl() { engine::Application::OpenUrl(GameStoreUrl()); }

}  // namespace Brannoc
