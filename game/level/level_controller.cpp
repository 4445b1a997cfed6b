/*
 * Runs one level scene from the start screen through run, game over or win and on to the next
 * level, by wiring the hero, course, fever gauge, camera, HUD, ads and analytics together. Init
 * subscribes to their events. Taps, landings, collisions and ad answers then end mostly in
 * SetCurrentGameState, which does the work of entering a state and announces it. A level is chosen
 * first, coloured next, and its obstacles are built only when the run starts. Input stays blocked
 * until both the start jump and the obstacles are done. References are checked before use, so a
 * scene lacking a part skips that part's work.
 */
#include "game/level/level_controller.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/course/obstacle.h"
#include "game/course/obstacles_controller.h"
#include "game/course/pool_extension_methods.h"
#include "game/course/the_object_pool.h"
#include "game/level/fever.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/net/server_manager.h"
#include "game/services/ad_network_comp.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/ui/added_ui.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "game/visuals/camera_ctr.h"
#include "game/visuals/camera_zoom_rotate.h"
#include "game/visuals/pp_volume_controller.h"
#include "game/visuals/color_parser.h"

namespace Brannoc {

// Only the references and the spacing are registered as fields; run state such as CurrentPack,
// NumObstaclesFinished or LastScore is not, and is set by the code below.
BRANNOC_REGISTER_COMPONENT(LevelController) {
  r.Field("GameUI", &LevelController::GameUI);
  r.Field("ObstaclesController", &LevelController::ObstaclesController);
  r.Field("HeroMoveHandler", &LevelController::HeroMoveHandler);
  r.Field("HeroCollisionHandler", &LevelController::HeroCollisionHandler);
  r.Field("DistBetweenObstacles", &LevelController::DistBetweenObstacles);
  r.Field("Fever", &LevelController::Fever);
  r.Field("AddedUI", &LevelController::AddedUI);
  r.Field("CameraCTR", &LevelController::CameraCTR);
  r.Field("CameraZoomRotate", &LevelController::CameraZoomRotate);
  r.Field("PostProcessEffects", &LevelController::PostProcessEffects);
}

const char* GameStateName(GameState state) {
  switch (state) {
    case GameState::NONE: return "NONE";
    case GameState::START: return "START";
    case GameState::START_BACK: return "START_BACK";
    case GameState::GAME: return "GAME";
    case GameState::GAME_OVER: return "GAME_OVER";
    case GameState::FINISH: return "FINISH";
    case GameState::RESTART: return "RESTART";
    case GameState::NEXT: return "NEXT";
  }
  // The switch has no default case, so a compiler that checks enum switches can point out a new
  // state left without a name; a number outside the enumeration falls through to here.
  return "NONE";
}

namespace {

// Exist is asked first so that Instance is not called when there is no game object, for example
// while OnDestroy runs during a shutdown. Callers must handle null.
Game* TheGame() { return Game::Exist() ? Game::Instance() : nullptr; }

void PlaySound(SoundType type) {
  if (Game* game = TheGame())
    if (SoundManager* sound = game->SoundManager.Get()) (void)sound->PlaySound(type, -1);
}

AnalyticsManager* Analytics() {
  Game* game = TheGame();
  return game ? game->AnalyticsManager.Get() : nullptr;
}

AdsManager* Ads() {
  Game* game = TheGame();
  return game ? game->AdsManager.Get() : nullptr;
}

UIManager* UI() {
  Game* game = TheGame();
  return game ? game->UI.Get() : nullptr;
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------------------

void LevelController::Start() { StartRoutine(StartSequence()); }

// Order matters: Init has to connect the listeners before the first state is announced, and
// SetLevelToPlay has to choose CurrentPack and CurrentInfo before their colours are applied. No
// obstacles are built yet; that waits for the tap handled by LoadNextLevel.
engine::Routine LevelController::StartSequence() {
  Init();
  SetCurrentGameState(GameState::START);
  Game* game = TheGame();
  SetLevelToPlay(game ? game->CurrentLevelPackPlaying() : 0, game ? game->CurrentLevelPlaying() : 0);
  InitializeLevelEnvironment(CurrentPack ? CurrentPack->WorldColorScheme : nullptr, CurrentInfo);
  // The start screen takes taps as soon as the cover begins to fade off it.
  if (Brannoc::LoaderBetween* loader = Loader()) co_await loader->Hide(true);
}

void LevelController::Init() {
  // A second call would add every listener again, and each landing would then score twice.
  if (initialized_) return;
  initialized_ = true;
  Game* game = TheGame();
  if (game) game->LevelController = this;
  if (Brannoc::GameUI* hud = GameUI.Get()) hud->Init([this] { OnBackButtonClick(); }, [this] { OnOverlayClick(); });
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get())
    collision->CollidedEvent.Add(this, &LevelController::OnHeroCollided);
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) {
    hero->MoveStartedEvent.Add(this, &LevelController::HeroMoveStarted);
    hero->MoveFinishedEvent.Add(this, &LevelController::HeroMoveFinished);
    hero->DeadCompleteEvent.Add(this, &LevelController::OnDeadComplete);
    hero->JumpCompleteEvent.Add(this, &LevelController::OnJumpComplete);
  }
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get())
    course->OnObstaclesCreated.Add(this, &LevelController::OnObstaclesCreated);
  if (Brannoc::Fever* fever = Fever.Get()) fever->OnFullEvent.Add(this, &LevelController::OnFeverFull);
  if (game) {
    if (AdsManager* ads = game->AdsManager.Get()) {
      // These lambdas hold a bare this pointer, so OnDestroy must withdraw them. The flag records
      // that the subscription took place, and only then is it undone.
      ads->SubscribeToEvents([this](const std::string& p) { OnDismissedRewardedAds(p); }, [this] { OnInterDismissed(); },
                             [this](const std::string& p) { OnRewardedAdFinished(p); }, true);
      ads_subscribed_ = true;
    }
    if (AnalyticsManager* analytics = game->AnalyticsManager.Get()) {
      analytics->SubscribeToEvents(this, true);
      analytics_subscribed_ = true;
    }
  }
  // The course and the hero get the same spacing: one dash must cover exactly the distance between
  // two obstacles, and InializeLevelObstacles uses it again for the finish position.
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->Init(DistBetweenObstacles);
  if (UIManager* ui = UI())
    if (Brannoc::GameUI* hud = GameUI.Get()) ui->SetGameSceneUI(hud->PanelsContainer.Get());
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->Init(DistBetweenObstacles, CameraCTR.Get());
}

