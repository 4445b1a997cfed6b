// Game: the game manager. One long-lived component, made in the "Loading" scene and kept across
// the change to "Main", that holds every other manager and the player's progression and points.
//
//   Game* game = Game::Instance();
//   game->AddPoints(3);                                  // raises PointsChangedEvent(new total)
//   game->CurrentLevelCompleted();                       // saves points, advances the frontier
//   auto* config = game->ConfigManager.Get();            // references read as empty when absent
//
// The frontier (the next level to unlock) is the profile's CurrentPack / CurrentLevel; what is
// being played is CurrentLevelPackPlaying / CurrentLevelPlaying, which differ while an earlier pack
// is replayed. CurrentLevelPackPlaying equals the number of packs while random levels are played.
#pragma once

#include <memory>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/ref.h"
#include "game/content/data/records/int_int.h"
#include "game/content/user_profile.h"
#include "game/core/a_manager.h"

namespace Brannoc {

class LevelController;
class UIManager;
class ConfigManager;
class LocaleManager;
class ServerManager;
class SaveManager;
class AssetsManager;
class SoundManager;
class AnalyticsManager;
class AdsManager;
namespace Notifications {
class GameNotificationsManager;
}

class Game : public AManager<Game> {
  BRANNOC_COMPONENT(Game)
 public:
  // Set by the level controller when it starts in "Main"; empty before.
  engine::Ref<Brannoc::LevelController> LevelController;
  engine::Ref<Brannoc::UIManager> UI;
  engine::Ref<Brannoc::ConfigManager> ConfigManager;
  engine::Ref<Brannoc::LocaleManager> LocaleManager;
  engine::Ref<Brannoc::ServerManager> ServerManager;
  engine::Ref<Brannoc::SaveManager> SaveManager;
  engine::Ref<Brannoc::AssetsManager> AssetsManager;
  engine::Ref<Notifications::GameNotificationsManager> NotificationsManager;
  engine::Ref<Brannoc::SoundManager> SoundManager;
  engine::Ref<Brannoc::AnalyticsManager> AnalyticsManager;
  engine::Ref<Brannoc::AdsManager> AdsManager;
  // The player's profile; null until loaded or created.
  std::shared_ptr<UserProfile> User;

  int CurrentLevelPackPlaying() const { return currentLevelPackPlaying_; }
  int CurrentLevelPlaying() const { return currentLevelPlaying_; }
  int CurrentPoints() const { return currentPoints_; }
  int CurrentStreak() const { return currentStreak_; }
  int MaxPoints() const { return maxPoints_; }

  engine::Event<int> PointsChangedEvent;  // the new total; raised by AddPoints only
  engine::Event<> OnRateGameEvent;

  bool DontDOnLoad() const override { return true; }

  // The frontier pack and level (0 without a profile), and the 1-based pair the analytics reports.
  int LevelPack() const;
  int Level() const;
  CommonTypes::GeneralTypes::IntInt WorldLevelPair() const;

  void AddPoints(int points);
  void ResetPoints();
  void LoadUserProfile();
  void CreateNewUser();
  void LoadSaves();
  void SetupLevelVariables();
  void SetNewUserName(const std::string& name);
  void ChangeLevelPackTo(int pack);
  void SaveUser();
  void CloseGame();
  void ShowRateUsPanelIfNeed();
  void RateGame(int stars);
  void CurrentLevelCompleted();
  int CalculatePointsForLevelPlaying() const;
  void OpenTermsAndPrivacyUrl();
  void OpenGameStoreUrl();

  // The store page of this application: "market://details?id=" + the engine's application
  // identifier (the app config's application_id).
  static std::string GameStoreUrl();
  // The privacy-policy page: the publisher's secure address whose path is "policy.html", set with
  // the managers in the "Loading" scene. Neither the general settings nor the app config carry it,
  // and the publisher's host is not known yet, so it is empty until that is decided; while it is
  // not an https address, OpenTermsAndPrivacyUrl logs an error and opens nothing.
  std::string PrivacyPolicyUrl;

  // The playing position, for the start-up sequence (which sets it as SetupLevelVariables does)
  // and tests.
  void SetPlayingPosition(int pack, int level);

 private:
  void SavePoints();
  int currentLevelPackPlaying_ = 0;
  int currentLevelPlaying_ = 0;
  int currentPoints_ = 0;
  int currentStreak_ = 0;
  int maxPoints_ = 0;
};

}  // namespace Brannoc
