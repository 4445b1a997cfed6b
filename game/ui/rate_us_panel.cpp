/*
 * Collects a star rating and ends in one of two ways: the rate button hands Stars to
 * Game::RateGame, while Close reports 0 to the analytics. Init has to run before the panel is
 * used, since it binds the buttons and locks the rate button until OnStarButtonClick has counted a
 * star.
 */
#include "game/ui/rate_us_panel.h"

#include "engine/scene/field_codec.h"
#include "game/content/config_manager.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/services/analytics_manager.h"
#include "game/ui/base_panel_fields.h"

namespace Brannoc {

namespace {
// The rate button's colour once a star is chosen.
constexpr engine::Color RATE_READY_COLOR{0.562f, 0.843f, 0.0f, 1.0f};
}  // namespace

BRANNOC_REGISTER_COMPONENT(RateUsPanel) {
  DescribeBasePanelFields(r);
  r.Field("StarButtonList", &RateUsPanel::StarButtonList);
  r.Field("StarImageList", &RateUsPanel::StarImageList);
  r.Field("RateButton", &RateUsPanel::RateButton);
  r.Field("RateButtonImage", &RateUsPanel::RateButtonImage);
}

void RateUsPanel::Init() {
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
  if (engine::Button* rate = RateButton.Get()) {
    rate->SetInteractable(false);
    rate->OnClick.Add(this, [this] { OnRateButtonClick(); });
  }
  // The index is captured by value, so each button keeps its own.
  for (size_t i = 0; i < StarButtonList.size(); ++i)
    if (engine::Button* star = StarButtonList[i].Get()) star->OnClick.Add(this, [this, i] { OnStarButtonClick(int(i)); });

  if (!Game::Exist()) return;
  Game* game = Game::Instance();
  SaveManager* save = game->SaveManager.Get();
  if (!save || save->GetRateGame()) return;
  // Without settings the threshold is 0, so the level does not hold back storing the time.
  const int threshold =
      game->ConfigManager && game->ConfigManager->GeneralSettings ? game->ConfigManager->GeneralSettings->LevelRateUsShowFirstTime : 0;
  if (game->Level() >= threshold) save->SetRateGameTime();
}

void RateUsPanel::OnStarButtonClick(int starIndex) {
  Stars = 0;
  for (size_t i = 0; i < StarImageList.size(); ++i) {
    // A tap on index 2 shows images 0 to 2, hides the rest and leaves Stars at 3; a later tap on a
    // lower star lowers the count again.
    const bool shown = int(i) <= starIndex;
    if (engine::Image* image = StarImageList[i].Get()) image->GetObject().SetActive(shown);
    if (shown) ++Stars;
  }
  if (Stars > 0) {
    if (engine::Button* rate = RateButton.Get()) rate->SetInteractable(true);
    if (engine::Image* image = RateButtonImage.Get()) image->SetColor(RATE_READY_COLOR);
  }
}

void RateUsPanel::OnRateButtonClick() {
  if (Game::Exist()) Game::Instance()->RateGame(Stars);
  // BasePanel::Close is named outright because this panel's own Close would add a rating of 0 to
  // the one just given.
  BasePanel::Close();
}

void RateUsPanel::Close() {
  if (Game::Exist())
    if (AnalyticsManager* analytics = Game::Instance()->AnalyticsManager.Get()) analytics->RateUs(0);
  BasePanel::Close();
}

}  // namespace Brannoc
