// Sequences on the real engine: appended, joined and inserted tweens, intervals, callbacks,
// restart and yoyo loops, nesting, kill, and what cannot be added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/tween/sequence.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "tests/engine/tween/tween_test_util.h"

namespace {

using namespace engine;
using namespace engine::testing;
using engine::testing::Calls;

// Linear easing is set explicitly, since the default curve is OUT_QUAD; expected positions are
// then plain fractions of the time. The end value is absolute, and the start is wherever the part
// stands when the move begins.
Tween X(Transform& t, float end, float d) { return Tweens::LocalMoveX(t, end, d).SetEase(Ease::LINEAR); }
Tween Y(Transform& t, float end, float d) { return Tweens::LocalMoveY(t, end, d).SetEase(Ease::LINEAR); }
Tween Z(Transform& t, float end, float d) { return Tweens::LocalMoveZ(t, end, d).SetEase(Ease::LINEAR); }

// Stamps an event with the frame it fired in. At 60 frames a second, an event due at 0.1 s reads
// as @6.
std::string At(const char* what) { return std::string(what) + "@" + std::to_string(Time::FrameCount()); }

// Members are initialised in the order they are declared, so run has to come before t, whose
// object needs a running engine. The callbacks made by Build hold this, so a Fixture must stay in
// place while its sequence lives.
struct Fixture {
  HeadlessRunner run;
  Transform& t = Object::Create("Part")->GetTransform();
  std::vector<std::string> log;
  Vector3 P() const { return t.LocalPosition(); }

