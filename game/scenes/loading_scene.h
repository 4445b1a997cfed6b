// The "Loading" scene: makes Game with its managers on one kept object, asks the game server for its
// settings version, loads the content (settings, translations, bundles; downloaded when the versions
// agree) and the profile, shows the terms panel on the very first start and waits for them to be
// accepted, makes the player's server account when the profile has none, sends the best score and
// loads "Main".
//
// The loading screen stays at least its walk's minimum time. At a later start the rest of the
// start-up (saves, account, best score, reminders, and making the templates "Main" is built from)
// runs during that time, and "Main" is loaded when both are over; a first start asks for the
// terms only once the time is over.
//
// The terms panel is the UI manager's "TermsPanel". A build whose general bundle has no such
// template logs the error "The terms panel template \"ui_TermsPanel\" is missing; starting without
// it" and goes on as if the terms were accepted.
//
// The scene registers itself with the engine's scene manager (the program starts it first).
#pragma once

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Brannoc {

class Game;
class LoaderBetween;
class StartLoaderWalk;

// The start-up sequence of the loading scene.
class GameStarter : public engine::Component {
  BRANNOC_COMPONENT(GameStarter)
 public:
  static constexpr const char* TERMS_PANEL = "TermsPanel";

  engine::Ref<Brannoc::Game> Game;
  // The cover faded in before the switch to "Main"; when unset, the UI manager's one (if any).
  engine::Ref<Brannoc::LoaderBetween> LoaderBetween;
  engine::Ref<StartLoaderWalk> WalkLoader;  // the loading screen's walk; may be absent
  float StartTime = 0;

  void Start() override;
  // The terms panel's accept callback: the rest of the start-up goes on (once).
  void InitAfterAcceptTermsPolicy();
  // True while the terms panel is shown and the start-up waits for its acceptance.
  bool WaitingForTerms() const { return waiting_for_terms_; }

 private:
  engine::Routine StartUpRoutine();
  engine::Routine SecondRoutine();
  // Shows the terms panel with the accept callback; false when it cannot be shown (logged).
  bool ShowTermsPanel();
  void LoadMainScene();
  // Waits for what is left of the loading screen's minimum time (nothing without a walk).
  engine::Routine RestOfMinimumShow();
  float show_ends_ = 0;  // the scene's time at which the minimum time is over
  bool waiting_for_terms_ = false;
  bool second_started_ = false;
  void SetProgress(float progress);
};

// Builds the scene: the Game object with every manager, and the GameStarter.
void BuildLoadingScene();
// The Game object with every manager (used by the scene and by tests that need the managers
// without the start-up sequence).
Brannoc::Game* CreateGameWithManagers();

}  // namespace Brannoc
