// Routines and delayed calls on the real engine, at time scale 1 and 0.05.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"

namespace {

using namespace engine;

// Each routine logs a name and, where timing matters, the frame it ran on, so one comparison of
// the log checks both order and timing. Frame numbers are the engine's frame count, 0 before the
// first step.
class Runner : public Component {
  BRANNOC_COMPONENT(Runner)
 public:
  std::vector<std::string> log;
  bool gate = false;
  uint64_t Frame() const { return Time::FrameCount(); }

  Routine WaitScaled(float seconds) {
    log.push_back("start@" + std::to_string(Frame()));
    co_await Seconds(seconds);
    log.push_back("scaled@" + std::to_string(Frame()));
  }
  Routine WaitReal(float seconds) {
    co_await Realtime(seconds);
    log.push_back("real@" + std::to_string(Frame()));
  }
  // Waits n times, so when started on frame 0 it logs f0@0 at once and, for n = 3, done@3.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back("f" + std::to_string(i) + "@" + std::to_string(Frame()));
      co_await NextFrame();
    }
    log.push_back("done@" + std::to_string(Frame()));
  }
  Routine Gate() {
    co_await Until([this] { return gate; });
    log.push_back("gate@" + std::to_string(Frame()));
  }
  // The name is taken by value so that it lives in the coroutine's own frame; a reference to the
  // caller's temporary would dangle after the first wait.
  Routine Step(std::string name, int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    log.push_back(name + "@" + std::to_string(Frame()));
  }
  // The awaited step is a routine of its own and is counted separately by the scheduler; this one
  // goes on in the same frame in which the step ends.
  Routine Outer() {
    log.push_back("outer-begin");
    co_await Step("inner", 2);
    log.push_back("outer-end@" + std::to_string(Frame()));
  }
  Routine Immediate() {
    log.push_back("immediate");
    co_return;
  }
  Routine OuterOfImmediate() {
    co_await Immediate();
    log.push_back("after-immediate@" + std::to_string(Frame()));
  }
  Routine AwaitOther(RoutineHandle other) {
    co_await other;
    log.push_back("other-ended@" + std::to_string(Frame()));
  }
  Routine StopSelf() {
    log.push_back("before");
    // A running coroutine cannot be torn down from under itself, so the stop is carried out when
    // it reaches its next wait.
    StopAllRoutines();
    co_await NextFrame();
    log.push_back("never");
  }
  Routine StopAllFromAStep() {
    log.push_back("step");
    StopAllRoutines();  // the caller waiting for this step is stopped too
    co_await NextFrame();
    log.push_back("step-never");
  }
  Routine CallerOfAStopper() {
    log.push_back("caller");
    co_await StopAllFromAStep();
    log.push_back("caller-never");
  }
  Routine DestroyOwnerThenAwait() {
    log.push_back("destroying");
    DestroyImmediate(&GetObject());
    co_await Immediate();  // a wait after the stop: the step never starts on the destroyed owner
    log.push_back("after-destroy");
  }
  Routine StopAllThenAwaitEnded(RoutineHandle ended) {
    StopAllRoutines();
    co_await ended;
    log.push_back("after-stop");
  }
  Routine AwaitThenGrow(RoutineHandle other, Object* target) {
    co_await other;
    log.push_back("resumed@" + std::to_string(Frame()));
    // Reallocates the target's component list: nothing may be walking it now.
    for (int i = 0; i < 32; ++i) target->AddComponent<Runner>();
  }
  // Throws either inside StartRoutine itself or one frame later, when the scheduler resumes it.
  Routine Throws(bool at_once) {
    if (!at_once) co_await NextFrame();
    throw std::runtime_error("boom");
  }
  Routine CallerOfThrower() {
    co_await Throws(false);
    log.push_back("caller-after-throw@" + std::to_string(Frame()));
  }
  void Ping() { log.push_back("ping@" + std::to_string(Frame())); }
  void Pong() { log.push_back("pong@" + std::to_string(Frame())); }
  void CancelPong() { CancelInvoke("Pong"); }
};

// Delayed calls find their method by the name registered here, not by the C++ name.
BRANNOC_REGISTER_COMPONENT(Runner) {
  r.Method("Ping", &Runner::Ping);
  r.Method("Pong", &Runner::Pong);
  r.Method("CancelPong", &Runner::CancelPong);
}

// The runner comes first because members are initialised in order and the object is created in the
// engine it sets up.
struct Fixture {
  HeadlessRunner run;
  Object* obj = Object::Create("R");
  Runner* r = obj->AddComponent<Runner>();
};

// Frames are 1/60 s; frame N ends at N/60 s of unscaled time.
struct TimingCase {
  const char* name;
  float scale;
  float seconds;
  bool realtime;
  uint64_t frame;  // the frame on which the routine goes on
};

