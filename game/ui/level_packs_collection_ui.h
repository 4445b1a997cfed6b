// LevelPacksCollectionUI: the level pack browser of the start screen. It makes one icon per pack
// of the configuration, then the random-levels icon, the coming-soon icon and an empty one, and
// keeps the icon of the pack being played current (its level counter shown, in the middle).
//
//   browser->Init();                                             // once, by the HUD's Init
//   hud->StartRoutine(browser->SetCurrentLevel(pack, level));   // each time the start screen shows
//
// A tap on an open pack makes it the pack to play (Game::ChangeLevelPackTo: its first level, or
// the player's own level in the player's own pack). When the pack's bundles are not loaded, the
// download dialog is offered for them instead and the pack stays as it was.
#pragma once

#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/template.h"
#include "engine/scene/transform.h"
#include "game/ui/level_pack_view.h"
#include "game/ui/level_packs_scroll_view.h"

namespace Brannoc {

class LevelPacksCollectionUI : public engine::Component {
  BRANNOC_COMPONENT(LevelPacksCollectionUI)
 public:
  engine::Ref<engine::Transform> LevelPacksContainer;
  engine::Ref<LevelPackView> LevelPackViewTemplate;  // an inactive icon inside the strip's template
  engine::Ref<Brannoc::LevelPacksScrollView> LevelPacksScrollView;
  std::vector<engine::Ref<LevelPackView>> ViewList;
  int CurrentLevelPackShown = -2;

  void Init();
  // Waits one frame (the new icons are laid out), then marks icon `LevelPack` (or the last one)
  // current at `Level` and moves the strip to it.
  engine::Routine SetCurrentLevel(int LevelPack, int Level);
  void OnLevelPackClick(int LevelPackNum);

 private:
  LevelPackView* MakeIcon();
};

}  // namespace Brannoc
