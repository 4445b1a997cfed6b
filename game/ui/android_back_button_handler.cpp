/*
 * Polls the back key every frame and turns a press into one UI manager call, either closing the
 * top panel or opening the exit question.
 */
#include "game/ui/android_back_button_handler.h"

#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "game/core/game.h"
#include "game/services/ad_network_comp.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AndroidBackButtonHandler) {}

void AndroidBackButtonHandler::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::ESCAPE) || !Game::Exist()) return;
  // A full-screen ad takes the back key itself.
  if (AdNetworkComp::FullScreenAdShowing()) return;
  // Looked up only while the reference is empty; with no UI manager yet, the press is dropped.
  if (!UIManager) UIManager = Game::Instance()->UI.Get();
  Brannoc::UIManager* ui = UIManager.Get();
  if (!ui) return;
  if (ui->IsSomePanelOpened()) ui->CloseTopPanel();
  else ui->ShowExitPanel();
}

}  // namespace Brannoc
