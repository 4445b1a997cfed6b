/*
 * Fills the start screen's strip with copies of one template icon and keeps one of them marked as
 * current. ViewList holds the copies in the order they were made, and its indices are used as pack
 * numbers, so a tap's number, CurrentLevelPackShown and the strip's MoveTo speak of the same
 * place. A tap on another icon either offers a download or changes the pack in Game, after which
 * SetCurrentLevel moves the mark.
 */
#include "game/ui/level_packs_collection_ui.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LevelPacksCollectionUI) {
  r.Field("LevelPacksContainer", &LevelPacksCollectionUI::LevelPacksContainer);
  r.Field("LevelPackViewTemplate", &LevelPacksCollectionUI::LevelPackViewTemplate);
  r.Field("LevelPacksScrollView", &LevelPacksCollectionUI::LevelPacksScrollView);
}

namespace {
// Points into the live configuration instead of copying it; null without a game or a
// ConfigManager, which the callers treat as no packs.
const std::vector<std::shared_ptr<BrannocTypeDefs::Settings::LevelPack>>* Packs() {
  if (!Game::Exist()) return nullptr;
  const ConfigManager* config = Game::Instance()->ConfigManager.Get();
  return config ? &config->AllLevelPacks : nullptr;
}
}  // namespace

// The copy joins ViewList at once, so the order of calls fixes each icon's index.
LevelPackView* LevelPacksCollectionUI::MakeIcon() {
  LevelPackView* original = LevelPackViewTemplate.Get();
  engine::Transform* container = LevelPacksContainer.Get();
  if (!original || !container) return nullptr;
  engine::Object* copy = engine::Instantiate(original->GetObject(), container);
  if (!copy) return nullptr;
  copy->SetActive(true);
  auto* view = copy->GetComponent<LevelPackView>();
  if (view) ViewList.emplace_back(view);
  return view;
}

void LevelPacksCollectionUI::Init() {
  if (!Game::Exist()) return;
  Game& game = *Game::Instance();
  const int current = game.CurrentLevelPackPlaying();
  auto click = [this](int n) { OnLevelPackClick(n); };
  int count = 0;
  if (const auto* packs = Packs()) {
    for (const auto& pack : *packs) {
      if (!pack) continue;
      if (LevelPackView* view = MakeIcon()) view->Init(current >= pack->Num, pack, click, pack->Num);
      // Counts packs, not icons made. With packs 0 to 2 it ends at 3, which is both the number the
      // random-levels icon sends on a tap and the progress it needs to be open.
      ++count;
    }
  }
  if (LevelPackView* random = MakeIcon()) random->Init(current >= count, nullptr, click, count);
  if (LevelPackView* soon = MakeIcon()) {
    soon->Init(false, nullptr, nullptr, -1);
    // Init has just written the random-levels label, as it does for an icon without a pack, so the
    // real text must follow it.
    soon->SetText(UISupport::Translate("SID_SOON"));
    soon->SetAsFuture();
  }
  if (LevelPackView* empty = MakeIcon()) {
    empty->Init(false, nullptr, nullptr, -1);
    empty->SetText("");
    empty->SetAsFuture();
  }
  StartRoutine(SetCurrentLevel(current, game.CurrentLevelPlaying()));
}

engine::Routine LevelPacksCollectionUI::SetCurrentLevel(int LevelPack, int Level) {
  co_await engine::NextFrame();
  const int count = int(ViewList.size());
  if (CurrentLevelPackShown >= 0 && CurrentLevelPackShown != LevelPack && CurrentLevelPackShown < count)
    if (LevelPackView* shown = ViewList[size_t(CurrentLevelPackShown)].Get()) shown->SetAsNormal();
  if (count == 0) co_return;
  // Numbers past the end fall back to the last icon: with 6 icons, 9 becomes 5.
  const int index = LevelPack >= count ? count - 1 : LevelPack;
  if (index < 0) co_return;
  CurrentLevelPackShown = index;
  if (LevelPackView* view = ViewList[size_t(index)].Get()) view->SetAsCurrent(Level);
  if (Brannoc::LevelPacksScrollView* strip = LevelPacksScrollView.Get()) strip->MoveTo(index);
}

void LevelPacksCollectionUI::OnLevelPackClick(int LevelPackNum) {
  if (LevelPackNum == CurrentLevelPackShown || !Game::Exist()) return;
  Game& game = *Game::Instance();
  // A pack whose obstacle bundles are not loaded cannot be built: offer their download instead.
  if (const auto* packs = Packs(); packs && LevelPackNum >= 0 && LevelPackNum < int(packs->size()))
    if (const auto& pack = (*packs)[size_t(LevelPackNum)]; pack && pack->Bundles && !pack->Bundles->Empty())
      if (AssetsManager* assets = game.AssetsManager.Get()) {
        std::vector<std::string> missing;
        for (const CommonTypes::Text& name : *pack->Bundles)
          if (!name.IsNullOrEmpty() && !assets->HasAssetBundleDownloaded(*name)) missing.push_back(*name);
        if (!missing.empty()) {
          if (UIManager* ui = game.UI.Get()) ui->ShowDownloadPopupPanel(missing);
          return;
        }
      }
  game.ChangeLevelPackTo(LevelPackNum);
  // The pack and level are read back from the game, because the change also decides the level to
  // play.
  StartRoutine(SetCurrentLevel(game.CurrentLevelPackPlaying(), game.CurrentLevelPlaying()));
}

}  // namespace Brannoc
