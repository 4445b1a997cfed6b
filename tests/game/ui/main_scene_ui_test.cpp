// The interface of the real "Main" scene after the real start-up: the level pack browser of the
// packaged content on the start screen, a locked icon's tap starting nothing, and Escape as the
// back key on the start screen and in a level.
#include <string>

#include "engine/ui/rect_transform.h"
#include "game/core/game.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/level_packs_collection_ui.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class MainSceneUiTest : public GameFixture {
 protected:
  void Back() {
    PressKey(engine::KeyCode::ESCAPE);
    Step();
  }
  UIManager& Ui() { return *Game::Instance()->UI.Get(); }
  std::string Top() { return Ui().Panels.empty() ? "<none>" : Ui().Panels.back()->GetObject().Name(); }
  void TapOn(engine::Component& c) {
    const engine::Rect r = c.GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
    Tap(r.x + r.width / 2, r.y + r.height / 2);
    Step();
  }
};

TEST_F(MainSceneUiTest, TheStartScreenShowsThePackagedPackAndEscapeAsksWhetherToQuit) {
  StartGame();
  AdvanceSeconds(1);
  auto* browser = Find<LevelPacksCollectionUI>();
  ASSERT_NE(browser, nullptr);
  // The packaged content has five packs of twenty levels: they, the random levels, the coming-soon
  // and the empty icon.
  constexpr size_t kPacks = 5;
  ASSERT_EQ(browser->ViewList.size(), kPacks + 3);
  EXPECT_EQ(browser->CurrentLevelPackShown, 0);
  EXPECT_EQ(browser->ViewList[0]->NumLabel->GetText(), "1/20");
  EXPECT_TRUE(browser->ViewList[0]->IsAvailable);
  for (size_t locked = 1; locked <= kPacks; ++locked) EXPECT_FALSE(browser->ViewList[locked]->IsAvailable) << locked;

  // The second pack and the random levels are locked for a new player: a tap neither chooses them
  // nor starts the run.
  LevelController* level = Game::Instance()->LevelController.Get();
  ASSERT_NE(level, nullptr);
  const GameState before = level->CurrentGameState;
  for (size_t locked : {size_t(1), kPacks}) {
    TapOn(*browser->ViewList[locked].Get());
    AdvanceSeconds(1);
    EXPECT_EQ(Game::Instance()->CurrentLevelPackPlaying(), 0) << locked;
    EXPECT_EQ(level->CurrentGameState, before) << locked;
  }

  Back();
  EXPECT_NE(Top().find("ExitPanel"), std::string::npos) << Top();
  AdvanceSeconds(0.4f);
  Back();
  AdvanceSeconds(0.4f);
  EXPECT_FALSE(Ui().IsSomePanelOpened());

  // In a level the key asks the same.
  TapCentre();
  AdvanceSeconds(0.5f);
  ASSERT_EQ(level->CurrentGameState, GameState::GAME);
  EXPECT_FALSE(browser->GetObject().ActiveInHierarchy()) << "the browser hides in a level";
  Back();
  EXPECT_NE(Top().find("ExitPanel"), std::string::npos) << Top();
  // Closed again, it leaves nothing that holds the hero (the terms panel of the first start went
  // with the loading scene).
  AdvanceSeconds(0.4f);
  Back();
  AdvanceSeconds(0.4f);
  EXPECT_FALSE(Ui().IsSomePanelOpened());
  ASSERT_NE(level->HeroMoveHandler.Get(), nullptr);
  EXPECT_FALSE(level->HeroMoveHandler->IsBlockByUI()) << "a closed panel left the hero blocked";
}

}  // namespace
}  // namespace Brannoc