void LevelController::OnDestroy() {
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get()) collision->CollidedEvent.RemoveAll(this);
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) {
    hero->MoveStartedEvent.RemoveAll(this);
    hero->MoveFinishedEvent.RemoveAll(this);
    hero->DeadCompleteEvent.RemoveAll(this);
    hero->JumpCompleteEvent.RemoveAll(this);
  }
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->OnObstaclesCreated.RemoveAll(this);
  if (Brannoc::Fever* fever = Fever.Get()) fever->OnFullEvent.RemoveAll(this);
  if (ads_subscribed_)
    if (AdsManager* ads = Ads()) ads->SubscribeToEvents(nullptr, nullptr, nullptr, false);
  if (analytics_subscribed_)
    if (AnalyticsManager* analytics = Analytics()) analytics->SubscribeToEvents(this, false);
  if (Game* game = TheGame())
    if (game->LevelController.Get() == this) game->LevelController.Reset();
}

// ---- the state machine -------------------------------------------------------------------------

void LevelController::SetCurrentGameState(GameState state) {
  // Entering the current state again does nothing: no reset, no announcement. A second game-over
  // report in the same run is dropped here, for instance.
  if (state == CurrentGameState) return;
  // Stored before the switch, so everything called below already sees the new state, and the
  // nested change to GAME in the RESTART case compares against RESTART.
  CurrentGameState = state;
  Game* game = TheGame();
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  Brannoc::GameUI* hud = GameUI.Get();
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  Brannoc::CameraCTR* camera = CameraCTR.Get();
  switch (state) {
    case GameState::NONE: break;
    case GameState::START:
    case GameState::START_BACK:
      ResetValuesBeforeLevel();
      if (hero) hero->ResetForStart();
      if (hud) {
        hud->SetBestScore(game ? game->MaxPoints() : 0, true);
        hud->SetPoints(game ? game->CurrentPoints() : 0);
        hud->ShowOnlyStartUI();
      }
      if (camera) camera->ResetPosToStart();
      if (Brannoc::CameraZoomRotate* zoom = CameraZoomRotate.Get()) zoom->ResetZoomRot();
      if (Brannoc::Fever* fever = Fever.Get()) fever->Hide();
      break;
    case GameState::GAME:
      if (course) course->StopMovingObstacles(false);
      if (AnalyticsManager* analytics = Analytics()) analytics->StartLevel();
      // Each run entered through here may offer one revive. ReviveCharacter returns to GAME
      // without passing this line, so the offer does not come back in the same run.
      show_revive_ = true;
      revive_ad_open_ = false;
      break;
    case GameState::GAME_OVER:
      // The score must be saved before ResetPoints clears it, because ReviveCharacter gives it
      // back: 37 points at the hit become 0 here and 37 again after a revive.
      LastScore = game ? game->CurrentPoints() : 0;
      if (game) game->ResetPoints();
      if (Brannoc::Fever* fever = Fever.Get()) fever->Hide();
      StopHeroAndObstacles(false);
      if (camera) camera->SetBlock(true);
      if (hero) hero->Die();
      PlaySound(SoundType::FLY_BACK);
      break;
    case GameState::FINISH:
      // The win sequence waits between its steps, so it runs as a routine; FINISH is announced
      // without waiting for its end.
      StartRoutine(LevelFinished());
      break;
    case GameState::RESTART:
      // The same level again: CurrentPack, CurrentInfo and the colours are kept, and the course is
      // reset through RestartLevel instead of being built by InitForLevel.
      if (hud) hud->SetPoints(0);
      ResetValuesBeforeLevel();
      if (hero) hero->AdjustForRestart(true);
      if (camera) camera->ResetPosToRestart();
      if (course) course->RestartLevel();
      if (hud) hud->ShowOnlyInGameUI(CurrentObstaclesColor);
      // The nested call announces GAME before the outer call reaches its own Invoke, so listeners
      // hear GAME first and RESTART second, and CurrentGameState already reads GAME when they hear
      // RESTART.
      SetCurrentGameState(GameState::GAME);
      break;
    case GameState::NEXT:
      if (hero) hero->SetToNextLevel();
      if (camera) camera->SetPosToNext();
      if (hud) hud->SetLevel(game && game->User ? game->User->LevelTotal + 1 : 1);
      // Reads pack and level afresh, after LevelFinished has called CurrentLevelCompleted. It also
      // resets the run's values, so this case does not call ResetValuesBeforeLevel itself. The new
      // colours wait until InializeLevelObstacles.
      SetLevelToPlay(game ? game->CurrentLevelPackPlaying() : 0, game ? game->CurrentLevelPlaying() : 0);
      if (hud) hud->ShowOnlyStartUI();
      if (Brannoc::CameraZoomRotate* zoom = CameraZoomRotate.Get()) zoom->ResetZoomRot();
      break;
  }
  OnGameStateChange.Invoke(state);
}

