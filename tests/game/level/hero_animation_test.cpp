// The hero's clips and controller on the real engine headless, from the real general bundle: one
// jump per dash that fits the dash, the idle and bored idles, the start, start-over and win
// animations with their events, and a missing or damaged controller or clip leaving the hero in
// its idle pose with the run going on.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "game/level/hero_animation.h"
#include "game/level/hero_boredom_timer.h"
#include "hero_fixture.h"

namespace Brannoc {
namespace {

using engine::Vector3;

// What the animator shows: the destination of a cross-fade, else the playing state.
std::string Shown(engine::Animator& a) {
  return a.IsInTransition() ? a.GetNextStateInfo().Name : a.GetCurrentStateInfo().Name;
}

class HeroAnimationTest : public HeroFixture {
 protected:
  // Steps `frames` frames and returns the states entered, in order.
  std::vector<std::string> Watch(int frames) {
    std::vector<std::string> entered;
    std::string last = Shown(*Anim());
    for (int i = 0; i < frames; ++i) {
      Step();
      std::string now = Shown(*Anim());
      if (now != last) entered.push_back(now);
      last = now;
    }
    return entered;
  }
  const engine::AnimatorState* State(const std::string& name) {
    const engine::AnimatorController& c = *Anim()->Controller;
    int i = c.FindState(name);
    return i < 0 ? nullptr : &c.States()[size_t(i)];
  }
  float Plane() { return hero_->GetComponentInChildren<HeroAnimation>()->PlaneTransform->LocalPosition().y; }
};

// A tap plays exactly one jump, normal or fever: its clip and the fade back to idle fit the dash,
// so the hero is in its idle state again at the landing; the take-off and landing events lower
// the body's plane and bring it back.
TEST_F(HeroAnimationTest, EachDashPlaysOneJumpThatFitsTheDash) {
  struct Case {
    bool fever;
    const char* state;
  };
  for (Case c : {Case{false, "Dash"}, Case{true, "DashFever"}}) {
    SCOPED_TRACE(c.state);
    if (c.fever) hero_->OnFeverFull();
    const engine::AnimatorState* jump = State(c.state);
    ASSERT_TRUE(jump && jump->Clip);
    EXPECT_LE(jump->Clip->Length(), hero_->MoveTime);
    EXPECT_GE(jump->Clip->Length(), hero_->MoveTime * 0.75f) << "the jump lasts most of the dash";
    Tap();
    std::vector<std::string> entered;
    float lowest = 0;
    const std::string before = Shown(*Anim());
    std::string last = before;
    // Slow motion stretches the fever dash in real time; the animator runs in the same scaled time.
    for (int i = 0; i < 3000 && (hero_->IsMoving || i == 0); ++i) {
      Step();
      lowest = std::min(lowest, Plane());
      std::string now = Shown(*Anim());
      if (now != last) entered.push_back(now);
      last = now;
    }
    ASSERT_FALSE(hero_->IsMoving);
    EXPECT_EQ(entered, (std::vector<std::string>{c.state, "Idle"})) << "one jump, then idle by the landing";
    EXPECT_FALSE(Anim()->IsInTransition());
    EXPECT_NEAR(lowest, -0.5f, 0.05f) << "the take-off lowered the plane";
    Step(20);
    EXPECT_NEAR(Plane(), 0, 1e-3f) << "the landing brought it back";
    if (c.fever) {
      hero_->OnFeverReset();
      hero_->StopSlowMo();
    }
  }
}

// Two dashes in a row, the second tapped in the landing frame of the first: two jumps.
TEST_F(HeroAnimationTest, ADashTappedAtTheLandingStartsItsJumpAtOnce) {
  Tap();
  ASSERT_TRUE(Land());
  Tap();
  Step();
  EXPECT_EQ(Shown(*Anim()), "Dash");
}

// Idle loops; the boredom timer's trigger plays the bored idle after the boredom time, which
// ends back in idle; the start animation ends in idle with OnJumpComplete at its end; start-over
// returns to idle; the win keeps looping.
TEST_F(HeroAnimationTest, IdleBoredStartStartOverAndWin) {
  EXPECT_EQ(Shown(*Anim()), "Idle");
  EXPECT_TRUE(Anim()->GetCurrentStateInfo().Loop);

  BoredomTimer* boredom = hero_->BoredomTimer.Get();
  ASSERT_TRUE(boredom);
  hero_->ResetForStart();
  EXPECT_TRUE(Watch(int(boredom->TimeBetween * 60) - 6).empty()) << "not bored yet";
  EXPECT_EQ(Watch(12), std::vector<std::string>{"Bored"});
  EXPECT_EQ(Watch(int(State("Bored")->Clip->Length() * 60) + 30), std::vector<std::string>{"Idle"});

  int complete = 0;
  hero_->JumpCompleteEvent.Add([&] { ++complete; });
  hero_->SetupBeforeStart();
  EXPECT_EQ(Watch(int(State("Fly")->Clip->Length() * 60) + 30), (std::vector<std::string>{"Fly", "Idle"}));
  EXPECT_EQ(complete, 1);

  hero_->AdjustForRestart(true);
  EXPECT_EQ(Watch(60), (std::vector<std::string>{"StartOver", "Idle"}));

  hero_->StartDancing();
  EXPECT_EQ(Watch(240), std::vector<std::string>{"Win"}) << "the win loops until the next level";
  EXPECT_TRUE(Anim()->GetCurrentStateInfo().Loop);
}

// Every clip is real motion: in each, some bone turns by a fair angle and the body's height
// changes where the clip jumps.
TEST_F(HeroAnimationTest, EveryClipMovesTheFigure) {
  struct Case {
    const char* state;
    float min_turn;   // degrees, the largest turn of any bone during the clip
    float min_rise;   // the pelvis's largest rise above its rest height
  };
  const Case cases[] = {{"Idle", 2, 0},       {"Bored", 30, 0},  {"Dash", 45, 0.2f}, {"DashFever", 90, 0.4f},
                        {"Fly", 45, 0.5f},    {"StartOver", 15, 0}, {"Win", 20, 0.15f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const engine::AnimatorState* s = State(c.state);
    ASSERT_TRUE(s && s->Clip);
    float turn = 0, rise = 0;
    for (const engine::AnimationTrack& t : s->Clip->Tracks()) {
      std::vector<float> first(size_t(t.Dimension())), v(size_t(t.Dimension()));
      t.Evaluate(0, first.data());
      for (float time = 0; time <= s->Clip->Length(); time += 1 / 60.0f) {
        t.Evaluate(time, v.data());
        if (t.Property == engine::TrackProperty::ROTATION) {
          engine::Quaternion a(first[0], first[1], first[2], first[3]), b(v[0], v[1], v[2], v[3]);
          turn = std::max(turn, engine::Quaternion::Angle(a, b));
        } else if (t.Property == engine::TrackProperty::POSITION && t.Path == "Body/Pelvis") {
          rise = std::max(rise, v[1] - 0.95f);
        }
      }
    }
    EXPECT_GE(turn, c.min_turn);
    EXPECT_GE(rise, c.min_rise);
  }
}

// A hero whose controller or clip is bad: the template still makes a hero; one line names the
// controller; the hero stands in its idle pose (arms down, not the template's T-pose); its start
// animation still reports its end, so the run starts, and dashes work.
struct BadInput {
  const char* what;
  BundleEdit edit;
};

class HeroBadAnimationTest : public HeroFixture, public ::testing::WithParamInterface<BadInput> {
 protected:
  HeroBadAnimationTest() : HeroFixture({}, GetParam().edit) {}
  void SetUp() override {
    log_ = std::make_unique<engine::LogCapture>();
    HeroFixture::SetUp();
  }
  std::unique_ptr<engine::LogCapture> log_;
};

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

const BadInput kBadInputs[] = {
    {"MissingController", [](const std::filesystem::path& f) { std::filesystem::remove(f / "hero_Hero.controller"); }},
    {"DamagedController", [](const std::filesystem::path& f) { Write(f / "hero_Hero.controller", "{ \"states\": [ "); }},
    {"MissingClip", [](const std::filesystem::path& f) { std::filesystem::remove(f / "hero_Dash.anim"); }},
    {"DamagedClip", [](const std::filesystem::path& f) { Write(f / "hero_Fly.anim", "{\"length\": 1, \"tracks\": 7}"); }},
};

TEST_P(HeroBadAnimationTest, IsLoggedOnceAndTheHeroStandsInItsIdlePoseAndRuns) {
  const std::string line =
      "Hero: the animator controller \"hero_Hero.controller\" is missing or damaged; the hero stands in its idle pose";
  EXPECT_EQ(log_->Count(line), 1u) << ::testing::PrintToString(log_->Lines(engine::LogLevel::ERROR));
  Step(30);
  engine::Transform* arm = nullptr;
  for (auto& bone : Ragdoll()->RagdollRigidbodies)
    if (bone->GetObject().Name() == "UpperArm.L") arm = &bone->GetTransform();
  ASSERT_TRUE(arm);
  const Vector3 along = arm->LocalRotation() * Vector3(-1, 0, 0);  // the left arm's rest direction
  EXPECT_LT(along.y, -0.9f) << "the arm hangs down";

  int complete = 0;
  hero_->JumpCompleteEvent.Add([&] { ++complete; });
  hero_->SetupBeforeStart();
  Step(int(HeroAnimation::StartAnimationTime * 60) + 10);
  EXPECT_EQ(complete, 1) << "the start still ends and unlocks the run";
  hero_->SetBlockInput(false);
  Tap();
  EXPECT_TRUE(Land());
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(log_->Count(line), 1u) << "logged once";
}

INSTANTIATE_TEST_SUITE_P(, HeroBadAnimationTest, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace Brannoc
