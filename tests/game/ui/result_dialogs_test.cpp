// The rate-us and high-score panels on the real engine: the rate-us decision with the real panel
// storing its own time, stars chosen by taps, the ratings reported; the high-score table filled
// from the body the game server sends, the player's row and the estimated place, offline too.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/platform/local_date_time.h"
#include "engine/platform/preferences.h"
#include "game/content/save_manager.h"
#include "game/services/analytics_manager.h"
#include "game/net/server_manager.h"
#include "game/services/metrics_comp.h"
#include "game/ui/high_score_panel.h"
#include "game/ui/rate_us_panel.h"
#include "server/high_score_cache.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

// Drives the two panels through a HUD built for each test, with a fake wall clock in the save
// manager so that hours can pass without frames being run. Tests open a panel, let its fade-in
// pass, tap real buttons or hand over a server answer, then read the result back from the labels,
// the save manager and the recorded analytics events. The panel counter and the event list run on
// through a test, so expected values are totals since set-up. The high-score fixtures build on
// this one and add helpers that read table rows as text.
class ResultDialogsTest : public UiTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use hud_ without
    // checking it again.
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    clock_ = std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2026, 3, 14, 10, 0, 0});
    // The clock goes in before a panel opens, because the rate-us panel stores its opening time
    // and the tests compare that text with this clock.
    game_->SaveManager->SetClock(clock_);
    ui_->OnPanelShownEvent.Add([this](int) { ++shown_; });
  }

  // Gives null both when no panel is open and when the top one is of another type, so one null
  // check covers both.
  template <class T>
  T* Top() {
    return ui_->Panels.empty() ? nullptr : dynamic_cast<T*>(ui_->Panels.back().Get());
  }
  // The rate-us answers analytics received, in order.
  std::vector<int> RateUsReports() const {
    std::vector<int> out;
    MetricsComp* metrics = game_->AnalyticsManager ? game_->AnalyticsManager->MetricsComp.Get() : nullptr;
    // Missing metrics read as an empty list, the same as no answers at all; the checks for exact
    // values such as {4} are what show that reporting works.
    if (!metrics) return out;
    for (const AnalyticsEvent& e : metrics->Events())
      if (e.Name == "rate_us")
        for (const auto& [key, value] : e.Parameters)
          if (key == "rate_result") out.push_back(std::get<int>(value));
    return out;
  }
  // With a delay of 0 the routine must show the panel within StartRoutine itself, since no frame
  // runs before the top panel is read. The check is an EXPECT because GoogleTest's ASSERT macros
  // need a function returning void; callers test the pointer themselves.
  RateUsPanel* OpenRateUs() {
    hud_->StartRoutine(ui_->ShowRateUsPanel(0));
    RateUsPanel* panel = Top<RateUsPanel>();
    EXPECT_NE(panel, nullptr) << "ShowRateUsPanel(0) showed nothing in the same frame";
    Seconds(0.35f);  // past the fade-in, when the panel takes taps
    return panel;
  }
  void TapButton(engine::Button* b) {
    // This ends the helper, not the calling test: a null button is recorded as a failure and the
    // test carries on.
    ASSERT_NE(b, nullptr);
    Tap(CentreOf(*b));
  }
  // Read from the loaded settings, so the cases stay relative to the configured level and survive
  // a change of it.
  int Threshold() const { return game_->ConfigManager->GeneralSettings->LevelRateUsShowFirstTime; }

  GameUI* hud_ = nullptr;
  std::shared_ptr<engine::FakeWallClock> clock_;
  int shown_ = 0;
};

// ---- the rate-us decision, with the real panel storing the time it opened -------------------

struct RateUsCase {
  // Becomes part of the generated test's name, so it must be unique and hold nothing GoogleTest
  // refuses there, such as spaces.
  const char* Name;
  bool Rated;
  int LevelOverThreshold;  // the frontier's level minus the first level that asks
  int HoursAgo;            // since the last request; -1: never asked
  bool Opens;
};

class RateUsDecisionTest : public ResultDialogsTest, public ::testing::WithParamInterface<RateUsCase> {};

