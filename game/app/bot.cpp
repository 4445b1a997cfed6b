#include "game/app/bot.h"

#include <optional>
#include <string>

#include "engine/ads/house_ads.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/system.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/finish_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/terms_panel.h"
#include "game/ui/ui_manager.h"

namespace Brannoc::Bot {

namespace {

constexpr int kPointer = 0;
constexpr int kTapGapFrames = 2;  // frames between lifting the finger and the next touch

Tally g_tally;

bool Usable(const engine::Button* button) {
  return button && button->GetObject().ActiveInHierarchy() && button->IsInteractable();
}

// Fully faded in and taking taps.
bool Shown(const engine::CanvasGroup* group, const engine::Button* button) {
  return Usable(button) && (!group || group->Alpha() >= 0.999f);
}

class BotSystem : public engine::System {
 public:
  void OnStart() override { enabled_ = engine::Host::Current().Config().Bot; }

  void OnPlatformEvents() override {
    if (!enabled_) return;
    const uint64_t frame = engine::Time::Current().FrameCount + 1;  // the frame about to run
    if (finger_down_) {
      engine::Input::State().PointerUp(kPointer, tap_at_);
      finger_down_ = false;
      next_tap_frame_ = frame + kTapGapFrames;
      return;
    }
    // A full-screen ad takes every tap: it is watched to its end and closed.
    if (engine::Ads::Service().IsShowingFullScreenAd()) {
      if (frame >= next_tap_frame_) WatchAd(frame);
      return;
    }
    ad_read_frames_ = 0;
    ad_seen_ = false;
    // A panel over the screen takes the next tap: the terms of a first start are accepted, any
    // other stacked panel (the rate-us request after a won level) is closed, once it is read.
    if (frame >= next_tap_frame_ && !Covered()) {
      if (engine::Button* button = PanelButtonToTap()) {
        if (++panel_read_frames_ >= kPanelTapDelayFrames) {
          panel_read_frames_ = 0;
          Tap(frame, ButtonCentre(*button));
        }
        return;
      }
    }
    panel_read_frames_ = 0;
    LevelController* level = Game::Exist() ? Game::Instance()->LevelController.Get() : nullptr;
    if (!level) return;
    Follow(*level);
    if (frame < next_tap_frame_ || Covered()) return;
    if (WantsTap(*level)) Tap(frame, Centre());
  }

 private:
  static engine::Vector2 Centre() { return {engine::Screen::Width() / 2.0f, engine::Screen::Height() / 2.0f}; }

  void Tap(uint64_t frame, engine::Vector2 at) {
    tap_at_ = at;
    engine::Input::State().PointerDown(kPointer, at);
    finger_down_ = true;
    next_tap_frame_ = frame + 1;
    ++g_tally.Taps;
  }

