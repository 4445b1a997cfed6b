/*
 * Builds a small object tree with an animator, feeds it a controller written as JSON text, steps a
 * headless engine by fixed frames and checks the state, pose and events that come out. The
 * fixture's Make has to run first, since the object pointers are null until then. Parameters set
 * on the animator take effect in the next stepped frame, so a test sets them, steps, and then
 * reads the result. Expected values follow from frame count times frame time, 1/60 s unless a test
 * uses the slower fixture.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/animation_system.h"
#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// A component with animatable fields, standing in for an interface element's canvas group.
class Fader : public Component {
  BRANNOC_COMPONENT(Fader)
 public:
  float Alpha = 1;
  Color Tint = Color::White();
  // Registered like the other fields but an int, so a track on it is refused with the "no float
  // field" warning that a later test expects.
  int Steps = 0;
};
// Tracks find these fields by the registered strings: "Fader.Alpha" in a clip is the component
// type, a dot and the name given here.
BRANNOC_REGISTER_COMPONENT(Fader) {
  r.Field("Alpha", &Fader::Alpha);
  r.Field("Tint", &Fader::Tint);
  r.Field("Steps", &Fader::Steps);
}

// Counts the animation events it receives, and the frame of each.
class EventSink : public Component {
  BRANNOC_COMPONENT(EventSink)
 public:
  // Method name and frame number in order of arrival, so tests can check both how often an event
  // came and whether one came on an earlier frame than another.
  std::vector<std::pair<std::string, uint64_t>> calls;
  // Optional hook that runs inside the event call, after the call is recorded: a handler that
  // disables the animator is itself still counted.
  std::function<void(const std::string&)> on_call;
  int Count(const std::string& m) const {
    return int(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == m; }));
  }
  void Record(const char* m) {
    calls.emplace_back(m, Time::FrameCount());
    if (on_call) on_call(m);
  }
  void OnA() { Record("OnA"); }
  void OnB() { Record("OnB"); }
  void OnEnd() { Record("OnEnd"); }
  void OnStart() { Record("OnStart"); }
};
// Clip events name their method as text, so the strings here must match the "method" values in the
// JSON clips.
BRANNOC_REGISTER_COMPONENT(EventSink) {
  r.Method("OnA", &EventSink::OnA);
  r.Method("OnB", &EventSink::OnB);
  r.Method("OnEnd", &EventSink::OnEnd);
  r.Method("OnStart", &EventSink::OnStart);
}

HeadlessOptions Frames(float frame_time) {
  HeadlessOptions o;
  o.FrameTime = frame_time;
  return o;
}

class AnimatorTest : public ::testing::Test {
 protected:
  // The runner is built from the frame time before the test body starts, so a test that needs
  // another frame length has to use a derived fixture.
  explicit AnimatorTest(float frame_time = 1.0f / 60.0f) : run(Frames(frame_time)) {}

  // A hero with a body, an arm on the body and a panel; the animator and the event sink on the hero.
  void Make(const std::string& controller_json) {
    // Overwrites the pointers of an earlier call without destroying that hero. Tests that call
    // Make in a loop destroy the old hero themselves.
    hero = Object::Create("Hero");
    body = Object::Create("Body", &hero->GetTransform());
    arm = Object::Create("Arm", &body->GetTransform());
    panel = Object::Create("Panel", &hero->GetTransform());
    fader = panel->AddComponent<Fader>();
    sink = hero->AddComponent<EventSink>();
    animator = hero->AddComponent<Animator>();
    auto c = AnimatorController::Parse(controller_json, "Test");
    // On failure this returns from Make alone, before the controller is assigned; the calling test
    // body carries on.
    ASSERT_TRUE(c.Ok()) << c.Error();
    animator->Controller = c.Value();
  }
  // During a cross-fade this is still the state being left; the destination is read through
  // GetNextStateInfo until the fade ends.
  std::string State() const { return animator->GetCurrentStateInfo().Name; }
  float BodyX() const { return body->GetTransform().LocalPosition().x; }

  HeadlessRunner run;
  // Plain pointers into the object tree, not owned by the fixture; null until Make fills them.
  Object *hero = nullptr, *body = nullptr, *arm = nullptr, *panel = nullptr;
  Fader* fader = nullptr;
  EventSink* sink = nullptr;
  Animator* animator = nullptr;
};

// A clip holding the body at x for a second.
std::string HoldX(float x, bool loop = true, const std::string& extra = "") {
  // Both keys carry the same value, so the pose is x at whatever time the clip is sampled. The
  // extra text is pasted straight after the first track inside the array, so it must begin with a
  // comma.
  std::string v = std::to_string(x);
  return std::string(R"({"loop": )") + (loop ? "true" : "false") + R"(, "length": 1, "tracks": [{"path": "Body", "property": "position", "keys": [{"time": 0, "value": [)" +
         v + R"(, 0, 0]}, {"time": 1, "value": [)" + v + R"(, 0, 0]}]})" + extra + "]}";
}

// Exit times count in clip lengths: Jump's exit_time of 1 is 0.5 s, or 30 frames. A condition with
// no op or value wants its bool or trigger to be set. Win has no transition of its own, so it can
// be left only through the "any" rule to Fall.
const std::string kMachine = R"({
  "parameters": [{"name": "IDLE", "type": "int"}, {"name": "Go", "type": "trigger"},
                 {"name": "Fast", "type": "bool"}, {"name": "Level", "type": "float"}],
  "default": "Idle",
  "states": [
    {"name": "Idle", "clip": {"loop": true, "length": 1}},
    {"name": "Run", "clip": {"loop": true, "length": 1}},
    {"name": "Jump", "clip": {"length": 0.5}},
    {"name": "Win", "clip": {"loop": true, "length": 1}},
    {"name": "Fall", "clip": {"length": 1}}],
  "transitions": [
    {"from": "any", "to": "Fall", "conditions": [{"param": "Level", "op": "<", "value": -1}]},
    {"from": "Idle", "to": "Run", "conditions": [{"param": "Fast"}]},
    {"from": "Run", "to": "Idle", "conditions": [{"param": "Fast", "value": false}]},
    {"from": "Idle", "to": "Jump", "conditions": [{"param": "Go"}]},
    {"from": "Jump", "to": "Idle", "exit_time": 1, "conditions": [{"param": "IDLE", "op": "==", "value": 1}]},
    {"from": "Idle", "to": "Win", "conditions": [{"param": "Level", "op": ">", "value": 5}]}]})";

// Each case sets parameters before the first frame. Jump is entered at the start of that frame, so
// 29 frames bring it to 29/30 of its clip, short of the exit time, and 31 frames take it past.
// Level 5 stays in Idle because the comparison with 5 is strict. A bool or trigger set and undone
// before a frame leaves no trace, since conditions are tested in the frame and not in the setter.
TEST_F(AnimatorTest, ParametersAndTriggersLeadToTheirStates) {
  struct Case {
    const char* what;
    std::function<void(Animator&)> set;
    int frames;
    const char* state;
  } cases[] = {
      {"nothing set", [](Animator&) {}, 10, "Idle"},
      {"a bool", [](Animator& a) { a.SetBool("Fast", true); }, 1, "Run"},
      {"a bool and back", [](Animator& a) { a.SetBool("Fast", true); a.SetBool("Fast", false); }, 5, "Idle"},
      {"a trigger", [](Animator& a) { a.SetTrigger("Go"); }, 1, "Jump"},
      {"a trigger reset before the frame", [](Animator& a) { a.SetTrigger("Go"); a.ResetTrigger("Go"); }, 5, "Idle"},
      {"exit time not reached", [](Animator& a) { a.SetTrigger("Go"); a.SetInteger("IDLE", 1); }, 29, "Jump"},
      {"exit time reached", [](Animator& a) { a.SetTrigger("Go"); a.SetInteger("IDLE", 1); }, 31, "Idle"},
      {"exit time reached, condition false", [](Animator& a) { a.SetTrigger("Go"); }, 90, "Jump"},
      {"a float above", [](Animator& a) { a.SetFloat("Level", 6); }, 1, "Win"},
      {"a float at the threshold", [](Animator& a) { a.SetFloat("Level", 5); }, 5, "Idle"},
      {"any state", [](Animator& a) { a.SetBool("Fast", true); a.SetFloat("Level", -2); }, 1, "Fall"},
      {"an int alone", [](Animator& a) { a.SetInteger("IDLE", 1); }, 10, "Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(kMachine);
    c.set(*animator);
    run.Step(c.frames);
    EXPECT_EQ(State(), c.state);
    // The step lets the destroyed hero leave the engine before the next case builds another.
    Destroy(hero);
    run.Step();
  }
}

TEST_F(AnimatorTest, AnExitTimeOnceReachedWaitsForItsConditions) {
  Make(kMachine);
  animator->SetTrigger("Go");
  // 90 frames are 1.5 s, three lengths of the 0.5 s clip: normalized time keeps counting past 1 on
  // a clip that does not loop. The exit time is thus a threshold that stays passed, not a moment
  // that can be missed.
  run.Step(90);
  EXPECT_EQ(State(), "Jump");
  EXPECT_GT(animator->GetCurrentStateInfo().NormalizedTime, 2.9f);
  animator->SetInteger("IDLE", 1);
  run.Step();
  EXPECT_EQ(State(), "Idle");
  // Unlike a trigger, an int is not consumed by the transition it allowed.
  EXPECT_EQ(animator->GetInteger("IDLE"), 1);
}

TEST_F(AnimatorTest, AnyStateDoesNotRestartTheStateItLeadsTo) {
  Make(kMachine);
  // Level stays below -1, so the condition from "any" holds on all thirty frames. Were Fall
  // allowed to re-enter itself, its time would be set back each frame.
  animator->SetFloat("Level", -2);
  run.Step(30);
  EXPECT_EQ(State(), "Fall");
  // Entered at the start of the first frame and never again: thirty frames of a one-second clip.
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, ATriggerSetTwiceBeforeItIsConsumedFiresOneTransition) {
  Make(R"({"parameters": [{"name": "T", "type": "trigger"}],
    "states": [{"name": "A", "clip": {"loop": true, "length": 1}}, {"name": "B", "clip": {"loop": true, "length": 1}}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "T"}]},
                    {"from": "B", "to": "A", "conditions": [{"param": "T"}]}]})");
  animator->SetTrigger("T");
  // A trigger is a flag and not a counter, so the second call adds nothing. GetBool reads that
  // flag.
  animator->SetTrigger("T");
  EXPECT_TRUE(animator->GetBool("T"));
  run.Step();
  EXPECT_EQ(State(), "B");
  EXPECT_FALSE(animator->GetBool("T"));
  // Ten more frames show that no second firing was queued: B's way back to A waits on the same
  // trigger and would have taken it.
  run.Step(10);
  EXPECT_EQ(State(), "B");
  animator->SetTrigger("T");
  run.Step();
  EXPECT_EQ(State(), "A");
}

TEST_F(AnimatorTest, ATriggerSetDuringACrossFadeWaitsForItsEnd) {
  Make(R"({"parameters": [{"name": "T", "type": "trigger"}],
    "states": [{"name": "A", "clip": {"loop": true, "length": 1}}, {"name": "B", "clip": {"loop": true, "length": 1}}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "T"}], "duration": 0.25},
                    {"from": "B", "to": "A", "conditions": [{"param": "T"}]}]})");
  animator->SetTrigger("T");
  // The fade lasts 0.25 s, or 15 frames. The second trigger is set after frame 2 and is still
  // pending at frame 7, because no transition is taken while a fade runs.
  run.Step(2);
  ASSERT_TRUE(animator->IsInTransition());
  animator->SetTrigger("T");
  run.Step(5);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_TRUE(animator->GetBool("T"));
  run.Step(10);  // the fade ends at 15 frames; the waiting trigger takes B back to A
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(State(), "A");
  EXPECT_FALSE(animator->GetBool("T"));
}

TEST_F(AnimatorTest, CrossFadeMixesThePosesByItsProgress) {
  // B also scales the body, which A leaves alone: that value mixes with the one the fade began at.
  Make(R"({"parameters": [{"name": "T", "type": "trigger"}],
    "states": [{"name": "A", "clip": )" + HoldX(0) + R"(},
               {"name": "B", "clip": )" + HoldX(10, true, R"(, {"path": "Body", "property": "scale", "keys": [{"time": 0, "value": [3, 3, 3]}]})") + R"(}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "T"}], "duration": 0.5}]})");
  // Three frames in A first, so the fade starts from a body already posed at 0.
  run.Step(3);
  EXPECT_FLOAT_EQ(BodyX(), 0.0f);
  animator->SetTrigger("T");
  run.Step();
  // Start: one frame into the half-second fade.
  ASSERT_TRUE(animator->IsInTransition());
  EXPECT_EQ(State(), "A");
  EXPECT_EQ(animator->GetNextStateInfo().Name, "B");
  // One frame of 1/60 s over a fade of 0.5 s is 1/30. The same share moves the body from 0 towards
  // 10, giving 0.333.
  EXPECT_NEAR(animator->TransitionProgress(), 1.0f / 30.0f, 1e-4f);
  EXPECT_NEAR(BodyX(), 10.0f / 30.0f, 1e-3f);
  // Middle.
  run.Step(14);
  EXPECT_NEAR(animator->TransitionProgress(), 0.5f, 1e-4f);
  EXPECT_NEAR(BodyX(), 5.0f, 1e-3f);
  // The scale was 1 when the fade began and B holds 3, so halfway gives 2.
  EXPECT_NEAR(body->GetTransform().LocalScale().y, 2.0f, 1e-3f);
  // End.
  run.Step(15);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(State(), "B");
  // Progress reads 0 when no fade is running, not 1.
  EXPECT_FLOAT_EQ(animator->TransitionProgress(), 0.0f);
  EXPECT_NEAR(BodyX(), 10.0f, 1e-4f);
  EXPECT_NEAR(body->GetTransform().LocalScale().y, 3.0f, 1e-4f);
  // The destination played from the moment the fade began.
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, EventsFireOncePerPass) {
  Make(R"({"states": [{"name": "Loop", "clip": {"loop": true, "length": 0.5, "events": [
      {"time": 0, "method": "OnStart"}, {"time": 0.25, "method": "OnA"}, {"time": 0.5, "method": "OnEnd"}]}}]})");
  run.Step();
  EXPECT_EQ(sink->Count("OnStart"), 1);  // the first frame includes time 0
  // The step above already used one frame, so this brings the total to 1.1 s. That is clear of the
  // wrap at 1.0 and short of the third OnA at 1.25.
  run.AdvanceSeconds(1.1f - 1.0f / 60.0f);
  // Passes at 0.25 and 0.75 for OnA; the wraps at 0.5 and 1.0 for OnEnd and OnStart.
  EXPECT_EQ(sink->Count("OnA"), 2);
  EXPECT_EQ(sink->Count("OnEnd"), 2);
  EXPECT_EQ(sink->Count("OnStart"), 3);
}

TEST_F(AnimatorTest, EventsOfAClipShorterThanAFrameFireEveryPass) {
  Make(R"({"states": [{"name": "Buzz", "clip": {"loop": true, "length": 0.01, "events": [{"time": 0.005, "method": "OnA"}]}}]})");
  // The event sits in the middle of the clip, at 0.005, 0.015 and so on up to 0.995 s, so rounding
  // at the end of the second cannot add or lose a pass. Some frames have to fire it twice.
  run.Step(60);  // one second: a hundred passes at 1.67 per frame
  EXPECT_EQ(sink->Count("OnA"), 100);
}

class SlowFrames : public AnimatorTest {
 protected:
  // Frames of 0.1 s are long enough to step over event times and exit times, which then fall
  // inside a frame.
  SlowFrames() : AnimatorTest(0.1f) {}
};

// A clip that moves the body from 0 to 1 in a second, left at its end for an empty state within a
// frame of 0.1 s that starts just before it: the body holds the clip's last pose, not the frame's before.
TEST_F(SlowFrames, AStateLeftAtItsExitTimeLeavesItsPoseAtThatTime) {
  struct Case {
    float duration;
  };
  // Run once with an immediate switch and once with a 0.2 s fade, since the pose at the exit has
  // to survive both.
  for (const Case& c : {Case{0}, Case{0.2f}}) {
    Make(R"({"states": [{"name": "Move", "clip": {"length": 1, "tracks": [{"path": "Body", "property": "position",
               "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]}},
               {"name": "Hold"}],
             "transitions": [{"from": "Move", "to": "Hold", "exit_time": 1, "duration": )" +
         std::to_string(c.duration) + "}]}");
    animator->Play("Move", 0.05f);  // frames end at 0.15, 0.25 ... 0.95, 1.05 of the clip
    run.Step(9);
    EXPECT_NEAR(BodyX(), 0.95f, 1e-4f) << "fade " << c.duration;
    // The first of these frames runs from 0.95 to 1.05 and leaves Move at 1.0. Hold has no clip to
    // write a position, so a body not sampled at the exit time would stay at 0.95. Five frames
    // also outlast the fade.
    run.Step(5);
    EXPECT_EQ(State(), "Hold") << "fade " << c.duration;
    EXPECT_NEAR(BodyX(), 1.0f, 1e-5f) << "fade " << c.duration;
    Destroy(hero);
    run.Step();
  }
}

TEST_F(SlowFrames, AFrameThatStepsOverAnEventStillFiresIt) {
  Make(R"({"states": [{"name": "Once", "clip": {"length": 1, "events": [{"time": 0.55, "method": "OnA"}, {"time": 1, "method": "OnEnd"}]}},
                      {"name": "Loop", "clip": {"loop": true, "length": 1, "events": [{"time": 0.55, "method": "OnB"}]}}]})");
  // Five frames reach 0.5 s, just short of the event at 0.55.
  run.Step(5);
  EXPECT_EQ(sink->Count("OnA"), 0);
  run.Step();  // 0.5 to 0.6
  EXPECT_EQ(sink->Count("OnA"), 1);
  // Time runs on to 3.6 lengths, yet a clip that does not loop fires each event once.
  run.Step(30);
  EXPECT_EQ(sink->Count("OnA"), 1);
  EXPECT_EQ(sink->Count("OnEnd"), 1);
  animator->Play("Loop");
  // The event comes at 0.55, 1.55 and 2.55 s, once in each pass.
  run.Step(30);  // three seconds
  EXPECT_EQ(sink->Count("OnB"), 3);
}

TEST_F(AnimatorTest, EventsAtTheEdgesOfACrossFadeFireOnce) {
  // A's event at its end falls in the fade; B's events at its start and inside the fade too.
  Make(R"({"parameters": [{"name": "T", "type": "trigger"}],
    "states": [{"name": "A", "clip": {"length": 0.5, "events": [{"time": 0.5, "method": "OnEnd"}]}},
               {"name": "B", "clip": {"length": 1, "events": [{"time": 0, "method": "OnStart"}, {"time": 0.1, "method": "OnB"}]}},
               {"name": "C", "clip": {"length": 0.5, "events": [{"time": 0.5, "method": "OnA"}]}}],
    "transitions": [{"from": "A", "to": "B", "exit_time": 0.8, "duration": 0.3},
                    {"from": "B", "to": "C", "conditions": [{"param": "T"}]},
                    {"from": "C", "to": "A", "exit_time": 1}]})");
  // The fade runs from 0.4 s (0.8 of A's half second) to 0.7 s. After one second B has been
  // playing for 0.6 s and stays, because its way out needs the trigger.
  run.AdvanceSeconds(1.0f);
  EXPECT_EQ(State(), "B");
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(sink->Count("OnEnd"), 1);
  EXPECT_EQ(sink->Count("OnStart"), 1);
  EXPECT_EQ(sink->Count("OnB"), 1);
  // B starts at 0.4 s, when A reaches its exit time; A's end and B's OnB both come at 0.5 s.
  ASSERT_EQ(sink->calls.size(), 3u);
  EXPECT_EQ(sink->calls[0].first, "OnStart");
  EXPECT_LT(sink->calls[0].second, sink->calls[1].second);
  // A transition without a fade at an exit time of 1: the event at the clip's end fires once.
  animator->SetTrigger("T");
  // C is entered at once and ends after 0.5 s, leaving A 0.1 s old. That is before A's exit time
  // at 0.4 s, so the state is plain A with no new fade.
  run.AdvanceSeconds(0.6f);
  EXPECT_EQ(sink->Count("OnA"), 1);
  EXPECT_EQ(State(), "A");
}

TEST_F(AnimatorTest, DisablingFreezesThePoseAndTheEvents) {
  Make(R"({"states": [{"name": "Walk", "clip": {"loop": true, "length": 1, "events": [{"time": 0.5, "method": "OnA"}],
    "tracks": [{"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]}]}}]})");
  // 15 frames are 0.25 s of a one-second move to 10, hence 2.5. The event at 0.5 s is still ahead.
  run.Step(15);
  const float x = BodyX();
  const float n = animator->GetCurrentStateInfo().NormalizedTime;
  EXPECT_NEAR(x, 2.5f, 0.2f);
  animator->SetEnabled(false);
  // Two seconds would pass the event twice if the animator kept running.
  run.AdvanceSeconds(2.0f);
  EXPECT_EQ(sink->Count("OnA"), 0);
  EXPECT_FLOAT_EQ(BodyX(), x);
  EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().NormalizedTime, n);
  animator->SetEnabled(true);
  run.Step();
  // Play resumes where it stopped; the disabled time is not caught up.
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, n + 1.0f / 60.0f, 1e-4f);
  // 15 + 1 + 20 frames make 0.6 s of play, past the event once.
  run.Step(20);
  EXPECT_EQ(sink->Count("OnA"), 1);
  // Deactivating the object freezes it the same way.
  hero->SetActive(false);
  run.AdvanceSeconds(2.0f);
  EXPECT_EQ(sink->Count("OnA"), 1);
}

TEST_F(AnimatorTest, AnEventHandlerThatDisablesTheAnimatorStopsTheRestOfItsEvents) {
  Make(R"({"states": [{"name": "S", "clip": {"length": 1, "events": [{"time": 0, "method": "OnA"}, {"time": 0, "method": "OnB"}]}}]})");
  // Both events lie at time 0 and fall in the same frame, so the animator is disabled while OnB is
  // still waiting to be sent. The sender must look at the enabled state again between events.
  sink->on_call = [&](const std::string& m) {
    if (m == "OnA") animator->SetEnabled(false);
  };
  run.Step();
  EXPECT_EQ(sink->Count("OnA"), 1);
  EXPECT_EQ(sink->Count("OnB"), 0);
}

TEST_F(AnimatorTest, AnimatedFieldsReachTheirKeys) {
  Make(R"({"states": [{"name": "FadeIn", "clip": {"tracks": [
      {"path": "Panel", "property": "Fader.Alpha", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0.25}]},
      {"path": "Panel", "property": "Fader.Tint", "keys": [{"time": 0, "value": "#00000000"}, {"time": 0.5, "value": [1, 0.5, 0, 1]}]}]}}]})");
  // 0.25 s is halfway from the key at 0 to the key at 0.5, so Alpha is 0.5. The Tint keys also
  // show that a color may be a hex string or an array of four numbers.
  run.Step(15);
  EXPECT_NEAR(fader->Alpha, 0.5f, 1e-3f);
  run.Step(15);
  EXPECT_NEAR(fader->Alpha, 1.0f, 1e-4f);
  EXPECT_NEAR(fader->Tint.r, 1.0f, 1e-4f);
  EXPECT_NEAR(fader->Tint.g, 0.5f, 1e-4f);
  EXPECT_NEAR(fader->Tint.a, 1.0f, 1e-4f);
  // 90 frames in all are 1.5 s, beyond the last Alpha key at 1 s.
  run.Step(60);
  EXPECT_FLOAT_EQ(fader->Alpha, 0.25f);  // held at the last key
}

TEST_F(AnimatorTest, TransformTracksAndTheActiveFlag) {
  Make(R"({"states": [{"name": "S", "clip": {"tracks": [
      {"property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
      {"path": "Body/Arm", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]},
      {"path": "Panel", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]}]}}]})");
  // At 0.5 s the rotation is half of 90 degrees, the scale is midway between 1 and 2, and the
  // active key has just been reached. The rotation track has no path and so acts on the animator's
  // own object; "Body/Arm" walks down through a child.
  run.Step(30);
  EXPECT_TRUE(Quaternion::Approximately(hero->GetTransform().LocalRotation(), Quaternion::Euler(0, 45, 0), 0.1f));
  EXPECT_NEAR(arm->GetTransform().LocalScale().x, 1.5f, 1e-3f);
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_TRUE(panel->IsDestroyed() == false);
}

TEST_F(AnimatorTest, SlowMotionStretchesAClipTwentyFold) {
  Make(R"({"states": [{"name": "S", "clip": {"length": 0.5, "events": [{"time": 0.5, "method": "OnEnd"}],
    "tracks": [{"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [10, 0, 0]}]}]}}]})");
  Time::SetTimeScale(0.05f);
  // AdvanceSeconds counts unscaled time: 5 s at a scale of 0.05 is 0.25 s of the clip, half its
  // length.
  run.AdvanceSeconds(5.0f);
  EXPECT_NEAR(BodyX(), 5.0f, 0.02f);
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.5f, 1e-3f);
  // 9.9 s come to 0.495 s of clip time, just before the event at 0.5. The next 0.15 s bring it to
  // 0.5025.
  run.AdvanceSeconds(4.9f);
  EXPECT_EQ(sink->Count("OnEnd"), 0);
  run.AdvanceSeconds(0.15f);
  EXPECT_EQ(sink->Count("OnEnd"), 1);
}

TEST_F(AnimatorTest, AMissingTargetSkipsOnlyItsTrackAndIsLoggedOnce) {
  // The capture is in place before Make, so a warning is caught whether it is logged at setup or
  // on the first frame.
  LogCapture log;
  Make(R"({"states": [{"name": "S", "clip": {"tracks": [
      {"path": "Nowhere", "property": "position", "keys": [{"time": 0, "value": [1, 1, 1]}]},
      {"path": "Panel", "property": "Missing.Alpha", "keys": [{"time": 0, "value": 1}]},
      {"path": "Panel", "property": "Fader.Steps", "keys": [{"time": 0, "value": 1}]},
      {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [4, 0, 0]}]}]}}]})");
  // Three tracks fail in three ways: no such object, no such component, and a field that is not a
  // float. Ten frames must still leave one warning for each, and the fourth track must work.
  run.Step(10);
  EXPECT_FLOAT_EQ(BodyX(), 4.0f);
  EXPECT_EQ(fader->Steps, 0);
  EXPECT_EQ(log.Lines(LogLevel::WARNING),
            (std::vector<std::string>{"Animation clip 'S': no object 'Nowhere' under 'Hero'; its track is skipped",
                                      "Animation clip 'S': 'Panel' has no float field Missing.Alpha; its track is skipped",
                                      "Animation clip 'S': 'Panel' has no float field Fader.Steps; its track is skipped"}));
}

TEST_F(AnimatorTest, UnknownParametersAreWarnedAboutOnce) {
  LogCapture log;
  Make(kMachine);
  animator->SetInteger("Nope", 1);
  animator->SetInteger("Nope", 2);
  // "Go" exists but is a trigger, so this gives the type warning and must not set it; the last
  // check sees the machine still in Idle.
  animator->SetInteger("Go", 1);
  // Reading an unknown parameter gives 0, and here adds no third warning for the name.
  EXPECT_EQ(animator->GetInteger("Nope"), 0);
  EXPECT_EQ(log.Lines(LogLevel::WARNING),
            (std::vector<std::string>{"Parameter 'Nope' does not exist.", "Parameter type 'Go' does not match."}));
  run.Step();
  EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, StateSpeedAndAnimatorSpeedScaleTime) {
  Make(R"({"states": [{"name": "S", "speed": 2, "clip": {"loop": true, "length": 1}}]})");
  animator->Speed = 0.5f;
  // The speeds multiply: 2 times 0.5 plays at normal rate, so 30 frames are half the clip. The
  // state's speed alone would give 1.0 and the animator's alone 0.25.
  run.Step(30);
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, PlayAndCrossFadeFromCode) {
  Make(R"({"states": [{"name": "A", "clip": )" + HoldX(0) + R"(}, {"name": "B", "clip": )" + HoldX(8) + R"(}]})");
  run.Step();
  // Play switches at once, before any frame, and its second argument is a normalized time. The
  // pose reaches the body with the next step.
  animator->Play("B", 0.5f);
  EXPECT_EQ(State(), "B");
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.5f, 1e-6f);
  run.Step();
  EXPECT_FLOAT_EQ(BodyX(), 8.0f);
  animator->CrossFade("A", 0.2f);
  // The fade is 12 frames long, so six frames put the body midway between 8 and 0.
  run.Step(6);
  EXPECT_NEAR(BodyX(), 4.0f, 1e-3f);
}

TEST_F(AnimatorTest, TemplatesNameTheControllerAsAnAsset) {
  auto c = AnimatorController::Parse(R"({"states": [{"name": "S", "clip": )" + HoldX(3) + "}]}", "Spinner");
  ASSERT_TRUE(c.Ok());
  // The template's "Controller" text is looked up in this table, so the name must match. The table
  // is not part of the fixture, which is why the entry is removed at the end.
  AssetTable::Add<AnimatorController>("Spinner", c.Value());
  auto t = Template::Parse(R"({"name": "Top", "components": [{"type": "Animator", "fields": {"Controller": "Spinner", "Speed": 2}}],
                               "children": [{"name": "Body"}]})", "top.json");
  ASSERT_TRUE(t.Ok()) << t.Error();
  Object* a = Instantiate(t.Value());
  // Copies the live object instead of the template, to check that the controller and speed carry
  // over to a clone as well.
  Object* b = Instantiate(*a);
  run.Step();
  for (Object* o : {a, b}) {
    auto* anim = o->GetComponent<Animator>();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->Controller, c.Value());
    EXPECT_FLOAT_EQ(anim->Speed, 2.0f);
    // Found under each object's own "Body" child, so the clone animates its own tree.
    EXPECT_FLOAT_EQ(o->GetTransform().Find("Body")->LocalPosition().x, 3.0f);
  }
  AssetTable::Remove<AnimatorController>("Spinner");
}

TEST_F(AnimatorTest, EveryAnimatorRunsOncePerFrameAfterUpdate) {
  Make(R"({"states": [{"name": "S", "clip": {"loop": true, "length": 1}}]})");
  auto* system = AnimationSystem::Get();
  ASSERT_TRUE(system);
  // The animator counts from the moment it is added, before a frame has run.
  EXPECT_EQ(system->AnimatorCount(), 1u);
  run.Step(6);
  // Six frames are 0.1 s of a one-second clip; running twice per frame would give 0.2.
  EXPECT_NEAR(animator->GetCurrentStateInfo().NormalizedTime, 0.1f, 1e-4f);
  Destroy(hero);
  run.Step();
  EXPECT_EQ(system->AnimatorCount(), 0u);
}

}  // namespace
}  // namespace engine