// Asks once under the case's conditions, then, if the panel opened, asks twice more at 23 and 25
// hours after that opening.
TEST_P(RateUsDecisionTest, OpensOnlyWhenDueAndThenNotAgainForADay) {
  const RateUsCase& c = GetParam();
  if (c.Rated) game_->SaveManager->SetRateGame();
  game_->User->CurrentLevel = Threshold() + c.LevelOverThreshold;
  // Written in the same text form the panel's own stored time is compared with below. With the
  // clock at 10:00, 25 hours ago is 09:00 the day before; for -1 nothing is written, which stands
  // for never asked.
  if (c.HoursAgo >= 0)
    engine::Preferences::SetString(SaveManager::RATE_GAME_TIME, clock_->Now().AddHours(-c.HoursAgo).ToText());

  game_->ShowRateUsPanelIfNeed();
  Seconds(1.85f);
  EXPECT_EQ(shown_, 0) << "opened before its 1.9 s delay";
  // 1.85 s plus 0.1 s makes 1.95 s, just past the delay. Cases that must not open wait as long, so
  // a late panel would be caught too.
  Seconds(0.1f);
  ASSERT_EQ(shown_, c.Opens ? 1 : 0);
  if (!c.Opens) return;
  ASSERT_NE(Top<RateUsPanel>(), nullptr);
  // The panel itself stored the moment it opened.
  EXPECT_EQ(engine::Preferences::GetString(SaveManager::RATE_GAME_TIME), clock_->Now().ToText());

  Seconds(0.35f);
  TapButton(Top<RateUsPanel>()->CloseButton.Get());
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  // The hours count from the opening, not from the last attempt. 23 hours are too few; the 2 added
  // later make 25. Had the refused attempt stored a new time, only 2 hours would have passed by
  // then and the count would stay at 1.
  clock_->Advance(std::chrono::hours(23));
  game_->ShowRateUsPanelIfNeed();
  Seconds(2.0f);
  EXPECT_EQ(shown_, 1) << "asked again within a day";
  clock_->Advance(std::chrono::hours(2));
  game_->ShowRateUsPanelIfNeed();
  Seconds(2.0f);
  EXPECT_EQ(shown_, 2) << "not asked again after a day";
}