// Found by the test framework through argument-dependent lookup, so a failing case prints its name
// rather than raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class RoutineTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(RoutineTiming, ResumesOnTheFrameItsTimeIsReached) {
  const TimingCase& c = GetParam();
  Fixture f;
  Time::SetTimeScale(c.scale);
  f.r->StartRoutine(c.realtime ? f.r->WaitReal(c.seconds) : f.r->WaitScaled(c.seconds));
  // The five extra frames let a routine that resumes late still log, so a failure shows the frame
  // it resumed on.
  f.run.Step(int(c.frame) + 5);
  std::string want = std::string(c.realtime ? "real@" : "scaled@") + std::to_string(c.frame);
  EXPECT_EQ(f.r->log.back(), want);
}

// Frames to wait are seconds / scale * 60 for scaled time: 0.05 / 0.05 * 60 = 60. Real time leaves
// the scale out: 0.5 * 60 = 30.
INSTANTIATE_TEST_SUITE_P(
    Table, RoutineTiming,
    ::testing::Values(TimingCase{"ScaledAtNormalSpeed", 1.0f, 0.5f, false, 30},
                      TimingCase{"ScaledInSlowMotionTakesTwentyTimesLonger", 0.05f, 0.05f, false, 60},
                      TimingCase{"RealtimeIgnoresSlowMotion", 0.05f, 0.5f, true, 30},
                      TimingCase{"RealtimeAtNormalSpeed", 1.0f, 0.25f, true, 15},
                      TimingCase{"ZeroSecondsStillWaitsAFrame", 1.0f, 0.0f, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routine, RunsAtOnceUntilItsFirstWaitThenOncePerFrame) {
  Fixture f;
  f.r->StartRoutine(f.r->Frames(3));
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"f0@0"}));
  f.run.Step(4);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"f0@0", "f1@1", "f2@2", "done@3"}));
}

TEST(Routine, UntilWaitsForItsPredicate) {
  Fixture f;
  f.r->StartRoutine(f.r->Gate());
  // The predicate is false on frames 1 to 3; the gate opens between frames, so frame 4 is the
  // first to see it open.
  f.run.Step(3);
  EXPECT_TRUE(f.r->log.empty());
  f.r->gate = true;
  f.run.Step(1);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"gate@4"}));
}

TEST(Routine, AwaitsANestedRoutineAndOneOfAnotherComponent) {
  Fixture f;
  f.r->StartRoutine(f.r->Outer());
  // Awaiting a routine that finishes without waiting costs no frame: this one has ended before
  // StartRoutine returns.
  f.r->StartRoutine(f.r->OuterOfImmediate());
  f.run.Step(4);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"outer-begin", "immediate", "after-immediate@0", "inner@2", "outer-end@2"}));

  Object* other = Object::Create("Other");
  auto* o = other->AddComponent<Runner>();
  // Started on frame 4, so three waits end it on frame 7, and its waiter goes on in that same
  // frame.
  RoutineHandle h = o->StartRoutine(o->Step("other", 3));
  f.r->log.clear();
  f.r->StartRoutine(f.r->AwaitOther(h));
  EXPECT_TRUE(h.IsRunning());
  f.run.Step(5);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"other-ended@7"}));
}

// A scheduler of its own (as a system may keep for the components it drives): the steps its
// routines await run on it as well, never on the engine's, and stopping the owner there ends both.
TEST(Routine, ASubRoutineRunsOnItsParentsScheduler) {
  Fixture f;
  RoutineScheduler own;
  RoutineScheduler& engine_routines = f.run.GetRuntime().Routines();
  // Feeds the private scheduler the engine's clock. It is called after a frame, so routines see
  // the count of the frame just run.
  auto tick = [&] { own.Tick(Time::FrameCount(), Time::TimeSinceStartPrecise(), Time::Current().UnscaledTime); };

  own.Start(f.r, f.r->Outer());
  EXPECT_EQ(own.RunningCount(), 2u) << "the caller and its step";
  EXPECT_EQ(engine_routines.RunningCount(), 0u);
  // No tick here: these frames reach frame 3 with the step still at its first wait. The two ticks
  // that follow fall on frames 4 and 5, which is where inner@5 comes from.
  f.run.Step(3);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"outer-begin"})) << "the engine's frames never resume the step";
  for (int i = 0; i < 2; ++i) {
    f.run.Step(1);
    tick();
  }
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"outer-begin", "inner@5", "outer-end@5"}));
  EXPECT_EQ(own.RunningCount(), 0u);

  f.r->log.clear();
  own.Start(f.r, f.r->Outer());
  own.StopAllOf(f.r);
  EXPECT_EQ(own.RunningCount(), 0u) << "stopping the owner stops the caller and its step";
  EXPECT_EQ(engine_routines.RunningCount(), 0u);
  for (int i = 0; i < 4; ++i) {
    f.run.Step(1);
    tick();
  }
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"outer-begin"}));
}

