// The hero's dash on the real engine, from the real hero template: a tap starts the dash in the
// frame it arrives, the dash covers one obstacle spacing in the move time, the move events come in
// order, and taps are dropped (never queued) while anything blocks them.
#include <string>

#include "hero_fixture.h"

namespace Brannoc {
namespace {

using HeroMoveTest = HeroFixture;

TEST_F(HeroMoveTest, ATapStartsTheDashInTheFrameItArrives) {
  // The tap is handed to the next frame, so the dash must start in frame before + 1.
  const uint64_t before = engine::Time::FrameCount();
  Tap();
  Step();
  ASSERT_EQ(started_frames_.size(), 1u);
  EXPECT_EQ(started_frames_[0], before + 1) << "the dash started a frame late";
  EXPECT_TRUE(hero_->IsMoving);
  EXPECT_GT(BodyZ(), 0) << "the body did not move in the tap's frame";
}

TEST_F(HeroMoveTest, ADashFrom56CoversOneSpacingInTheMoveTime) {
  hero_->GetTransform().SetPosition({0, 0, 56});
  Tap();
  Step();
  // Adding 0.5 rounds to the nearest frame, so a product slightly under 36 is not cut down to 35.
  const int frames = int(hero_->MoveTime * 60 + 0.5f);  // 36 frames of 1/60 s
  // With the step above this makes 35 frames, one short of the move time, and the hero must still
  // be moving. Two more make 37, so the landing has one frame of slack.
  Step(frames - 2);
  EXPECT_TRUE(hero_->IsMoving) << "landed before the move time";
  EXPECT_LT(BodyZ(), 84);
  Step(2);
  EXPECT_FALSE(hero_->IsMoving) << "still moving after the move time";
  // 56 plus the spacing of 28 is 84. The body must land exactly there, or small errors would add
  // up from dash to dash.
  EXPECT_FLOAT_EQ(BodyZ(), 84);
  EXPECT_FLOAT_EQ(hero_->StartMovePosZ, 56);
  EXPECT_EQ(started_frames_.size(), 1u);
  EXPECT_EQ(finished_, 1);
}

// Subscribers can rely on the state: IsMoving is already set when the start is raised, and already
// cleared, with IDLE back at 1, when the finish is raised.
TEST_F(HeroMoveTest, MoveEventsReachSubscribersInSubscriptionOrderWithTheDashStateSet) {
  std::vector<std::string> calls;
  hero_->MoveStartedEvent.Add([&] { calls.push_back(std::string("course start moving=") + (hero_->IsMoving ? "1" : "0")); });
  hero_->MoveStartedEvent.Add([&] { calls.push_back("level start"); });
  hero_->MoveFinishedEvent.Add([&] {
    calls.push_back(std::string("course finish moving=") + (hero_->IsMoving ? "1" : "0") +
                    " idle=" + std::to_string(Anim()->GetInteger("IDLE")));
  });
  hero_->MoveFinishedEvent.Add([&] { calls.push_back("level finish"); });
  Tap();
  ASSERT_TRUE(Land());
  EXPECT_EQ(calls, (std::vector<std::string>{"course start moving=1", "level start", "course finish moving=0 idle=1",
                                             "level finish"}));
}

TEST_F(HeroMoveTest, ATapWhileBlockedIsDroppedNotQueued) {
  struct Case {
    const char* name;
    std::function<void(HeroMoveHandler&)> block, unblock;
  };
  // Each block comes with the call that lifts it. All of them run on the same hero, so a case that
  // failed to lift its block would spoil the next one.
  const Case cases[] = {
      {"input blocked", [](HeroMoveHandler& h) { h.SetBlockInput(true); }, [](HeroMoveHandler& h) { h.SetBlockInput(false); }},
      {"a panel open", [](HeroMoveHandler& h) { h.OnPanelShown(1); }, [](HeroMoveHandler& h) { h.OnPanelHidden(0); }},
      {"tap area not interactable", [this](HeroMoveHandler&) { tap_area_->SetInteractable(false); },
       [this](HeroMoveHandler&) { tap_area_->SetInteractable(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    started_frames_.clear();
    c.block(*hero_);
    Tap();
    Step(3);
    EXPECT_TRUE(started_frames_.empty());
    c.unblock(*hero_);
    // Three frames without a new tap give a queued one time to appear.
    Step(3);
    EXPECT_TRUE(started_frames_.empty()) << "a dropped tap came back later";
    Tap();
    Step();
    EXPECT_EQ(started_frames_.size(), 1u) << "taps stay blocked after the block ended";
    // The dash has to end before the next case, otherwise its tap would be dropped for being
    // mid-dash and not because of the block.
    ASSERT_TRUE(Land());
  }
}

TEST_F(HeroMoveTest, ATapDuringADashDoesNothing) {
  Tap();
  // Five of the 36 frames have passed, so the second tap arrives well inside the dash.
  Step(5);
  Tap();
  ASSERT_TRUE(Land());
  EXPECT_EQ(started_frames_.size(), 1u);
  // One spacing, not two: the second tap neither extended the dash nor started another.
  EXPECT_FLOAT_EQ(BodyZ(), 28);
  Step(10);
  EXPECT_EQ(started_frames_.size(), 1u) << "the tap during the dash was kept for later";
}

TEST_F(HeroMoveTest, PanelsHiddenWithOthersStillOpenKeepTapsBlocked) {
  hero_->OnPanelShown(1);
  hero_->OnPanelShown(2);
  // The argument is the number of panels still open, not which one closed. With 1 left taps stay
  // blocked, and only 0 frees them.
  hero_->OnPanelHidden(1);
  EXPECT_TRUE(hero_->IsBlockByUI());
  hero_->OnPanelHidden(0);
  EXPECT_FALSE(hero_->IsBlockByUI());
}

TEST_F(HeroMoveTest, StopMoveDuringADashRaisesNoMoveFinished) {
  Tap();
  Step(10);
  const float z = BodyZ();
  hero_->StopMove(true);
  // Sixty frames is longer than the whole dash, so a move that was still running would have
  // finished and raised the event by now.
  Step(60);
  EXPECT_EQ(finished_, 0);
  EXPECT_FALSE(hero_->IsMoving);
  // The body stays where it was stopped; it neither snaps to the landing point nor returns to the
  // start.
  EXPECT_FLOAT_EQ(BodyZ(), z);
  EXPECT_EQ(Anim()->GetInteger("IDLE"), 1);
}

TEST_F(HeroMoveTest, ProgressIsTheBodysShareOfTheFinishDistance) {
  hero_->GetTransform().SetPosition({0, 0, 140});
  // The fixture puts the finish at 280, so 140 / 280 = 0.5.
  EXPECT_FLOAT_EQ(hero_->GetPositionProgress(), 0.5f);
  engine::LogCapture log;
  hero_->SetFinishingPosition(0);
  EXPECT_EQ(hero_->GetPositionProgress(), 0) << "a finish at the start divides by zero";
  EXPECT_TRUE(log.Contains("HeroMoveHandler Hero: finish position 0.000000 is not ahead of the start; the progress stays at 0"));
}

// AdjustForRestart(false) returns to where the interrupted dash began, 56 here, and not to the
// point of death, so the hero stays on the grid of spacings. Passing true goes back to the start
// of the course at 0.
TEST_F(HeroMoveTest, AReviveAfterDyingMidDashGoesBackToTheDashStart) {
  hero_->GetTransform().SetPosition({0, 0, 56});
  Tap();
  Step(12);
  ASSERT_GT(BodyZ(), 56);
  hero_->StopMove(true);
  hero_->Die();
  Step(5);
  hero_->AdjustForRestart(false);
  EXPECT_FLOAT_EQ(hero_->GetTransform().LocalPosition().z, 56);
  // The restart must also unblock input, or the revived hero could not be moved.
  EXPECT_FALSE(hero_->IsBlockInput());
  hero_->AdjustForRestart(true);
  EXPECT_FLOAT_EQ(hero_->GetTransform().LocalPosition().z, 0);
}

TEST_F(HeroMoveTest, FeverDashesStartWithCJump1OthersWithSJump1) {
  for (bool fever : {false, true}) {
    SCOPED_TRACE(fever ? "fever" : "normal");
    if (fever) hero_->OnFeverFull(); else hero_->OnFeverReset();
    Tap();
    Step();
    // One frame after the tap the animator is still blending, so the dash state is read as the
    // next state and not the current one.
    ASSERT_TRUE(Anim()->IsInTransition());
    EXPECT_EQ(Anim()->GetNextStateInfo().Name, fever ? "DashFever" : "Dash");
    // A fever dash may slow time, which would stretch the landing over many more frames.
    hero_->StopSlowMo();
    ASSERT_TRUE(Land(3000));
  }
}

TEST_F(HeroMoveTest, BadSpacingAndMoveTimeAreLoggedAndTheDashKeepsWorking) {
  engine::LogCapture log;
  hero_->Init(0, camera_);
  EXPECT_TRUE(log.Contains("HeroMoveHandler Hero: obstacle spacing 0 is not a positive distance; the dash stays 28.000000"));
  // The refused spacing leaves the value from SetUp in place.
  EXPECT_EQ(hero_->MoveByZ, 28);

  // A template whose move time is negative.
  std::string text = *bundle_.Text("hero_Hero.json");
  const std::string good = "\"MoveTime\": 0.6";
  // Guards the replace below: if the content no longer has this exact text, the search yields npos
  // and replace would throw.
  ASSERT_NE(text.find(good), std::string::npos);
  text.replace(text.find(good), good.size(), "\"MoveTime\": -1");
  // Parsed outside the bundle's own loading, so the template is given the bundle's resolver to
  // find the assets it refers to by name.
  auto bad = engine::Template::Parse(text, "hero_Hero.json",
                                     [this](std::type_index t, std::string_view n) {
                                       return bundle_.Bundle()->LocalResolver()(t, n);
                                     });
  ASSERT_TRUE(bad.Ok()) << bad.Error();
  engine::Object* other = engine::Instantiate(bad.Value());
  // Renamed only after Instantiate, which is why the logged line still says Hero: the move time is
  // checked while the copy is being made.
  other->SetName("Hero2");
  EXPECT_TRUE(log.Contains(
      "HeroMoveHandler Hero: move time -1.000000 is not a positive number of seconds; 0.600000 is used"));
  EXPECT_FLOAT_EQ(other->GetComponent<HeroMoveHandler>()->MoveTime, 0.6f);
}

}  // namespace
}  // namespace Brannoc