void LevelController::ResetValuesBeforeLevel() {
  // Runs twice on the way to the first start screen, from the START case and from SetLevelToPlay,
  // so each step here has to stand being repeated.
  if (Brannoc::AddedUI* added = AddedUI.Get()) added->Hide();
  ResetFever();
  NumObstaclesFinished = 0;
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->ResetBeforeLevel();
  if (Brannoc::GameUI* hud = GameUI.Get()) hud->ResetForLevel();
  Game* game = TheGame();
  // The first landing is worth the level's base plus one, and HeroMoveFinished raises the value by
  // one per landing. With a base of 3, the landings outside fever bring 4, 5, 6 and so on.
  NumPointsAddNextTime = (game ? game->CalculatePointsForLevelPlaying() : 0) + 1;
}

void LevelController::ResetFever() {
  // The gauge, the hero's look and the camera leave fever together. Besides the reset before a
  // level, this is how an obstacle hit uses up a full gauge.
  if (Brannoc::Fever* fever = Fever.Get()) fever->ResetValue();
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->OnFeverReset();
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->OnFeverReset();
}

// ---- choosing and colouring the level ----------------------------------------------------------

void LevelController::SetLevelToPlay(int pack, int level) {
  ResetValuesBeforeLevel();
  Game* game = TheGame();
  if (Brannoc::GameUI* hud = GameUI.Get()) hud->SetLevel(game && game->User ? game->User->LevelTotal + 1 : 1);
  // Cleared first, so that a failed lookup cannot leave the previous level's record in place; a
  // null CurrentInfo is what selects the random level below.
  CurrentPack = nullptr;
  CurrentInfo = nullptr;
  if (game)
    if (Brannoc::ConfigManager* config = game->ConfigManager.Get()) CurrentInfo = config->GetLevelInfo(pack, level, CurrentPack);
  if (!CurrentInfo) GetRandomLevel();
  else IsPlayingRandom = false;
}

