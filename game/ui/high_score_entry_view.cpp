/*
 * Fills one table row from a score record. Init writes the labels and colours them for the top
 * places, while SetAsPlayer changes only the background, so a player in the top three gets both.
 */
#include "game/ui/high_score_entry_view.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HighScoreEntryView) {
  r.Field("BcgrImage", &HighScoreEntryView::BcgrImage);
  r.Field("PlaceLabel", &HighScoreEntryView::PlaceLabel);
  r.Field("NameLabel", &HighScoreEntryView::NameLabel);
  r.Field("IdLabel", &HighScoreEntryView::IdLabel);
  r.Field("ScoreLabel", &HighScoreEntryView::ScoreLabel);
  r.Field("PlacesColor", &HighScoreEntryView::PlacesColor);
  r.Field("PlayerColor", &HighScoreEntryView::PlayerColor);
}

void HighScoreEntryView::Init(int Place, const BrannocTypeDefs::User::HighScore& ScoreInfo) {
  const std::string id = std::to_string(ScoreInfo.Id);
  const LocaleManager* locale = Game::Exist() ? Game::Instance()->LocaleManager.Get() : nullptr;
  // Without a locale manager the score is written as plain digits, 12345 with no grouping.
  const std::string score = locale ? locale->FormatNumber(ScoreInfo.Score) : std::to_string(ScoreInfo.Score);
  if (engine::Text* t = PlaceLabel.Get()) t->SetText(std::to_string(Place) + ".");
  // The test comes before the name is dereferenced, so a null name is never read; id 7 without a
  // name shows as "Player_7".
  if (engine::Text* t = NameLabel.Get()) t->SetText(ScoreInfo.Name.IsNullOrEmpty() ? "Player_" + id : *ScoreInfo.Name);
  if (engine::Text* t = IdLabel.Get()) t->SetText(id);
  if (engine::Text* t = ScoreLabel.Get()) t->SetText(score);
  // The size test covers a colour list shorter than three: with two colours, place 2 takes
  // PlacesColor[1] and place 3 keeps the labels' own colour.
  if (Place >= 1 && Place <= 3 && size_t(Place) <= PlacesColor.size()) {
    const engine::Color c = PlacesColor[size_t(Place - 1)];
    for (engine::Text* t : {PlaceLabel.Get(), NameLabel.Get(), IdLabel.Get(), ScoreLabel.Get()})
      if (t) t->SetColor(c);
  }
}

void HighScoreEntryView::SetAsPlayer() {
  if (engine::Image* image = BcgrImage.Get()) image->SetColor(PlayerColor);
}

}  // namespace Brannoc
