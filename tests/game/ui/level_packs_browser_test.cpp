// The level pack browser on the real HUD template: the icons it makes, their labels and colours,
// the strip's sizes and positions, its snapping after a drag and its coasting after a fling (real
// pointer events on the real strip), locked packs refusing taps, and a pack whose bundles are not
// loaded offering their download instead of being chosen.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "game/content/config_manager.h"
#include "game/ui/level_pack_view.h"
#include "game/ui/level_packs_collection_ui.h"
#include "game/ui/level_packs_scroll_view.h"
#include "game/ui/ui_support.h"
#include "game/visuals/color_from_settings.h"
#include "game/visuals/color_parser.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::WorldColorScheme;

// A pack of `levels` levels coloured `obstacles`, built from the "obstacles" bundle the package holds.
std::shared_ptr<LevelPack> MakePack(int num, int levels, const char* obstacles, const char* bundle = "obstacles") {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Bundles = std::make_shared<CommonTypes::TextList>();
  pack->Bundles->Add(CommonTypes::Text(bundle));
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (int i = 0; i < levels; ++i) pack->Levels->Add(std::make_shared<LevelInfo>());
  pack->WorldColorScheme = std::make_shared<WorldColorScheme>();
  pack->WorldColorScheme->ObstaclesColor = obstacles;
  pack->WorldColorScheme->RoadTintColor = "4ECDC4";
  return pack;
}

class BrowserTest : public UiTest {
 protected:
  // `packs` packs of 20 levels; the player plays pack `pack` at level `level`; the HUD made and
  // its Init run as the level controller runs it, then the first SetCurrentLevel's frame.
  void Open(int packs, int pack, int level, std::vector<std::shared_ptr<LevelPack>> extra = {}) {
    ColorFromSettings::ResetShared();
    ConfigManager* config = game_->ConfigManager.Get();
    ASSERT_NE(config, nullptr);
    config->AllLevelPacks.clear();
    const char* colours[] = {"FF6B6B", "FFD93D", "6BCB77", "4D96FF"};
    for (int i = 0; i < packs; ++i) config->AllLevelPacks.push_back(MakePack(i, 20, colours[i % 4]));
    for (auto& p : extra) config->AllLevelPacks.push_back(p);
    game_->SetPlayingPosition(pack, level);
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    hud_->Init(nullptr, [this] { ++starts_; });
    hud_->ShowOnlyStartUI();
    browser_ = hud_->LevelPacksCollection.Get();
    ASSERT_NE(browser_, nullptr);
    strip_ = browser_->LevelPacksScrollView.Get();
    ASSERT_NE(strip_, nullptr);
    Step(3);
  }

  LevelPackView* View(int i) const { return browser_->ViewList.at(size_t(i)).Get(); }
  std::string Label(int i) const { return TextOf(View(i)->NumLabel.Get()); }
  engine::RectTransform& Content() const { return *strip_->Content.Get(); }
  float ContentX() const { return Content().AnchoredPosition().x; }
  // The icon whose centre is nearest the strip's middle, and how far it is from it.
  std::pair<int, float> Middle() const {
    int best = -1;
    float dist = 1e9f;
    for (int i = 0; i < int(strip_->PackArray.size()); ++i) {
      const float d = std::fabs(ContentX() + strip_->PackArray[size_t(i)]->AnchoredPosition().x);
      if (d < dist) best = i, dist = d;
    }
    return {best, dist};
  }
  // The strip's middle on the screen, in pixels.
  engine::Vector2 StripCentre() const { return CentreOf(*strip_); }
  // A drag of the finger by `dx` pixels over `frames` frames, starting at `from`; no release.
  void Drag(engine::Vector2 from, float dx, int frames) {
    run_.PointerDown(from);
    Step();
    for (int i = 1; i <= frames; ++i) {
      run_.PointerMove({from.x + dx * float(i) / float(frames), from.y});
      Step();
    }
  }
  void Release(engine::Vector2 at) {
    run_.PointerUp(at);
    Step();
  }

  GameUI* hud_ = nullptr;
  LevelPacksCollectionUI* browser_ = nullptr;
  LevelPacksScrollView* strip_ = nullptr;
  int starts_ = 0;
};