// Reached when there is no config or it has no record for the pack and level. IsPlayingRandom
// stays set until a later lookup succeeds; it changes where the colours come from and is passed on
// to InitForLevel.
void LevelController::GetRandomLevel() {
  IsPlayingRandom = true;
  engine::Log::Info("Starting random level");
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->SetRandomLevelParams(CurrentInfo, CurrentPack);
}

void LevelController::PackChangedManually() {
  // Assigned directly, so neither the START reset nor an announcement happens. It also matters for
  // the next tap: LoadNextLevel reuses the standing course only in START_BACK, so after this the
  // obstacles are built anew.
  CurrentGameState = GameState::START;
  InitializeLevelEnvironment(CurrentPack ? CurrentPack->WorldColorScheme : nullptr, CurrentInfo);
}

void LevelController::InitializeLevelEnvironment(const std::shared_ptr<BrannocTypeDefs::Settings::WorldColorScheme>& scheme,
                                                 const std::shared_ptr<LevelInfo>& info) {
  if (IsPlayingRandom) {
    Game* game = TheGame();
    Brannoc::ConfigManager* config = game ? game->ConfigManager.Get() : nullptr;
    // Str1 colours the obstacles and Str2 the road. If no pair is available, a random level falls
    // through to the colours of its record and pack like any other.
    if (auto pair = config ? config->GetRandomEnvironment() : nullptr) {
      ChangeObstaclesColor(ColorParser::Parse(pair->Str1));
      ChangeRoadColor(ColorParser::Parse(pair->Str2));
      return;
    }
  }
  // Each colour is resolved on its own: the level's value first, then the pack's scheme, else the
  // present colour stays. A level naming only an obstacle colour therefore still takes its road
  // colour from the scheme.
  if (info && !info->ObstaclesColor.IsNullOrEmpty()) ChangeObstaclesColor(ColorParser::Parse(info->ObstaclesColor));
  else if (scheme && !scheme->ObstaclesColor.IsNullOrEmpty()) ChangeObstaclesColor(ColorParser::Parse(scheme->ObstaclesColor));
  if (info && !info->RoadTintColor.IsNullOrEmpty()) ChangeRoadColor(ColorParser::Parse(info->RoadTintColor));
  else if (scheme && !scheme->RoadTintColor.IsNullOrEmpty()) ChangeRoadColor(ColorParser::Parse(scheme->RoadTintColor));
}

void LevelController::ChangeObstaclesColor(engine::Color color) {
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->SetObstaclesColor(color);
  // Remembered because ShowOnlyInGameUI needs it at every run start, restart and revive, long
  // after the colour was chosen.
  CurrentObstaclesColor = color;
}

void LevelController::ChangeRoadColor(engine::Color color) {
  // The first colour of the scene is applied at once, as there is nothing to blend from; every
  // later one fades in from the colour on screen.
  if (CurrEnvironmentColor) {
    // Two transitions running together would both write CurrEnvironmentColor each frame and pull
    // it toward different targets. The new one continues from wherever the stopped one had got to.
    if (road_color_transition_) StopRoutine(road_color_transition_);
    road_color_transition_ = StartRoutine(RoadColorTransition(color));
    if (Brannoc::GameUI* hud = GameUI.Get()) hud->ChangeUIColors(color, false);
  } else {
    if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->SetRoadColor(color);
    if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->ChangeColor(color);
    CurrEnvironmentColor = color;
    if (Brannoc::GameUI* hud = GameUI.Get()) hud->ChangeUIColors(color, true);
  }
}

void LevelController::ApplyRoadColor(engine::Color color) {
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->SetRoadColor(color);
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->ChangeColor(color);
}

engine::Routine LevelController::RoadColorTransition(engine::Color target) {
  float elapsed = 0;
  for (;;) {
    elapsed += engine::Time::DeltaTime();
    // Leaving before the blend keeps the factor below 1; the lines after the loop then set the
    // exact target. With a blend time of 1 s and frames of 0.25 s, the remaining difference goes
    // 75%, 37.5%, about 9%, then zero.
    if (elapsed >= kRoadColorBlendTime) break;
    // The start point moves every frame, so the colour closes in faster than linearly.
    CurrEnvironmentColor = engine::Color::Lerp(CurrEnvironmentColor.value_or(target), target, elapsed / kRoadColorBlendTime);
    ApplyRoadColor(*CurrEnvironmentColor);
    co_await engine::NextFrame();
  }
  CurrEnvironmentColor = target;
  ApplyRoadColor(target);
}

// ---- starting a run ----------------------------------------------------------------------------