TEST(Routine, WaiterGoesOnWhenTheAwaitedRoutinesOwnerIsDestroyed) {
  Fixture f;
  Object* other = Object::Create("Other");
  auto* o = other->AddComponent<Runner>();
  RoutineHandle h = o->StartRoutine(o->Step("other", 100));
  f.r->StartRoutine(f.r->AwaitOther(h));
  f.run.Step(2);
  Destroy(other);
  f.run.Step(2);
  ASSERT_EQ(f.r->log.size(), 1u);
  // Only the start of the text is checked: rfind with position 0 matches nowhere else, and the
  // frame number is left open.
  EXPECT_EQ(f.r->log[0].rfind("other-ended@", 0), 0u);
}

TEST(Routine, StopOneStopAllAndStopItself) {
  Fixture f;
  RoutineHandle a = f.r->StartRoutine(f.r->Frames(10));
  RoutineHandle b = f.r->StartRoutine(f.r->Step("b", 3));
  f.r->StopRoutine(a);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  f.r->StopAllRoutines();
  EXPECT_FALSE(b.IsRunning());
  f.r->log.clear();
  f.r->StartRoutine(f.r->StopSelf());
  f.run.Step(3);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"before"}));
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);
}

TEST(Routine, DeactivationStopsRoutinesButDisablingDoesNot) {
  Fixture f;
  RoutineHandle h = f.r->StartRoutine(f.r->Frames(10));
  f.r->SetEnabled(false);
  f.run.Step(2);
  EXPECT_TRUE(h.IsRunning()) << "disabling keeps routines";
  f.obj->SetActive(false);
  EXPECT_FALSE(h.IsRunning()) << "deactivating stops them";
  f.obj->SetActive(true);
  LogCapture capture;
  // Reactivated above and switched off again, so that the start below is tried on an inactive
  // owner and refused with a logged message.
  f.obj->SetActive(false);
  EXPECT_FALSE(f.r->StartRoutine(f.r->Frames(1)).IsRunning());
  EXPECT_TRUE(capture.ContainsSubstring("inactive"));
}

TEST(Routine, DestroyingTheOwnerStopsItsRoutinesAndDelayedCalls) {
  Fixture f;
  RoutineHandle h = f.r->StartRoutine(f.r->Frames(10));
  // Due after 6 frames; the 30 run below go well past it and past the routine's ten waits.
  f.r->Invoke("Ping", 0.1f);
  Destroy(f.obj);
  f.run.Step(30);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);
}

// ---- delayed calls ----

struct InvokeCase {
  const char* name;
  float scale;
  float delay;
  uint64_t frame;
};

void PrintTo(const InvokeCase& c, std::ostream* os) { *os << c.name; }

class InvokeTiming : public ::testing::TestWithParam<InvokeCase> {};

// Runs to the frame before the due one, then one more, which pins the call to an exact frame. With
// zero delay the first Step runs no frames.
TEST_P(InvokeTiming, FiresInScaledTime) {
  const InvokeCase& c = GetParam();
  Fixture f;
  Time::SetTimeScale(c.scale);
  f.r->Invoke("Ping", c.delay);
  EXPECT_TRUE(f.r->IsInvoking("Ping"));
  f.run.Step(int(c.frame) - 1);
  EXPECT_TRUE(f.r->log.empty());
  f.run.Step(1);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"ping@" + std::to_string(c.frame)}));
  EXPECT_FALSE(f.r->IsInvoking("Ping"));
}

// Delays run in scaled time: 0.1 s at scale 0.05 takes 2 s, or 120 frames.
INSTANTIATE_TEST_SUITE_P(Table, InvokeTiming,
                         ::testing::Values(InvokeCase{"Normal", 1.0f, 1.0f, 60}, InvokeCase{"SlowMotion", 0.05f, 0.1f, 120},
                                           InvokeCase{"ZeroDelayNextFrame", 1.0f, 0.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Invoke, RepeatCancelAndUnknownMethods) {
  Fixture f;
  f.r->InvokeRepeating("Ping", 0.5f, 0.5f);
  f.run.Step(90);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"ping@30", "ping@60", "ping@90"}));
  f.r->CancelInvoke();
  EXPECT_FALSE(f.r->IsInvoking());
  f.run.Step(60);
  EXPECT_EQ(f.r->log.size(), 3u);

  // A call cancelled by an earlier call of the same frame does not run.
  f.r->log.clear();
  // Both calls fall due on the same frame, and the canceller was queued first, so Pong is still
  // pending when CancelPong runs.
  f.r->Invoke("CancelPong", 0.1f);
  f.r->Invoke("Pong", 0.1f);
  f.run.Step(10);
  EXPECT_TRUE(f.r->log.empty());

  LogCapture capture;
  f.r->Invoke("Nope", 1);
  EXPECT_TRUE(capture.Contains("Trying to Invoke method: Runner.Nope couldn't be called."));
  EXPECT_FALSE(f.r->IsInvoking("Nope"));
}

