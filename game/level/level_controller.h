// LevelController: runs one level at a time in the "Main" scene. It picks the level record to play
// (or a random one once the packs are used up), colours road and obstacles, has the course built,
// starts the run on the tap of the start overlay, awards points for every obstacle passed, feeds
// the fever gauge, ends the run at the last obstacle (won) or on a collision (game over), and leads
// on through revive, restart, back-to-start and next level, asking the ad policy first at each of
// those points. Its heart is the state machine over GameState; every state entry is announced.
//
//   level->OnGameStateChange.Add([](GameState s) { ... });   // after the entry actions of s
//   level->SetLevelToPlay(pack, level);                      // Game::ChangeLevelPackTo does this
//   level->PackChangedManually();
//
// The scene wires the references below before the component's first frame; its Start routine
// registers it with Game, subscribes to the hero, the course, the fever gauge, the ads and the
// analytics, selects the level of Game's playing position and fades the loading cover out.
// Every optional reference (fever, pop-up, camera, the managers of Game) only skips its steps
// when absent. With no server client the connectivity check answers "offline" at once, so the
// flow never waits for an answer that cannot come.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/content/data/records/level_info.h"
#include "game/content/data/records/level_pack.h"
#include "game/content/data/records/world_color_scheme.h"
#include "game/level/game_state.h"

namespace engine {
class Object;
}

namespace Brannoc {

class GameUI;
class ObstaclesController;
class HeroMoveHandler;
class HeroCollisionHandler;
class Fever;
class AddedUI;
class CameraCTR;
class CameraZoomRotate;
class PPVolumeController;
class LoaderBetween;

class LevelController : public engine::Component {
  BRANNOC_COMPONENT(LevelController)
 public:
  using LevelPack = BrannocTypeDefs::Settings::LevelPack;
  using LevelInfo = BrannocTypeDefs::Settings::LevelInfo;

  // The obstacle spacing of the course and the length of one dash (the course's fixed check-point
  // step is 28 as well).
  static constexpr int kDefaultDistBetweenObstacles = 28;
  // The road-colour blend.
  static constexpr float kRoadColorBlendTime = 0.8f;
  // Delays of the end-of-run panels.
  static constexpr float kGameOverPanelDelay = 0.8f;
  static constexpr float kFinishPanelDelay = 1.8f;
  static constexpr float kFinishWait = 0.15f;

  // References set by the scene.
  engine::Ref<Brannoc::GameUI> GameUI;
  engine::Ref<Brannoc::ObstaclesController> ObstaclesController;
  engine::Ref<Brannoc::HeroMoveHandler> HeroMoveHandler;
  engine::Ref<Brannoc::HeroCollisionHandler> HeroCollisionHandler;
  int DistBetweenObstacles = kDefaultDistBetweenObstacles;
  engine::Ref<Brannoc::Fever> Fever;
  engine::Ref<Brannoc::AddedUI> AddedUI;
  engine::Ref<Brannoc::CameraCTR> CameraCTR;
  engine::Ref<Brannoc::CameraZoomRotate> CameraZoomRotate;
  engine::Ref<Brannoc::PPVolumeController> PostProcessEffects;

  // Run-time state.
  int NumObstaclesFinished = 0;
  int NumPointsAddNextTime = 0;
  GameState CurrentGameState = GameState::NONE;
  std::shared_ptr<LevelPack> CurrentPack;  // for a random level, the course builder's synthetic pack
  std::shared_ptr<LevelInfo> CurrentInfo;
  std::optional<engine::Color> CurrEnvironmentColor;  // absent until the first road colour
  engine::Event<GameState> OnGameStateChange;          // raised after every state entry
  engine::Ref<engine::Object> VFX_LevelDoneGO;
  bool IsPlayingRandom = false;
  engine::Color CurrentObstaclesColor = engine::Color::White();
  bool HasInternet = false;
  int LastScore = 0;

  // Whether a revive may still be offered in this run (read by the game-over panel).
  bool ShowRevive() const { return show_revive_; }

  // Selects the level record (or a random level) and resets the per-level values.
  void SetLevelToPlay(int pack, int level);
  // After the player picked a pack: the state becomes START without entry actions or event, and
  // the new level's colours are applied.
  void PackChangedManually();
  // Enters `state` (its entry actions, then the event); nothing at all when it is the current one.
  void SetCurrentGameState(GameState state);

  // The progress reported to analytics: obstacles passed x 100 / obstacles of the level (integer
  // division; 0 for a level without obstacles).
  int AnalyticsProgress() const;

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine StartSequence();
  void Init();
  void ResetValuesBeforeLevel();
  void ResetFever();
  void GetRandomLevel();
  void InitializeLevelEnvironment(const std::shared_ptr<BrannocTypeDefs::Settings::WorldColorScheme>& scheme,
                                  const std::shared_ptr<LevelInfo>& info);
  void ChangeObstaclesColor(engine::Color color);
  void ChangeRoadColor(engine::Color color);
  void ApplyRoadColor(engine::Color color);
  engine::Routine RoadColorTransition(engine::Color target);

  void OnOverlayClick();
  void OnBackButtonClick();
  void LoadNextLevel();
  void InializeLevelObstacles();
  void HeroMoveStarted();
  void HeroMoveFinished();
  void OnDeadComplete();
  void OnJumpComplete();
  void OnHeroCollided(engine::Object* obj);
  void OnFeverFull();
  void OnObstaclesCreated();
  void AnimatePhysicalObjects();

  void CheckAds(std::string type, std::string placement);
  void OnPing(bool hasInternet, const std::string& type, const std::string& placement);
  void OnDismissedRewardedAds(const std::string& placement);
  void OnInterDismissed();
  void OnRewardedAdFinished(const std::string& placement);
  void OnGameOverOverlayClick();
  void OnReviveClick();
  void ReviveDeclined();
  void ShowGameOverPanel(float delay);
  void ReviveCharacter();
  void RestartLevel();
  void OnFinishPanelClick();
  engine::Routine LevelFinished();
  void StopHeroAndObstacles(bool won);
  // Runs `action` behind the loading cover (cover in, action, cover out); at once without a cover.
  void BehindLoader(std::function<void()> action);
  Brannoc::LoaderBetween* Loader() const;

  bool show_revive_ = true;
  bool revive_ad_open_ = false;     // the revive ad is up and has not granted its reward yet
  float game_over_progress_ = 0;    // how far the run that ended got (for the game-over panel)
  bool initialized_ = false;
  bool ads_subscribed_ = false;
  bool analytics_subscribed_ = false;
  engine::RoutineHandle road_color_transition_;
};

}  // namespace Brannoc