void LevelController::OnOverlayClick() {
  AdsManager* ads = Ads();
  // Only the way to a next level may pass through a rewarded ad. CheckAds leads to OnPing, which
  // either plays the ad, whose dismissal calls LoadNextLevel, or calls LoadNextLevel directly.
  if (CurrentGameState == GameState::NEXT && ads && ads->CanPlayNextLevelRewardeds())
    CheckAds(AdsManager::REWARDED, AdsManager::NEXT_LEVEL);
  else
    LoadNextLevel();
  if (Brannoc::GameUI* hud = GameUI.Get())
    if (Brannoc::ClickToJumpOverlay* hint = hud->ClickToJumpOverlay.Get()) hint->Show();
}

void LevelController::LoadNextLevel() {
  const GameState s = CurrentGameState;
  // Taps, the ping's answer and a dismissed ad can all arrive here. The first one moves the state
  // to GAME, so a late second call is dropped instead of rebuilding the course in the middle of a
  // run.
  if (s != GameState::START && s != GameState::START_BACK && s != GameState::NEXT) return;
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->SetUpBeforeStart();
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->SetupBeforeStart();
  if (s == GameState::START_BACK) {
    if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->RestartLevel();
  } else {
    // Must come before the change to GAME, because it recognises a next level by the NEXT state,
    // and before ShowOnlyInGameUI, because it may set the obstacle colour passed there.
    InializeLevelObstacles();
  }
  if (Brannoc::GameUI* hud = GameUI.Get()) hud->ShowOnlyInGameUI(CurrentObstaclesColor);
  SetCurrentGameState(GameState::GAME);
}

void LevelController::InializeLevelObstacles() {
  // On the first start the colours were already applied by StartSequence; after a win they are
  // held back until here, so the start screen of the next level keeps the old ones.
  if (CurrentGameState == GameState::NEXT)
    InitializeLevelEnvironment(CurrentPack ? CurrentPack->WorldColorScheme : nullptr, CurrentInfo);
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  if (course) course->InitForLevel(CurrentPack, CurrentInfo, IsPlayingRandom);
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) {
    // The obstacles the course built, not the record's: a record past the course's limit is cut.
    const int count = course ? course->NumObstaclesInLevel() : 0;
    // With a spacing of 28 and 20 obstacles built, the finish lies at z = 560.
    hero->SetFinishingPosition(float(DistBetweenObstacles) * float(count));
    // Blocked until two things have happened, in either order: the start jump has ended and the
    // obstacles exist. OnJumpComplete and OnObstaclesCreated each check the other's condition, and
    // the later one unblocks.
    hero->SetBlockInput(true);
  }
}

void LevelController::OnJumpComplete() {
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  // The jump ended while the course is still loading: input stays blocked, and OnObstaclesCreated
  // will release it on seeing bJumpComplete.
  if (course && course->IsLoading()) return;
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->SetBlockInput(false);
}

void LevelController::OnObstaclesCreated() {
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  if (hero && hero->bJumpComplete) hero->SetBlockInput(false);
}

// ---- the run -----------------------------------------------------------------------------------

void LevelController::HeroMoveStarted() {
  Brannoc::Fever* fever = Fever.Get();
  if (!fever) return;
  fever->StopDecrease();
  if (fever->IsFull())
    if (PPVolumeController* pp = PostProcessEffects.Get()) pp->EnableEffect(PPVolumeController::kFeverLensDist);
  PlaySound(fever->IsFull() ? SoundType::DASH_SLOW_MO : SoundType::DASH);
}

void LevelController::HeroMoveFinished() {
  Brannoc::Fever* fever = Fever.Get();
  Brannoc::AddedUI* added = AddedUI.Get();
  int points = NumPointsAddNextTime;
  // Read before Increase below, so the landing that fills the gauge still earns plain points and
  // the multiplier starts with the next one. The product is cut to a whole number: 5 points at a
  // coefficient of 1.5 give 7.
  if (fever && fever->IsFull()) {
    const float k = fever->PointsCoef();
    if (added) added->ShowForFever(NumPointsAddNextTime, k);
    points = int(std::trunc(k * float(NumPointsAddNextTime)));
  } else if (added) {
    added->Show(NumPointsAddNextTime);
  }
  if (Game* game = TheGame()) game->AddPoints(points);
  NumPointsAddNextTime += 1;
  if (fever) fever->Increase();
  NumObstaclesFinished += 1;
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  // Comes last, so that the final landing's points are already added when LevelFinished compares
  // the score with the best one.
  if (course && NumObstaclesFinished >= course->NumObstaclesInLevel()) SetCurrentGameState(GameState::FINISH);
}

