// HighScorePanel: the online table of best scores with the player's own row below it.
//
//   ui->ShowHighScorePanel();   // Init asks the game server for the table
//
// The server's answer is a bare JSON array, best first ([{"Id":7,"Name":"Ann","Score":900},...]);
// a row's place is its position. When the player is in it, the player's row is marked and repeated
// under PlayerHighScoreContainer and the place is saved. Otherwise (offline, an empty or unreadable
// table, or the player not in it) the player's row shows an estimated place near the last saved
// one (always past 500), or a place from 501 to 10000 when none was saved.
#pragma once

#include <optional>
#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "game/ui/base_panel.h"
#include "game/ui/high_score_entry_view.h"

namespace Brannoc {

class HighScorePanel : public BasePanel {
  BRANNOC_COMPONENT(HighScorePanel)
 public:
  engine::Ref<engine::Transform> LoadingContainer;
  engine::Ref<engine::Transform> Viewport;
  engine::Ref<engine::Transform> ViewsContainer;
  engine::Ref<HighScoreEntryView> EntryViewTemplate;  // a hidden row inside the panel, copied per row
  engine::Ref<engine::Transform> PlayerHighScoreContainer;
  engine::Ref<engine::Transform> EmptyContainer;

  void Init();
  // The server's answer (absent after a network failure); `Name` is not used.
  void OnGetHighScoreResponse(std::optional<std::string> DataString, std::optional<std::string> Name);

  // The place shown for a player missing from the table, from the saved place (0: none saved)
  // and a random number source giving a whole number in [lo, hi].
  template <class Random>
  static int EstimatePlace(int savedPlace, Random&& between) {
    if (savedPlace == 0) return between(501, 10000);
    int place = between(savedPlace - 5, savedPlace + 4);
    if (place <= 500) place = between(501, 600);
    return place;
  }

 private:
  HighScoreEntryView* CreateRow(engine::Transform* parent, int place, const BrannocTypeDefs::User::HighScore& entry, bool isPlayer);
  void ShowPlayerEstimate();
  void ClearRows();
  void ShowTable();
};

}  // namespace Brannoc