// The cases sit on both sides of each limit: level 0 and -1 from the threshold, 23 and 25 hours
// around a day. Having rated wins over both, even when level and time would allow asking.
INSTANTIATE_TEST_SUITE_P(Cases, RateUsDecisionTest,
                         ::testing::Values(RateUsCase{"NeverAskedAtTheThreshold", false, 0, -1, true},
                                           RateUsCase{"NeverAskedPastTheThreshold", false, 4, -1, true},
                                           RateUsCase{"BelowTheThreshold", false, -1, -1, false},
                                           RateUsCase{"AlreadyRated", true, 3, -1, false},
                                           RateUsCase{"AskedTwentyThreeHoursAgo", false, 1, 23, false},
                                           RateUsCase{"AskedTwentyFiveHoursAgo", false, 1, 25, true},
                                           RateUsCase{"RatedAndLongAgo", true, 1, 100, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- stars and ratings through taps -------------------------------------------------------------

TEST_F(ResultDialogsTest, TappedStarsShowThatManyAndTheRateButtonReportsThemOnce) {
  RateUsPanel* panel = OpenRateUs();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->StarButtonList.size(), 5u);
  ASSERT_EQ(panel->StarImageList.size(), 5u);
  auto shown_stars = [panel] {
    int n = 0;
    // Each image that exists and is switched on adds 1; the && result converts to 0 or 1.
    for (auto& image : panel->StarImageList) n += image && image->GetObject().ActiveSelf();
    return n;
  };
  EXPECT_EQ(shown_stars(), 0);
  EXPECT_FALSE(panel->RateButton->Interactable());
  // An inert rate button ignores a tap.
  TapButton(panel->RateButton.Get());
  EXPECT_TRUE(RateUsReports().empty());
  EXPECT_FALSE(panel->IsClosing);

  // Buttons count from 0 and stars from 1, so index 2 gives 3 stars.
  TapButton(panel->StarButtonList[2].Get());
  EXPECT_EQ(panel->Stars, 3);
  EXPECT_EQ(shown_stars(), 3);
  EXPECT_TRUE(panel->RateButton->Interactable());
  const engine::Color green = panel->RateButtonImage->GetColor();
  EXPECT_NEAR(green.r, 0.562f, 1e-3f);
  EXPECT_NEAR(green.g, 0.843f, 1e-3f);
  EXPECT_NEAR(green.b, 0.0f, 1e-3f);
  // A lower star takes the higher ones away again: from 3 down to 1, not just upwards.
  TapButton(panel->StarButtonList[0].Get());
  EXPECT_EQ(panel->Stars, 1);
  EXPECT_EQ(shown_stars(), 1);
  TapButton(panel->StarButtonList[3].Get());
  EXPECT_EQ(panel->Stars, 4);

  bool rated_event = false;
  game_->OnRateGameEvent.Add([&rated_event] { rated_event = true; });
  TapButton(panel->RateButton.Get());
  EXPECT_TRUE(rated_event);
  EXPECT_TRUE(game_->SaveManager->GetRateGame());
  // The earlier choices of 3 and 1 must not appear here, as choosing a star reports nothing until
  // the rate button is tapped.
  EXPECT_EQ(RateUsReports(), std::vector<int>{4}) << "rating reported the stars and nothing else (no 0)";
  // A tap storm on the closing panel rates nothing twice and opens nothing.
  TapButton(panel->RateButton.Get());
  // The fifth star is tapped while the panel closes; if it still counted, a 5 could follow the 4
  // in the reports.
  TapButton(panel->StarButtonList[4].Get());
  Seconds(0.35f);
  EXPECT_EQ(RateUsReports(), std::vector<int>{4});
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  EXPECT_EQ(shown_, 1);
}

TEST_F(ResultDialogsTest, ClosingWithoutRatingReportsZeroEvenDuringTheFadeIn) {
  // Opened directly, because OpenRateUs would wait until the fade-in is over and this test needs
  // to close during it.
  hud_->StartRoutine(ui_->ShowRateUsPanel(0));
  RateUsPanel* panel = Top<RateUsPanel>();
  ASSERT_NE(panel, nullptr);
  ui_->CloseTopPanel();  // during the fade-in: reported, but the panel stays
  EXPECT_EQ(RateUsReports(), std::vector<int>{0});
  EXPECT_FALSE(panel->IsClosing);
  Seconds(0.35f);
  TapButton(panel->CloseButton.Get());
  Seconds(0.35f);
  // The refused close reported one 0 and the real close another, so two entries are right here.
  EXPECT_EQ(RateUsReports(), (std::vector<int>{0, 0}));
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  EXPECT_FALSE(game_->SaveManager->GetRateGame());
}

// ---- the high-score table --------------------------------------------------------------------

class HighScoreTest : public ResultDialogsTest {
 protected:
  // The panel without its request, so that the test hands it the server's answer itself.
  HighScorePanel* Open() {
    // The server manager is taken away just while the panel opens, then put back before anything
    // else runs. With it in place the panel would send its own request, whose answer could mix
    // with the one the test supplies.
    engine::Ref<ServerManager> server = game_->ServerManager;
    game_->ServerManager = nullptr;
    ui_->ShowHighScorePanel();
    game_->ServerManager = server;
    auto* panel = Top<HighScorePanel>();
    EXPECT_NE(panel, nullptr);
    return panel;
  }
  // The rows' texts under a container: "place|name|id|score".
  static std::vector<std::string> Rows(engine::Transform* container) {
    std::vector<std::string> out;
    if (!container) return out;
    for (engine::Transform* child : container->Children()) {
      if (!child->GetObject().ActiveSelf()) continue;  // the hidden row template
      auto* row = child->GetObject().GetComponent<HighScoreEntryView>();
      if (!row) continue;
      out.push_back(TextOf(row->PlaceLabel.Get()) + "|" + TextOf(row->NameLabel.Get()) + "|" + TextOf(row->IdLabel.Get()) + "|" +
                    TextOf(row->ScoreLabel.Get()));
    }
    return out;
  }
  // Unlike Rows, this does not accept a null container. It gives null when no active child carries
  // a row view.
  static HighScoreEntryView* FirstRow(engine::Transform* container) {
    for (engine::Transform* child : container->Children())
      if (child->GetObject().ActiveSelf())
        if (auto* row = child->GetObject().GetComponent<HighScoreEntryView>()) return row;
    return nullptr;
  }
  // Looks at the object's own switch, not at its parents, so a container inside a hidden parent
  // can still count as shown.
  static bool Shown(engine::Transform* t) { return t && t->GetObject().ActiveSelf(); }
  static bool Marked(HighScoreEntryView* row) { return row && row->BcgrImage->GetColor() == row->PlayerColor; }
  int PlaceOf(engine::Transform* container) {
    HighScoreEntryView* row = FirstRow(container);
    // stoi stops at the first character that is not a digit, so "2." reads as 2. -1 means there is
    // no row and lies below every expected range.
    return row ? std::stoi(TextOf(row->PlaceLabel.Get())) : -1;
  }
};

TEST_F(HighScoreTest, TheServersTableGivesNumberedRowsWithThePlayerMarkedAndRepeatedBelow) {
  game_->User->Id = 42;
  // The body comes from the server's own writer, so both ends of the format are tested together.
  // The empty name must turn into "Player_9", and the quotes and slash must survive JSON escaping.
  const std::string body = Server::HighScoreJson({{7, "Ann", 12345}, {42, "Me", 900}, {9, "", 800}, {3, "Bob \"B\" / 2", 5}});
  HighScorePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  // An offline answer first (its notice and estimated row), then the table replaces it all.
  panel->OnGetHighScoreResponse(std::nullopt, std::nullopt);
  panel->OnGetHighScoreResponse(body, std::nullopt);
  Step();

  EXPECT_EQ(Rows(panel->ViewsContainer.Get()),
            (std::vector<std::string>{"1.|Ann|7|12,345", "2.|Me|42|900", "3.|Player_9|9|800", "4.|Bob \"B\" / 2|3|5"}));
  EXPECT_EQ(Rows(panel->PlayerHighScoreContainer.Get()), std::vector<std::string>{"2.|Me|42|900"});
  EXPECT_TRUE(Marked(FirstRow(panel->PlayerHighScoreContainer.Get())));
  std::vector<bool> marked;
  for (engine::Transform* child : panel->ViewsContainer->Children())
    if (child->GetObject().ActiveSelf()) marked.push_back(Marked(child->GetObject().GetComponent<HighScoreEntryView>()));
  EXPECT_EQ(marked, (std::vector<bool>{false, true, false, false}));
  // The player's real place in the table is saved, the same value later estimates start from.
  EXPECT_EQ(game_->SaveManager->HighScorePlace(), 2);
  EXPECT_TRUE(Shown(panel->Viewport.Get()));
  EXPECT_FALSE(Shown(panel->LoadingContainer.Get()));
  EXPECT_FALSE(Shown(panel->EmptyContainer.Get()));
  // Places 1 to 3 take their colours, the fourth keeps the template's.
  HighScoreEntryView* first = FirstRow(panel->ViewsContainer.Get());
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->PlacesColor.size(), 3u);
  EXPECT_EQ(first->ScoreLabel->GetColor(), first->PlacesColor[0]);
}

struct EstimateCase {
  const char* Name;
  std::string Body;  // the server's answer; "<offline>": none at all
  int SavedPlace;
  int Lowest, Highest;  // where the estimated place must lie
  bool EmptyShown;
};

class HighScoreEstimateTest : public HighScoreTest, public ::testing::WithParamInterface<EstimateCase> {};

// Runs each case with 12 fixed seeds, so the draws vary but a failure can be repeated.
TEST_P(HighScoreEstimateTest, APlayerMissingFromTheTableGetsAnEstimatedPlace) {
  const EstimateCase& c = GetParam();
  game_->User->Id = 42;
  game_->User->Name = "";
  game_->SaveManager->SetHighScorePlace(c.SavedPlace);
  // Several draws, each of them in range and saved as the next saved place only for its own run.
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    engine::Random::InitState(seed);
    // Each run saves its estimate over this value. Without the reset the next run would start from
    // that estimate and its range would drift away from the case's limits.
    game_->SaveManager->SetHighScorePlace(c.SavedPlace);
    HighScorePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    if (c.Body == "<offline>") panel->OnGetHighScoreResponse(std::nullopt, std::nullopt);
    else panel->OnGetHighScoreResponse(c.Body, std::nullopt);
    const int place = PlaceOf(panel->PlayerHighScoreContainer.Get());
    EXPECT_GE(place, c.Lowest) << "seed " << seed;
    EXPECT_LE(place, c.Highest) << "seed " << seed;
    EXPECT_EQ(game_->SaveManager->HighScorePlace(), place);
    EXPECT_EQ(Rows(panel->PlayerHighScoreContainer.Get()).size(), 1u);
    EXPECT_EQ(TextOf(FirstRow(panel->PlayerHighScoreContainer.Get())->NameLabel.Get()), "Player_42");
    EXPECT_TRUE(Marked(FirstRow(panel->PlayerHighScoreContainer.Get())));
    EXPECT_EQ(Shown(panel->EmptyContainer.Get()), c.EmptyShown);
    EXPECT_TRUE(Shown(panel->Viewport.Get()));
    EXPECT_FALSE(Shown(panel->LoadingContainer.Get()));
    // A close during the fade-in leaves the panel up, so the fade-in must pass first; otherwise
    // panels would pile up from seed to seed.
    Seconds(0.35f);
    ui_->CloseTopPanel();
    Seconds(0.35f);
  }
}