void LevelController::OnFeverFull() {
  if (PPVolumeController* pp = PostProcessEffects.Get()) pp->EnableEffect(PPVolumeController::kFeverVignette);
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->OnFeverFull();
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->OnFeverFull();
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get())
    TheObjectPool::Get(Constants::VFXUIDs::FeverFull, collision->GetTransform().Position(), engine::Quaternion::Identity());
  PlaySound(SoundType::FEVER_COLLECTED);
}

void LevelController::OnHeroCollided(engine::Object* obj) {
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  // An object with the pool tag is handled as the finish line: it breaks and the run goes on.
  // Anything else, a null object included, counts as an obstacle.
  if (obj && obj->CompareTag(Constants::Tags::PoolObj)) {
    if (hero) hero->StopSlowMo();
    if (course) course->BreakFinishLine();
    return;
  }
  // Switched off so that the remaining pieces of this obstacle cannot report further hits;
  // ReviveCharacter switches them on again.
  if (course) course->SetCurrentCollidersActive(false);
  Brannoc::Fever* fever = Fever.Get();
  if (fever && fever->IsFull()) {
    // A full gauge pays for the hit: fever ends, the obstacle's pieces fly off and the state stays
    // GAME, so the dash is not stopped here.
    ResetFever();
    AnimatePhysicalObjects();
  } else {
    SetCurrentGameState(GameState::GAME_OVER);
    if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get())
      TheObjectPool::Get(Constants::VFXUIDs::ObstacleCollision, collision->GetTransform().Position(),
                         engine::Quaternion::Euler(-90, 0, 0));
  }
  PlaySound(SoundType::HIT_OBSTACLE);
}

void LevelController::AnimatePhysicalObjects() {
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  Brannoc::ObstaclesController* course = ObstaclesController.Get();
  if (!hero || !course) return;
  const engine::Vector3 h = hero->GetTransform().Position();
  Obstacle* o = course->GetCurrentObstacle();
  if (!o) return;
  o->SetCantMoveForever(true);
  // Saved while the pieces still stand in place, before the loop below makes them dynamic and
  // scatters them.
  o->SaveDataForReset();
  o->SetCollidedByFever(true);
  hero->SlowDown(true);
  for (const engine::Ref<engine::Rigidbody>& ref : o->Rigidbodies) {
    engine::Rigidbody* body = ref.Get();
    if (!body) continue;
    const engine::Vector3 d = (body->GetTransform().Position() - h).Normalized();
    const float r = engine::Random::Range(40.0f, 60.0f);
    float x;
    // A piece almost straight ahead would get hardly any sideways push, so it is thrown fully to a
    // random side. With r = 50, a d.x of 0.01 gives -50 or 50, while a d.x of 0.5 gives 25.
    if (d.x > -0.05f && d.x < 0.05f) x = engine::Random::Range(0, 2) == 0 ? -r : r;
    else x = d.x * r;
    // Must precede the force and torque, since a kinematic body does not respond to them.
    body->SetIsKinematic(false);
    body->AddForce(engine::Vector3(x, 130, 180) * 300.0f, engine::ForceMode::FORCE);
    // Drawn into separate variables because C++ does not fix the order in which call arguments are
    // evaluated; this way the draws always happen in the same order.
    const float a = float(engine::Random::Range(-270, 270));
    const float b = float(engine::Random::Range(-270, 270));
    const float c = float(engine::Random::Range(-270, 270));
    body->AddTorque(engine::Vector3(a, b, c) * 20.0f, engine::ForceMode::FORCE);
  }
}

void LevelController::OnDeadComplete() {
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->OnDeadCompleteEvent();
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  // Kept in a member because ReviveDeclined may show the panel a second time with the same
  // progress.
  game_over_progress_ = hero ? hero->GetPositionProgress() : 0.0f;
  // Asked before the panel is requested. Without a server client the answer is already in
  // show_revive_ at that point; otherwise it arrives when the ping returns.
  CheckAds(AdsManager::REWARDED, AdsManager::REVIVE);
  ShowGameOverPanel(kGameOverPanelDelay);
}

void LevelController::ShowGameOverPanel(float delay) {
  if (UIManager* ui = UI())
    StartRoutine(ui->ShowGameOverPanel(game_over_progress_, [this] { OnGameOverOverlayClick(); }, [this] { OnReviveClick(); }, delay));
}

// ---- ads, revive, restart ----------------------------------------------------------------------