TEST_F(BrowserTest, ThreePacksMakeSixIconsLabelledAndColouredByTheirState) {
  Open(3, 0, 4);
  ASSERT_EQ(browser_->ViewList.size(), 6u);
  EXPECT_EQ(browser_->CurrentLevelPackShown, 0);
  EXPECT_EQ(Label(0), "5/20");
  EXPECT_EQ(Label(1), "2");
  EXPECT_EQ(Label(2), "3");
  EXPECT_EQ(Label(3), UISupport::Translate("SID_RANDOM_PACK"));
  EXPECT_EQ(Label(4), UISupport::Translate("SID_SOON"));
  EXPECT_EQ(Label(5), "");
  EXPECT_EQ(Label(3), "Random");
  EXPECT_EQ(Label(4), "Coming soon");
  // The open pack takes its obstacle colour; locked ones keep the template's; the last two are
  // the colour of packs to come.
  const engine::Color locked = View(1)->IconImage->GetColor();
  EXPECT_EQ(View(0)->IconImage->GetColor(), ColorParser::Parse("FF6B6B"));
  EXPECT_NE(locked, ColorParser::Parse("FFD93D"));
  EXPECT_EQ(View(2)->IconImage->GetColor(), locked);
  EXPECT_EQ(View(3)->IconImage->GetColor(), locked);
  EXPECT_EQ(View(4)->IconImage->GetColor(), View(4)->FutureColor);
  EXPECT_EQ(View(5)->IconImage->GetColor(), View(5)->FutureColor);
  // The random-levels icon, once open, is in the interface's colour.
  EXPECT_EQ(View(3)->AvailableColor, ColorFromSettings::BasicUIColor);
  EXPECT_TRUE(View(0)->IsAvailable);
  EXPECT_FALSE(View(1)->IsAvailable);
}

TEST_F(BrowserTest, TheCurrentIconSitsInTheMiddleAtFullSizeAndTheOthersShrinkWithDistance) {
  Open(3, 2, 0);
  EXPECT_NEAR(ContentX(), -337.85f, 0.01f) << "MoveTo(2) puts the content at -(50 + 40 + 125 + 122.85)";
  EXPECT_EQ(Label(2), "1/20");
  EXPECT_EQ(Label(0), "1");
  // The sizes follow the distance from the middle: 250 there, 50 at the least (measured on the
  // positions of the frame's layout, so within a unit of the positions read now).
  for (int i = 0; i < 6; ++i) {
    engine::RectTransform& icon = *strip_->PackArray[size_t(i)].Get();
    EXPECT_EQ(icon.Width(), icon.Height());
    const float d = std::fabs(ContentX() + icon.AnchoredPosition().x);
    EXPECT_NEAR(icon.Width(), std::max(250 * (1 - 1.7f * d / strip_->ContentWidth), 50.0f), 1.0f) << "icon " << i;
  }
  EXPECT_EQ(strip_->ContentWidth, 690);
  EXPECT_GT(strip_->PackArray[2]->Width(), 240);
  EXPECT_EQ(strip_->PackArray[5]->Width(), 50);

  strip_->MoveTo(0);
  EXPECT_NEAR(ContentX(), -125, 0.01f);
}

TEST_F(BrowserTest, APackIndexAtOrPastTheEndMakesTheRandomOrTheLastIconCurrent) {
  Open(3, 3, 7);
  EXPECT_EQ(browser_->CurrentLevelPackShown, 3);
  EXPECT_EQ(Label(3), "Random") << "the random-levels icon keeps its label, no level counter";
  EXPECT_TRUE(View(3)->IsAvailable);

  hud_->StartRoutine(browser_->SetCurrentLevel(9, 0));
  Step();
  EXPECT_EQ(browser_->CurrentLevelPackShown, 5);
  EXPECT_TRUE(View(5)->IsAvailable);
}