// An estimate lies from 5 below to 4 above the saved place, so 700 gives 695 to 704. From 12 the
// draw is 7 to 16, all within the first 500, and is replaced by one from 501 to 600. With no saved
// place the range is 501 to 10000. An empty or unreadable answer still counts as an answer, so the
// empty notice belongs to the offline case.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreEstimateTest,
    ::testing::Values(EstimateCase{"NotInTheTable", Server::HighScoreJson({{7, "Ann", 900}, {8, "Bo", 800}}), 503, 498, 600, false},
                      EstimateCase{"NearTheTopButNeverInIt", Server::HighScoreJson({{7, "Ann", 900}}), 12, 501, 600, false},
                      EstimateCase{"NoSavedPlace", Server::HighScoreJson({{7, "Ann", 900}}), 0, 501, 10000, false},
                      EstimateCase{"AnEmptyTable", Server::HighScoreJson({}), 700, 695, 704, false},
                      EstimateCase{"AnUnreadableAnswer", "<html>502</html>", 700, 695, 704, false},
                      EstimateCase{"Offline", "<offline>", 700, 695, 704, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HighScoreEstimate, ReplacesAPlaceOfFiveHundredOrLessFromTheRangeAboveIt) {
  // The random source scripted: each draw answers its range's low end, then its high end.
  auto lowest = [](int lo, int) { return lo; };
  // Both ends of a range are included, which is why the high end itself can be expected as a
  // result.
  auto highest = [](int, int hi) { return hi; };
  EXPECT_EQ(HighScorePanel::EstimatePlace(503, lowest), 501) << "498 is 500 or less: drawn again from 501..600";
  // 503 + 4 is 507, already above 500, so the first draw stands.
  EXPECT_EQ(HighScorePanel::EstimatePlace(503, highest), 507);
  EXPECT_EQ(HighScorePanel::EstimatePlace(505, lowest), 501) << "500 itself is replaced";
  // 506 - 5 is 501, the lowest first draw that is kept; the 501 for 505 comes from the second draw
  // instead.
  EXPECT_EQ(HighScorePanel::EstimatePlace(506, lowest), 501);
  EXPECT_EQ(HighScorePanel::EstimatePlace(0, lowest), 501);
  EXPECT_EQ(HighScorePanel::EstimatePlace(0, highest), 10000);
}

// Leaves the server manager in place, so the panel's own request runs and fails by itself, unlike
// the tests that hand over an answer through Open.
TEST_F(HighScoreTest, OfflineTheRealRequestShowsTheEmptyNoticeAndThePlayersEstimate) {
  game_->User->Id = 42;
  game_->User->Name = "Me";
  ui_->ShowHighScorePanel();
  auto* panel = Top<HighScorePanel>();
  ASSERT_NE(panel, nullptr);
  Step(3);  // the offline client answers every request as a network failure
  EXPECT_TRUE(Shown(panel->EmptyContainer.Get()));
  // Fatal on purpose: without a row PlaceOf would give -1 and the next check would fail for a
  // misleading reason.
  ASSERT_EQ(Rows(panel->PlayerHighScoreContainer.Get()).size(), 1u);
  EXPECT_GE(PlaceOf(panel->PlayerHighScoreContainer.Get()), 501);
  EXPECT_TRUE(Rows(panel->ViewsContainer.Get()).empty());
  Seconds(0.35f);
  Tap(CentreOf(*panel->CloseButton));
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
}

}  // namespace
}  // namespace Brannoc