void LevelController::CheckAds(std::string type, std::string placement) {
  // Once the revive is used or declined, no further ping may bring the offer back in this run.
  if (placement == AdsManager::REVIVE && !show_revive_) return;
  Game* game = TheGame();
  ServerManager* server = game ? game->ServerManager.Get() : nullptr;
  if (!server) {
    // No server client: nobody can answer, so the answer is "offline" now.
    OnPing(false, type, placement);
    return;
  }
  // The answer comes later, so the lambda keeps its own copies of both strings.
  StartRoutine(server->Ping([this, type, placement](bool online) { OnPing(online, type, placement); }));
}

void LevelController::OnPing(bool hasInternet, const std::string& type, const std::string& placement) {
  HasInternet = hasInternet;
  AdsManager* ads = Ads();
  // Whenever an ad does not start, the game has to move on from here, since no dismissal event
  // will follow to do it. The revive case plays nothing and only records whether the offer can be
  // made.
  if (type != AdsManager::REWARDED) {
    if (!ads || !ads->PlayRestartInters(hasInternet)) RestartLevel();
  } else if (placement == AdsManager::NEXT_LEVEL) {
    if (!ads || !ads->PlayRewardedAd(hasInternet, AdsManager::NEXT_LEVEL)) LoadNextLevel();
  } else {
    show_revive_ = ads && ads->AdIsReady(AdsManager::REWARDED, AdsManager::REVIVE, hasInternet);
  }
}

void LevelController::OnInterDismissed() { RestartLevel(); }

void LevelController::OnDismissedRewardedAds(const std::string& placement) {
  // The revive counts as declined only while its ad is marked open. OnRewardedAdFinished clears
  // the mark, so a dismissal that follows the reward does not bring the panel back.
  if (placement == AdsManager::NEXT_LEVEL) LoadNextLevel();
  else if (placement == AdsManager::REVIVE && revive_ad_open_) ReviveDeclined();
}

void LevelController::OnRewardedAdFinished(const std::string& placement) {
  // Nothing to do for the next-level ad: its dismissal starts the level, with or without the
  // reward.
  if (placement != AdsManager::REVIVE) return;
  revive_ad_open_ = false;
  ReviveCharacter();
}

void LevelController::OnReviveClick() {
  AdsManager* ads = Ads();
  AdNetworkComp* network = ads ? ads->AdNetwork.Get() : nullptr;
  // The panel hid itself on the tap; an ad that is not there (any more) cannot bring it back.
  const bool ready = network && network->IsReady(AdsManager::REWARDED);
  if (ads) ads->ShowRewardedAd(AdsManager::REVIVE, HasInternet);
  if (ready) revive_ad_open_ = true;
  else ReviveDeclined();
}

// The revive ad closed without its reward (closed early, or it did not display): the game-over
// panel comes back without the revive offer, and its tap restarts as usual.
void LevelController::ReviveDeclined() {
  revive_ad_open_ = false;
  show_revive_ = false;
  // Skipped if the game has already left GAME_OVER, so the panel cannot appear over another state.
  if (CurrentGameState == GameState::GAME_OVER) ShowGameOverPanel(0);
}

void LevelController::ReviveCharacter() {
  // Undoes what entering GAME_OVER did: score, obstacle movement, colliders, hero and camera.
  // LastScore is zeroed afterwards so the same points cannot be added twice.
  if (Game* game = TheGame()) game->AddPoints(LastScore);
  show_revive_ = false;
  LastScore = 0;
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) {
    course->StopMovingObstacles(false);
    course->SetCurrentCollidersActive(true);
  }
  // False keeps the hero where the run broke off; the RESTART case passes true to put it back.
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) hero->AdjustForRestart(false);
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->SetBlock(false);
  // Set directly rather than through SetCurrentGameState, which would report a new level start to
  // the analytics and allow another revive. No state change is announced for a revive.
  CurrentGameState = GameState::GAME;
  if (Brannoc::GameUI* hud = GameUI.Get()) hud->ShowOnlyInGameUI(CurrentObstaclesColor);
  if (Brannoc::Fever* fever = Fever.Get()) fever->Hide();
}

void LevelController::OnGameOverOverlayClick() {
  AdsManager* ads = Ads();
  if (ads && ads->CanPlayRestartInters()) CheckAds(AdsManager::INTERSTITIAL, AdsManager::RESTART_LEVEL);
  else RestartLevel();
}

void LevelController::RestartLevel() {
  // The reset is handed to the loader as an action, so the jump back to the start happens behind
  // its cover.
  BehindLoader([this] { SetCurrentGameState(GameState::RESTART); });
}

