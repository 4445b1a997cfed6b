// HighScoreEntryView: one row of the high-score table (place, name, id, score).
//
//   row->Init(3, entry);    // "3.", the name (or "Player_<id>"), the id, the score
//   row->SetAsPlayer();     // the player's own row: its background in PlayerColor
//
// Places 1 to 3 colour all four labels with PlacesColor[0..2]. The score is grouped the way the
// current language writes numbers ("12,345" / "12 345").
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/content/data/records/high_score.h"

namespace Brannoc {

class HighScoreEntryView : public engine::Component {
  BRANNOC_COMPONENT(HighScoreEntryView)
 public:
  engine::Ref<engine::Image> BcgrImage;
  engine::Ref<engine::Text> PlaceLabel;
  engine::Ref<engine::Text> NameLabel;
  engine::Ref<engine::Text> IdLabel;
  engine::Ref<engine::Text> ScoreLabel;
  std::vector<engine::Color> PlacesColor;  // places 1, 2 and 3
  engine::Color PlayerColor{1, 1, 1, 1};

  void Init(int Place, const BrannocTypeDefs::User::HighScore& ScoreInfo);
  void SetAsPlayer();
};

}  // namespace Brannoc