  // x: 0 -> 1 over [0, 0.5], a gap to 0.75, x back to 0 over [0.75, 1.25] with y 0 -> 2 over
  // [0.75, 1.0]; callbacks at 0.1 and at the end (1.25).
  Sequence Build() {
    // The order of the calls shapes the time line. Join starts with the tween appended just before
    // it, at 0.75, and being shorter does not move the end, so the callback appended next lands at
    // 1.25. InsertCallback takes an absolute time, so it can come last.
    Sequence s = Tweens::NewSequence();
    s.Append(X(t, 1, 0.5f))
        .AppendInterval(0.25f)
        .Append(X(t, 0, 0.5f))
        .Join(Y(t, 2, 0.25f))
        .AppendCallback([this] { log.push_back(At("end")); })
        .InsertCallback(0.1f, [this] { log.push_back(At("early")); });
    return s;
  }
};

TEST(Sequence, AppendIntervalJoinInsertAndCallbacksAtChosenTimes) {
  Fixture f;
  Sequence s = f.Build();
  Tween z = Z(f.t, 3, 1.25f);
  // z spans exactly the existing 1.25 s, so inserting it at 0 runs it beside everything else
  // without lengthening the sequence.
  s.Insert(0, z);
  Calls calls;
  calls.Watch(s);
  EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
  EXPECT_TRUE(z.IsNested());

  f.run.Step(15);  // 0.25 s
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  EXPECT_EQ(f.P().y, 0.0f);
  EXPECT_NEAR(f.P().z, 0.6f, 1e-4);
  f.run.Step(24);  // 0.65 s: in the gap
  EXPECT_EQ(f.P().x, 1.0f);
  EXPECT_EQ(f.P().y, 0.0f);
  f.run.Step(15);  // 0.9 s: the appended and the joined tween run together
  // 0.9 s is 0.15 s into both moves: x has done 0.15 / 0.5 of its way from 1 to 0, and y 0.15 /
  // 0.25 of its way to 2.
  EXPECT_NEAR(f.P().x, 0.7f, 1e-4);
  EXPECT_NEAR(f.P().y, 1.2f, 1e-4);
  EXPECT_TRUE(s.IsActive());
  // z stays active together with its sequence, as tweens nested in one are released only when the
  // whole ends.
  EXPECT_TRUE(z.IsActive());
  f.run.Step(20);
  EXPECT_TRUE(s.IsActive());
  f.run.Step(1);  // 1.25 s
  EXPECT_EQ(f.P(), Vector3(0, 2, 3));
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(z.IsActive()) << "a sequence's tweens end with it";
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@6", "end@75"}));
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Sequence, ChainedTweensStartFromWhereThePreviousEnded) {
  Fixture f;
  f.t.SetLocalPosition({0, 0, 0});
  int ends = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(X(f.t, 1, 0.5f)).Append(X(f.t, 3, 0.5f)).AppendCallback([&] { ++ends; }).SetLoops(2, LoopType::RESTART);
  Calls calls;
  calls.Watch(s);
  f.run.Step(45);
  // 0.75 s is halfway through the second move, from 1 to 3. Had its start been read when it was
  // built, at 0, x would be 1.5 here.
  EXPECT_NEAR(f.P().x, 2, 1e-4) << "the second move started at 1";
  f.run.Step(15);
  EXPECT_EQ(f.P().x, 3.0f);
  EXPECT_EQ(calls.step, 1);
  f.run.Step(15);  // the second loop starts over from the first move's start
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  f.run.Step(30);
  EXPECT_NEAR(f.P().x, 2, 1e-4);
  f.run.Step(15);
  EXPECT_EQ(f.P().x, 3.0f);
  EXPECT_FALSE(s.IsActive());
  // A callback on the time line fires again in each loop, whereas completion is reported once,
  // after the last one.
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(calls.step, 2);
  EXPECT_EQ(calls.complete, 1);
}

// The second loop plays the 1.25 s backwards, so at time T the time line stands at 2.5 - T. The
// early callback at 0.1 is therefore passed again at 2.4 s, which is frame 144.
TEST(Sequence, YoyoLoopsRunTheTimeLineBack) {
  Fixture f;
  Sequence s = f.Build().SetLoops(2, LoopType::YOYO);
  f.run.Step(75);
  EXPECT_EQ(f.P(), Vector3(0, 2, 0));
  f.run.Step(15);  // 1.5 s: back at 1.0 on the time line
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  EXPECT_EQ(f.P().y, 2.0f);
  f.run.Step(30);  // 2.0 s: back at 0.5, before the second move and the joined one
  EXPECT_EQ(f.P().x, 1.0f);
  EXPECT_EQ(f.P().y, 0.0f);
  f.run.Step(29);
  EXPECT_TRUE(s.IsActive());
  f.run.Step(1);  // 2.5 s
  EXPECT_EQ(f.P(), Vector3(0, 0, 0));
  EXPECT_FALSE(s.IsActive());
  // Each callback fires as it is passed, once at the turn.
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@6", "end@75", "early@144"}));
}

TEST(Sequence, EndlessLoopPausesAndPlays) {
  Fixture f;
  Sequence s = Tweens::NewSequence();
  s.Append(X(f.t, 2, 0.5f)).AppendInterval(0.5f).Append(X(f.t, 0, 0.5f)).AppendInterval(0.5f).SetLoops(-1);
  f.run.Step(60 * 20 + 15);  // twenty loops and a quarter
  EXPECT_NEAR(f.P().x, 1, 1e-3);
  // One loop is 2 s long: 1215 steps are 20.25 s, which makes ten full loops and 0.25 s of the
  // eleventh, halfway through the move to 2.
  EXPECT_EQ(s.CompletedLoops(), 10);
  s.Pause();
  f.run.Step(100);
  EXPECT_NEAR(f.P().x, 1, 1e-3);
  EXPECT_TRUE(s.IsActive());
  EXPECT_FALSE(s.IsPlaying());
  // Playing resumes from the paused position: the 100 paused steps do not count, and 15 more
  // finish the move.
  s.Play();
  f.run.Step(15);
  EXPECT_NEAR(f.P().x, 2, 1e-3);
}

TEST(Sequence, NestedSequencesAndDelays) {
  Fixture f;
  Sequence inner = Tweens::NewSequence();
  inner.Append(X(f.t, 1, 0.5f)).Append(X(f.t, 0, 0.5f));
  Sequence outer = Tweens::NewSequence();
  outer.Append(inner).Append(Y(f.t, 1, 0.5f)).SetDelay(0.5f).SetLoops(2);
  // The inner sequence counts as one block of 1 s, followed by the 0.5 s move. The delay is not
  // part of the duration.
  EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
  // Neither call may have an effect on a nested sequence; a kill or extra loops would upset the
  // outer time line and the positions checked below.
  inner.Kill();
  inner.SetLoops(3);
  EXPECT_TRUE(inner.IsActive()) << "a nested sequence belongs to its outer one";
  f.run.Step(29);  // the delay
  EXPECT_EQ(f.P(), Vector3(0, 0, 0));
  f.run.Step(1);
  f.run.Step(15);
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  // On the exact end of a loop the final pose is shown, not the start of the next. The checks that
  // follow leave no room for a second delay, so it applies only before the first loop.
  f.run.Step(75);  // 1.5 s of play: the first loop ended
  EXPECT_EQ(f.P(), Vector3(0, 1, 0));
  f.run.Step(15);  // a quarter into the second loop: the y move is rewound
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  EXPECT_EQ(f.P().y, 0.0f);
  f.run.Step(75);
  EXPECT_EQ(f.P(), Vector3(0, 1, 0));
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());
}