  static engine::Vector2 ButtonCentre(const engine::Button& button) {
    const auto* rect = button.GetObject().GetComponent<engine::RectTransform>();
    if (!rect) return Centre();
    const engine::Rect r = rect->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  // A house ad: once its countdown has run out (a rewarded ad has then granted its reward) and its
  // close button has been on the screen for a moment, a tap on that button. Another service's ad
  // closes itself or not; the bot waits.
  void WatchAd(uint64_t frame) {
    auto* house = dynamic_cast<engine::HouseAdService*>(&engine::Ads::Service());
    if (!house) return;
    const bool rewarded = house->ShowingFormat() == engine::AdFormat::REWARDED;
    if (!ad_seen_) {
      ad_seen_ = true;
      Write(rewarded ? "rewarded ad" : "interstitial", 0, frame, false);
    }
    if (!house->CanClose() || house->SecondsLeft() > 0) return;
    if (++ad_read_frames_ < kPanelTapDelayFrames) return;
    const std::optional<engine::Rect> close = house->CloseButtonScreenRect();
    if (!close) return;
    const engine::Rect r = *close;
    ad_read_frames_ = 0;
    Tap(frame, {r.x + r.width / 2, r.y + r.height / 2});
  }

  // The button of the panel on top that the bot taps: the terms panel's accept button while the
  // start-up waits for it (in the loading scene, before there is a level to follow), else
  // the close button of the interface manager's top stacked panel; null when none is faded in.
  static engine::Button* PanelButtonToTap() {
    UIManager* ui = Game::Exist() ? Game::Instance()->UI.Get() : nullptr;
    if (!ui || ui->Panels.empty()) return nullptr;
    BasePanel* top = ui->Panels.back().Get();
    if (!top || top->IsClosing || top->IsShowingAnim) return nullptr;
    engine::Button* button = nullptr;
    if (auto* terms = dynamic_cast<TermsPanel*>(top)) button = terms->AcceptButton.Get();
    else button = top->CloseButton.Get();
    return Shown(top->PanelCanvasGroup.Get(), button) ? button : nullptr;
  }

  // The loading cover is in front of everything while it is up.
  static bool Covered() {
    UIManager* ui = Game::Exist() ? Game::Instance()->UI.Get() : nullptr;
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    return loader && loader->GetObject().ActiveInHierarchy();
  }

  // Listens to the level controller of the scene now loaded (a new one after every scene load).
  void Follow(LevelController& level) {
    if (followed_.Get() == &level) return;
    followed_ = &level;
    level.OnGameStateChange.Add([this](GameState s) { OnState(s); });
  }

  void OnState(GameState state) {
    LevelController* level = followed_.Get();
    Game* game = Game::Exist() ? Game::Instance() : nullptr;
    if (!level || !game) return;
    const uint64_t frame = engine::Time::Current().FrameCount;
    switch (state) {
      case GameState::GAME:
        pack_ = game->CurrentLevelPackPlaying();
        random_ = level->IsPlayingRandom;
        // A random level has no place in a pack: it is numbered by the levels completed so far.
        level_ = random_ && game->User ? game->User->LevelTotal : game->CurrentLevelPlaying();
        blocked_seconds_ = 0;
        break;
      case GameState::GAME_OVER:
        ++g_tally.Crashes;
        Write("crash", level->LastScore, frame);
        panel_seen_ = false;
        break;
      case GameState::FINISH:
        ++g_tally.LevelsFinished;
        Write("level finished", game->CurrentPoints(), frame);
        panel_seen_ = false;
        break;
      default: break;
    }
  }

  void Write(const char* what, int points, uint64_t frame, bool with_points = true) const {
    engine::Log::Info(std::string("bot: ") + what + " pack " + std::to_string(pack_ + 1) + " level " +
                      (random_ ? "random " : "") + std::to_string(level_ + 1) +
                      (with_points ? " points " + std::to_string(points) : std::string()) + " frame " + std::to_string(frame));
  }

  bool WantsTap(LevelController& level) {
    GameUI* hud = level.GameUI.Get();
    switch (level.CurrentGameState) {
      case GameState::START:
      case GameState::START_BACK:
      case GameState::NEXT: {
        ClickToStartOverlay* overlay = hud ? hud->ClickToStartOverlay.Get() : nullptr;
        return overlay && Usable(overlay->OverlayButton.Get());
      }
      case GameState::GAME: return WantsDash(level, hud);
      case GameState::GAME_OVER: return WantsPanelTap<GameOverPanel>(true);
      case GameState::FINISH: return WantsPanelTap<FinishPanel>(false);
      default: return false;
    }
  }

  bool WantsDash(LevelController& level, GameUI* hud) {
    HeroMoveHandler* hero = level.HeroMoveHandler.Get();
    if (!hero || !hero->IsActiveAndEnabled() || hero->IsBlockInput() || hero->IsBlockByUI() || hero->IsMoving) return false;
    // The hint over the road goes first, as a person taps it away.
    if (ClickToJumpOverlay* hint = hud ? hud->ClickToJumpOverlay.Get() : nullptr)
      if (!hint->IsHiding && Usable(hint->OverlayButton.Get())) return true;
    HeroCollisionHandler* collision = level.HeroCollisionHandler.Get();
    engine::Collider* body = collision ? static_cast<engine::Collider*>(collision->Body.Get()) : nullptr;
    if (!body) return true;
    if (IsPathClear(*body, engine::Vector3::Forward(), hero->MoveByZ)) {
      blocked_seconds_ = 0;
      return true;
    }
    blocked_seconds_ += engine::Time::DeltaTime();
    if (blocked_seconds_ < kPatienceSeconds) return false;
    blocked_seconds_ = 0;
    return true;
  }

  template <class PanelType>
  bool WantsPanelTap(bool game_over) {
    // Looking the panel up is a walk over the scene: a few times a second is plenty.
    if (++panel_poll_ % 6 != 0) return false;
    PanelType* panel = engine::FindObjectOfType<PanelType>();
    if (!panel) {
      shown_frames_ = 0;
      return false;
    }
    if (!Shown(panel->CGroup.Get(), PanelButton(*panel))) return false;
    if (game_over && !panel_seen_) {
      panel_seen_ = true;
      ++g_tally.GameOvers;
      if (LevelController* level = followed_.Get())
        Write("game over", level->LastScore, engine::Time::Current().FrameCount);
    }
    shown_frames_ += 6;
    return shown_frames_ >= kPanelTapDelayFrames;
  }

  static engine::Button* PanelButton(GameOverPanel& p) { return p.OverlayButton.Get(); }
  static engine::Button* PanelButton(FinishPanel& p) { return p.Button.Get(); }

  bool enabled_ = false;
  bool finger_down_ = false;
  engine::Vector2 tap_at_;
  int panel_read_frames_ = 0;  // frames a stacked panel has been read before its tap
  uint64_t next_tap_frame_ = 0;
  engine::Ref<LevelController> followed_;
  int pack_ = 0, level_ = 0;
  bool random_ = false;
  float blocked_seconds_ = 0;  // game time the next dash has waited for a clear path
  bool panel_seen_ = false;
  int panel_poll_ = 0;
  int shown_frames_ = 0;
  bool ad_seen_ = false;      // the full-screen ad on the screen has been logged
  int ad_read_frames_ = 0;    // frames the ad's close button has been active before its tap
};

}  // namespace

// After the input script (0).
BRANNOC_REGISTER_SYSTEM(BotSystem, 1);

Tally Counts() { return g_tally; }

}  // namespace Brannoc::Bot