TEST_F(BrowserTest, TappingAnOpenPackPlaysItsFirstLevelAndLockedOrCurrentPacksRefuse) {
  Open(3, 1, 6);  // the frontier (the profile) stays at pack 0; pack 1 is being played
  game_->User->CurrentPack = 1;
  game_->User->CurrentLevel = 6;
  // Locked: pack 3 (index 2) ignores the tap, nothing changes, and the tap does not start the level.
  Tap(CentreOf(*View(2)));
  Seconds(1);
  EXPECT_EQ(game_->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(browser_->CurrentLevelPackShown, 1);
  EXPECT_EQ(starts_, 0) << "a tap on a locked pack went through to the start overlay";
  // The current one: nothing.
  Tap(CentreOf(*View(1)));
  Seconds(1);
  EXPECT_EQ(game_->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(Label(1), "7/20");

  // An open pack: it becomes the pack to play at its first level, and the strip moves to it.
  Tap(CentreOf(*View(0)));
  Step(2);
  EXPECT_EQ(game_->CurrentLevelPackPlaying(), 0);
  EXPECT_EQ(game_->CurrentLevelPlaying(), 0);
  EXPECT_EQ(browser_->CurrentLevelPackShown, 0);
  EXPECT_EQ(Label(0), "1/20");
  EXPECT_EQ(Label(1), "2") << "the icon shown before goes back to its number";
  Seconds(1);
  EXPECT_EQ(Middle().first, 0) << "the strip moved to the chosen pack";
  EXPECT_LT(Middle().second, 2);
  EXPECT_EQ(starts_, 0);

  // Back to the player's own pack: at the player's own level.
  Seconds(1);
  Tap(CentreOf(*View(1)));
  Step(2);
  EXPECT_EQ(game_->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(game_->CurrentLevelPlaying(), 6);
  EXPECT_EQ(Label(1), "7/20");
}

TEST_F(BrowserTest, APackWhoseBundlesAreNotLoadedIsNotChosenAndItsDownloadIsOffered) {
  Open(1, 1, 0, {MakePack(1, 20, "4D96FF", "far_away_bundle")});
  std::vector<int> shown;
  ui_->OnPanelShownEvent.Add([&shown](int n) { shown.push_back(n); });
  Seconds(1);
  // Pack 2 (index 1) is current and open, so tap the first pack, then go back to the second.
  Tap(CentreOf(*View(0)));
  Step(2);
  ASSERT_EQ(game_->CurrentLevelPackPlaying(), 0);
  Seconds(1);
  Tap(CentreOf(*View(1)));
  Step(2);
  EXPECT_EQ(game_->CurrentLevelPackPlaying(), 0) << "a pack without its bundles cannot be played";
  EXPECT_EQ(browser_->CurrentLevelPackShown, 0);
  EXPECT_EQ(shown, std::vector<int>{1}) << "the download dialog opens once";
  ASSERT_TRUE(ui_->IsSomePanelOpened());
  EXPECT_NE(ui_->Panels.back()->GetObject().Name().find("DownloadBundlesPanel"), std::string::npos)
      << ui_->Panels.back()->GetObject().Name();
}

TEST_F(BrowserTest, ADraggedStripComesToRestWithTheNearestIconInTheMiddle) {
  Open(10, 4, 0);
  const engine::Vector2 at = StripCentre();
  const float start = ContentX();
  // A slow drag to the left (the finger stops before it lifts: no coasting).
  Drag(at, -110, 20);
  Step(5);
  EXPECT_LT(ContentX(), start - 150) << "the content follows the finger (canvas units are 2 pixels here)";
  EXPECT_FALSE(strip_->IsShouldSnapToNearest) << "no snapping while the finger is down";
  Release({at.x - 110, at.y});
  EXPECT_TRUE(strip_->IsShouldSnapToNearest);
  ASSERT_TRUE(run_.StepUntil([this] { return !strip_->IsShouldSnapToNearest; }, 120)) << "the snap takes about 0.83 s";
  Step(10);
  const auto [icon, dist] = Middle();
  EXPECT_GT(icon, 4) << "it rests further right in the list than where it started";
  EXPECT_LT(dist, 2) << "icon " << icon << " rests " << dist << " units from the middle";
  EXPECT_GT(strip_->PackArray[size_t(icon)]->Width(), 245);
  // At rest it stays put.
  const float rest = ContentX();
  Seconds(1);
  EXPECT_EQ(ContentX(), rest);
}

TEST_F(BrowserTest, AFlingRightCoastsUntilItSlowsAndAFlingLeftSnapsAtOnce) {
  Open(30, 20, 0);
  const engine::Vector2 at = StripCentre();
  // A quick flick to the right: the strip coasts on after the finger lifts.
  Drag(at, 120, 4);
  Release({at.x + 120, at.y});
  engine::ScrollRect& scroll = *strip_->ScrollRect.Get();
  EXPECT_GE(scroll.Velocity().x, LevelPacksScrollView::MIN_VEL);
  const float lifted = ContentX();
  Step(6);
  EXPECT_GT(ContentX(), lifted + 20) << "coasting after the release";
  EXPECT_FALSE(strip_->ElementMoveTo) << "no target while the strip is still fast";
  ASSERT_TRUE(run_.StepUntil([this] { return !strip_->IsShouldSnapToNearest; }, 600));
  EXPECT_LT(Middle().second, 2);

  // A flick to the left: the velocity is negative, so the snap target is chosen at once.
  Seconds(0.5f);
  Drag(at, -120, 4);
  Release({at.x - 120, at.y});
  Step();
  EXPECT_TRUE(strip_->ElementMoveTo) << "a strip moving left snaps at once";
  EXPECT_EQ(scroll.Velocity().x, 0);
  ASSERT_TRUE(run_.StepUntil([this] { return !strip_->IsShouldSnapToNearest; }, 600));
  EXPECT_LT(Middle().second, 2);
}

TEST_F(BrowserTest, TheStripKeepsItsEndsInTheMiddle) {
  Open(3, 0, 0);
  const engine::Vector2 at = StripCentre();
  // Dragged far to the right from the first pack, the first icon stays in the middle.
  Drag(at, 300, 10);
  EXPECT_GE(ContentX(), -strip_->FirstElement->Width() / 2 - 0.5f);
  Release({at.x + 300, at.y});
  ASSERT_TRUE(run_.StepUntil([this] { return !strip_->IsShouldSnapToNearest; }, 600));
  EXPECT_EQ(Middle().first, 0);
  // And far to the left, the last one.
  Seconds(0.5f);
  Drag(at, -500, 10);
  Release({at.x - 500, at.y});
  ASSERT_TRUE(run_.StepUntil([this] { return !strip_->IsShouldSnapToNearest; }, 600));
  EXPECT_EQ(Middle().first, 5);
  EXPECT_LT(Middle().second, 2);
}

}  // namespace
}  // namespace Brannoc