// A plain kill leaves x halfway at 0.5, ends the nested tweens too and fires neither their
// completions nor the callback still ahead at 1.25.
TEST(Sequence, KillWithoutCompletionStopsEverythingWhereItIs) {
  Fixture f;
  Sequence s = f.Build();
  Tween last = X(f.t, 5, 0.5f);
  int last_completes = 0;
  last.OnComplete([&] { ++last_completes; });
  s.Append(last);
  Calls calls;
  calls.Watch(s);
  f.run.Step(15);
  s.Kill();
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(last.IsActive());
  f.run.Step(30);
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  EXPECT_EQ(calls.complete, 0);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(last_completes, 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@6"}));
}

TEST(Sequence, KillWithCompletionPassesEverythingToTheEnd) {
  Fixture f;
  Sequence s = f.Build();
  int last_completes = 0;
  s.Append(X(f.t, 5, 0.5f).OnComplete([&] { ++last_completes; }));
  Calls calls;
  calls.Watch(s);
  f.run.Step(15);
  s.Kill(true);
  // Three moves write x, ending at 1, 0 and 5, so reaching 5 requires them to be finished in time
  // line order. The end callback is stamped 15 because it fires inside the Kill call.
  EXPECT_EQ(f.P(), Vector3(5, 2, 0)) << "every tween at its end";
  EXPECT_EQ(last_completes, 1);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@6", "end@15"})) << "the callbacks passed fire";
}

TEST(Sequence, ACallbackMayKillItsOwnSequence) {
  Fixture f;
  Sequence s = Tweens::NewSequence();
  Calls calls;
  // The lambda holds the handle by reference and ends the sequence while that sequence is being
  // updated, at 0.5 s. The 60 steps would cover the y move as well, so y staying at 0 shows that
  // the update stopped there.
  s.Append(X(f.t, 1, 0.5f)).AppendCallback([&] { s.Kill(); }).Append(Y(f.t, 1, 0.5f));
  calls.Watch(s);
  f.run.Step(60);
  EXPECT_EQ(f.P().x, 1.0f);
  EXPECT_EQ(f.P().y, 0.0f) << "nothing after the callback ran";
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(calls.complete, 0);
}

TEST(Sequence, RestartRewindsEveryTween) {
  Fixture f;
  Sequence s = f.Build();
  f.run.Step(54);  // 0.9 s
  // The rewind shows at once, before another step. It does not fire the early callback on the way
  // back, unlike a yoyo loop.
  s.Restart();
  EXPECT_EQ(f.P(), Vector3(0, 0, 0));
  f.run.Step(15);
  EXPECT_NEAR(f.P().x, 0.5f, 1e-4);
  f.run.Step(60);
  EXPECT_EQ(f.P(), Vector3(0, 2, 0));
  // Frame numbers run on across the restart at 54, giving 54 + 6 = 60 and 54 + 75 = 129.
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@6", "early@60", "end@129"}));
}

// Each refusal logs a message and leaves both sides as they were: the sequence keeps its length
// and the refused tween goes on playing alone. That is why the part still moves on all three axes.
TEST(Sequence, RefusesWhatCannotBeAdded) {
  Fixture f;
  LogCapture log;
  Tween running = X(f.t, 1, 0.5f);
  f.run.Step(1);
  Sequence s = Tweens::NewSequence();
  s.Append(running);
  EXPECT_FALSE(running.IsNested());
  EXPECT_TRUE(log.Contains("Sequence: a tween that has started, ended or is nested elsewhere cannot be added"));
  s.Append(s);
  EXPECT_TRUE(log.Contains("Sequence: a sequence cannot hold itself"));
  s.Append(Tween());
  EXPECT_TRUE(log.Contains("Sequence: adding an empty tween handle ignored"));
  s.Append(Y(f.t, 1, 0.5f));
  f.run.Step(1);
  s.Append(Z(f.t, 1, 0.5f));
  EXPECT_TRUE(log.Contains(
      "Sequence: adding a tween ignored: a sequence can only be built before it starts and before it is nested"));
  EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
  f.run.Step(29);
  EXPECT_EQ(f.P().x, 1.0f) << "the refused tween played on its own";
  EXPECT_EQ(f.P().y, 1.0f);
  // This tween was made one step after the sequence's first and has had only the 29 steps above,
  // out of the 30 it needs.
  EXPECT_NEAR(f.P().z, 29.0f / 30, 1e-4) << "so did the one refused by the started sequence";

  // An endless tween plays once inside a sequence.
  Sequence e = Tweens::NewSequence();
  e.Append(X(f.t, 0, 0.5f).SetLoops(-1));
  EXPECT_TRUE(log.Contains("Sequence: an endless tween plays one loop inside a sequence"));
  EXPECT_FLOAT_EQ(e.Duration(), 0.5f);
}

TEST(Sequence, OnlyCallbacksOrNothingCompletesAtOnce) {
  Fixture f;
  Sequence s = Tweens::NewSequence();
  // Both callbacks sit at time 0, so the order in which they were appended decides the order in
  // which they fire. With no length to play, the first step runs them and completes the sequence.
  s.AppendCallback([&] { f.log.push_back(At("a")); }).AppendCallback([&] { f.log.push_back(At("b")); });
  Calls calls;
  calls.Watch(s);
  Sequence empty = Tweens::NewSequence();
  f.run.Step(1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a@1", "b@1"}));
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(empty.IsActive());
}

TEST(Sequence, EaseShapesItsTime) {
  Fixture f;
  Sequence s = Tweens::NewSequence();
  s.Append(X(f.t, 1, 1)).SetEase(Ease::IN_QUAD);
  f.run.Step(30);
  // The sequence's ease bends its whole time line, on top of each tween's own curve. Halfway,
  // IN_QUAD gives 0.5 * 0.5 = 0.25 s of the 1 s linear move.
  EXPECT_NEAR(f.P().x, 0.25f, 1e-4);
  f.run.Step(30);
  EXPECT_EQ(f.P().x, 1.0f);
}

}  // namespace