TEST(Invoke, DisabledComponentStillReceivesItsCall) {
  Fixture f;
  f.r->Invoke("Ping", 0.1f);
  f.r->SetEnabled(false);
  f.run.Step(10);
  EXPECT_EQ(f.r->log.size(), 1u);
}

// A stop asked for from inside a routine takes effect at its next wait, whatever that wait is.
TEST(Routine, AStopFromInsideEndsTheRoutineAtItsNextWait) {
  Fixture f;
  f.r->StartRoutine(f.r->CallerOfAStopper());
  f.run.Step(3);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"caller", "step"}));

  f.r->log.clear();
  // This routine ends inside StartRoutine, so awaiting its handle later has nothing to wait for;
  // the stop must still take hold there.
  RoutineHandle ended = f.r->StartRoutine(f.r->Immediate());
  f.r->log.clear();
  f.r->StartRoutine(f.r->StopAllThenAwaitEnded(ended));
  f.run.Step(2);
  EXPECT_TRUE(f.r->log.empty());
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);

  f.r->log.clear();
  f.r->StartRoutine(f.r->DestroyOwnerThenAwait());
  // The destroyed component's memory lasts until the end of the frame.
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"destroying"}));
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);
  // Runs on past the release of the component's memory, where a leftover routine would touch it.
  f.run.Step(2);
}

TEST(Routine, AWaiterOfARoutineStoppedByDeactivationGoesOnOutsideTheDeactivation) {
  Fixture f;
  Object* other = Object::Create("Other");
  auto* o = other->AddComponent<Runner>();
  // With a second component on the object, the deactivation still has one to visit after stopping
  // the routine of the first. Had the waiter resumed there, its 32 additions would have
  // reallocated the list being walked.
  other->AddComponent<Runner>();
  RoutineHandle h = o->StartRoutine(o->Step("other", 100));
  f.r->StartRoutine(f.r->AwaitThenGrow(h, other));
  f.run.Step(1);
  other->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(f.r->log.empty()) << "not from inside SetActive";
  f.run.Step(1);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"resumed@2"}));
  // The two made above and the 32 the waiter added.
  EXPECT_EQ(other->Components().size(), 34u);
}

TEST(Routine, ATemplatesComponentsRunNoRoutinesAndNoDelayedCalls) {
  Fixture f;
  LogCapture capture;
  {
    auto t = Template::Parse(R"({"name": "T", "components": [{"type": "Runner"}]})", "T.json");
    ASSERT_TRUE(t.Ok()) << t.Error();
    Runner* r = t->Root().GetComponent<Runner>();
    EXPECT_FALSE(r->StartRoutine(r->Frames(100)).IsRunning());
    r->Invoke("Ping", 0);
    EXPECT_FALSE(r->IsInvoking());
    EXPECT_TRUE(r->log.empty());
  }
  f.run.Step(3);  // the template is gone: nothing may still run on its components
  // One error for the refused routine and one for the refused delayed call.
  EXPECT_EQ(capture.Lines(LogLevel::ERROR).size(), 2u);
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);
}

TEST(Routine, AnExceptionEndsOnlyTheRoutineThatThrewAndItsWaitersGoOn) {
  Fixture f;
  LogCapture capture;
  // The exception does not leave StartRoutine; it is logged and the handle comes back already
  // ended.
  EXPECT_FALSE(f.r->StartRoutine(f.r->Throws(true)).IsRunning());
  RoutineHandle later = f.r->StartRoutine(f.r->Throws(false));
  f.r->StartRoutine(f.r->CallerOfThrower());
  f.r->StartRoutine(f.r->AwaitOther(later));
  f.r->StartRoutine(f.r->Frames(3));
  f.run.Step(4);
  // One from the immediate throw, one from the routine behind later, and one from the step that
  // CallerOfThrower awaits.
  EXPECT_EQ(capture.Count("Routine stopped by an exception: boom"), 3u);
  EXPECT_EQ(f.r->log, (std::vector<std::string>{"f0@0", "other-ended@1", "caller-after-throw@1", "f1@1", "f2@2", "done@3"}));
  EXPECT_EQ(f.run.GetRuntime().Routines().RunningCount(), 0u);
}

}  // namespace