// ---- the finish --------------------------------------------------------------------------------

engine::Routine LevelController::LevelFinished() {
  Game* game = TheGame();
  if (Brannoc::CameraZoomRotate* zoom = CameraZoomRotate.Get(); zoom && !zoom->IsTurnedOff()) {
    zoom->SetEnable(false);
    zoom->MoveToStartValues(false);
  }
  if (Brannoc::Fever* fever = Fever.Get()) fever->Hide();
  if (Brannoc::GameUI* hud = GameUI.Get()) {
    hud->StartNextLevelFillAnim();
    // Compared before CurrentLevelCompleted runs, so the run is measured against the best score as
    // it stood until now.
    if (game && game->MaxPoints() < game->CurrentPoints()) hud->SetBestScore(game->CurrentPoints(), false);
  }
  if (game) game->CurrentLevelCompleted();
  StopHeroAndObstacles(true);
  co_await engine::Seconds(kFinishWait);
  // Camera, hero and course are looked up after the wait rather than carried across it, as a
  // reference may have become empty by then.
  if (Brannoc::CameraCTR* camera = CameraCTR.Get()) camera->MoveToFinishPos();
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  if (hero) hero->StartDancing();
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->DeleteObstacles();
  // Remembered so that OnFinishPanelClick can give the effect back to the pool.
  VFX_LevelDoneGO = TheObjectPool::Get(Constants::VFXUIDs::Win, hero ? hero->GetTransform().Position() : engine::Vector3::Zero(),
                                       engine::Quaternion::Identity());
  if (UIManager* ui = UI()) StartRoutine(ui->ShowFinishPanelWithDelay([this] { OnFinishPanelClick(); }, kFinishPanelDelay));
  if (game) game->ShowRateUsPanelIfNeed();
}

void LevelController::OnFinishPanelClick() {
  if (engine::Object* fx = VFX_LevelDoneGO.Get()) PoolDestroy(fx);
  // A pooled object can be handed out again, so the reference is dropped to keep a later tap from
  // returning someone else's effect.
  VFX_LevelDoneGO.Reset();
  BehindLoader([this] { SetCurrentGameState(GameState::NEXT); });
}

void LevelController::OnBackButtonClick() {
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  // Blocked input also covers the start jump, the game over and the win sequence, so the button
  // has no effect there. Blocking it at once below makes a second press during the loader harmless
  // too.
  if (!hero || hero->IsBlockInput()) return;
  hero->SetBlockInput(true);
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->StopMovingObstacles(true);
  // Cleared before START_BACK is entered, because that state writes the current points to the HUD.
  if (Game* game = TheGame()) game->ResetPoints();
  if (AnalyticsManager* analytics = Analytics()) analytics->EndLevel(false, true, AnalyticsProgress());
  BehindLoader([this] { SetCurrentGameState(GameState::START_BACK); });
}

void LevelController::StopHeroAndObstacles(bool won) {
  // Shared by game over and win. The analytics end report belongs here, so each of these reports
  // once; leaving with the back button sends its own.
  if (Brannoc::ObstaclesController* course = ObstaclesController.Get()) course->StopMovingObstacles(true);
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get()) {
    hero->SetEnabled(false);
    hero->SetBlockInput(true);
    hero->StopMove(true);
  }
  if (AnalyticsManager* analytics = Analytics()) analytics->EndLevel(won, false, AnalyticsProgress());
}

int LevelController::AnalyticsProgress() const {
  const Brannoc::ObstaclesController* course = ObstaclesController.Get();
  if (!course || course->NumObstaclesInLevel() <= 0) return 0;
  // Multiplied before dividing, since integer division first would give 0 for every unfinished
  // run: obstacle 7 of 30 yields 700 / 30 = 23. An empty course returned 0 above, which also
  // avoids dividing by zero.
  return course->CurrentObstacleIndex * 100 / course->NumObstaclesInLevel();
}

// ---- helpers -----------------------------------------------------------------------------------

Brannoc::LoaderBetween* LevelController::Loader() const {
  UIManager* ui = UI();
  return ui ? ui->LoaderBetween.Get() : nullptr;
}

void LevelController::BehindLoader(std::function<void()> action) {
  // Without a loader the action runs immediately, so the state change still takes place, only
  // uncovered.
  if (Brannoc::LoaderBetween* loader = Loader()) StartRoutine(loader->ShowHideOverlay(std::move(action)));
  else action();
}

}  // namespace Brannoc
