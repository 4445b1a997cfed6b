// Tweens on the real engine, stepped in 1/60 s frames: landing, delay, loops, kill, pause, time
// scale, zero durations, callbacks and their order in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "tests/engine/tween/tween_test_util.h"

namespace {

using namespace engine;
using namespace engine::testing;

// A value to tween and a record of what the frame's phases saw of it.
class Probe : public Component {
  BRANNOC_COMPONENT(Probe)
 public:
  float value = 0;
  // Entries are the phase name and the value as std::to_string prints it, six decimals, so 1 is
  // logged as "late 1.000000". The order of entries is the order of the phases.
  std::vector<std::string> seen;
  // Runs at most once: the next Update takes it out and calls it.
  std::function<void()> on_update;
  void Update() override {
    seen.push_back("update " + std::to_string(value));
    // The exchange empties the slot before the call, so the function runs once, and it could store
    // a new one for the next frame without destroying itself while it runs.
    if (on_update) std::exchange(on_update, nullptr)();
  }
  void LateUpdate() override { seen.push_back("late " + std::to_string(value)); }
  float Value() const { return value; }
  void SetValue(float v) { value = v; }

  // Frame numbers at which awaiting routines went on, in order.
  std::vector<uint64_t> resumed;
  // Suspends until the tween is over, then notes the frame. The note tells which frame resumed the
  // routine, not the one in which the tween ended.
  Routine AwaitTween(Tween t) {
    co_await t.WaitForCompletion();
    resumed.push_back(Time::FrameCount());
  }
};
BRANNOC_REGISTER_COMPONENT(Probe) {}

// With the linear ease the value after n frames is start + (end - start) * n / (60 * duration),
// which lets the tests state expected values directly. The start is whatever the probe holds when
// the tween starts, not when this is called.
Tween LinearValue(Probe* p, float end, float duration) {
  return Tweens::To(p, &Probe::Value, &Probe::SetValue, end, duration).SetEase(Ease::LINEAR);
}

TEST(Tween, PositionLandsExactlyOnItsEndOnTheDueFrame) {
  HeadlessRunner run;
  Transform& t = Object::Create("Body")->GetTransform();
  t.SetPosition({1, 2, 3});
  const Vector3 end{4.1f, -2.7f, 10.3f};
  Calls calls;
  Tween move = Tweens::Move(t, end, 0.5f);
  calls.Watch(move);

  run.Step(Frames(0.25));  // half the time: out-quad has covered 3/4 of the way
  EXPECT_TRUE(Vector3::Approximately(t.Position(), Vector3(1, 2, 3) + (end - Vector3(1, 2, 3)) * 0.75f, 1e-4f));
  // 14 more frames make 29 of 30. Out-quad is then at 1 - (1/30)^2, about 0.9989: close to the
  // end, but still different from it.
  run.Step(Frames(0.25) - 1);
  EXPECT_NE(t.Position(), end);
  EXPECT_TRUE(move.IsActive());
  EXPECT_EQ(calls.complete, 0);

  run.Step(1);  // the 30th frame
  // Compared exactly on purpose: these coordinates have no exact float form, so a last step
  // computed as start plus a fraction of the way could miss by a rounding error.
  EXPECT_EQ(t.Position(), end);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(calls.start, 1);
  // The frame that completes the tween counts as an update too, hence 30 and not 29.
  EXPECT_EQ(calls.update, 30);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);

  // Moved away from the end, so that any late write by the tween would show.
  t.SetPosition({0, 0, 0});
  run.Step(5);
  EXPECT_EQ(t.Position(), Vector3(0, 0, 0)) << "an ended tween writes nothing more";
  EXPECT_EQ(calls.complete, 1);
}

TEST(Tween, SingleAxisWritesOnlyItsAxisInWorldSpace) {
  HeadlessRunner run;
  Object* parent = Object::Create("Parent");
  parent->GetTransform().SetPosition({0, 0, 10});
  Transform& body = Object::Create("Body", &parent->GetTransform())->GetTransform();
  body.SetLocalPosition({0, 1, 46});  // world z 56
  // The target is a world coordinate: under a parent at z 10, world 84 means a local z of 74. Two
  // tweens run on one transform here, so each must leave the other's axis alone.
  Tween jump = Tweens::MoveZ(body, 56 + 28, 0.5f);
  Tween side = Tweens::LocalMoveX(body, 2, 0.5f).SetEase(Ease::LINEAR);
  run.Step(Frames(0.25));
  EXPECT_NEAR(body.LocalPosition().x, 1, 1e-4) << "both axes move together";
  // No ease is set on this one, so the default out-quad applies: 3/4 of the 28 units at half the
  // time, world z 77.
  EXPECT_NEAR(body.Position().z, 56 + 28 * 0.75, 1e-3);
  run.Step(Frames(0.25));
  EXPECT_EQ(body.Position().z, 84.0f);
  EXPECT_EQ(body.LocalPosition().x, 2.0f);
  EXPECT_EQ(body.LocalPosition().y, 1.0f);
}

TEST(Tween, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  HeadlessRunner run;
  Transform& t = Object::Create("Body")->GetTransform();
  Calls calls;
  // 0.25 s of delay is 15 frames and 0.5 s of movement is 30, so the tween is due on frame 45.
  Tween move = Tweens::LocalMoveX(t, 10, 0.5f).SetDelay(0.25f).SetEase(Ease::LINEAR);
  calls.Watch(move);
  run.Step(10);
  EXPECT_EQ(t.LocalPosition().x, 0.0f);
  EXPECT_EQ(calls.start, 0);
  EXPECT_TRUE(move.IsPlaying()) << "waiting counts as playing";
  t.SetLocalPosition({4, 0, 0});  // moved by the game during the delay
  run.Step(5);                    // 0.25 s: the delay is over
  EXPECT_EQ(calls.start, 1);
  EXPECT_NEAR(t.LocalPosition().x, 4, 1e-3);
  run.Step(Frames(0.25));
  EXPECT_NEAR(t.LocalPosition().x, 7, 1e-3) << "halfway from 4, where it was when the delay ended";
  EXPECT_NEAR(move.Elapsed(), 0.25f, 1e-4) << "elapsed does not count the delay";
  EXPECT_FLOAT_EQ(move.Delay(), 0.25f);
  // 10 + 5 + 15 + 14 = 44 frames so far, one short of the due frame.
  run.Step(Frames(0.25) - 1);
  EXPECT_TRUE(move.IsActive());
  run.Step(1);  // 0.75 s
  EXPECT_EQ(t.LocalPosition().x, 10.0f);
  EXPECT_EQ(calls.complete, 1);
}

TEST(Tween, ZeroOrBadDurationCompletesOnTheFirstUpdate) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  // Negative, NaN and infinite durations are all treated like zero, which Duration() below
  // reports. Were infinity kept as it is, the tween could never end.
  for (float d : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE("duration " + std::to_string(d));
    p->value = 0;
    Calls calls;
    Tween t = Tweens::To(p, &Probe::Value, &Probe::SetValue, 5.0f, d);
    calls.Watch(t);
    EXPECT_EQ(p->value, 0.0f) << "nothing happens before the update";
    EXPECT_EQ(t.Duration(), 0.0f);
    run.Step(1);
    EXPECT_EQ(p->value, 5.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(calls.start, 1);
    EXPECT_EQ(calls.update, 1);
    EXPECT_EQ(calls.complete, 1);
    EXPECT_EQ(calls.kill, 1);
  }
  // Loops of no time pass at once: an even yoyo ends back at the start; endless counts once.
  p->value = 1;
  // The value starts at 1 and four loops go 1 to 5, back, to 5 and back, so the last loop leaves
  // it at 1 again.
  Calls yoyo;
  Tween y = Tweens::To(p, &Probe::Value, &Probe::SetValue, 5.0f, 0).SetLoops(4, LoopType::YOYO);
  yoyo.Watch(y);
  Calls endless;
  // Endless loops of zero length could never use up a frame's time, so the tween has to finish
  // instead of looping forever within one update.
  Tween e = Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0).SetLoops(-1);
  endless.Watch(e);
  run.Step(1);
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_EQ(yoyo.complete, 1);
  EXPECT_FALSE(e.IsActive());
  EXPECT_EQ(endless.complete, 1);
}

TEST(Tween, KillWithAndWithoutCompletion) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();

  Calls stopped;
  Tween a = LinearValue(p, 1, 1);
  stopped.Watch(a);
  run.Step(30);
  a.Kill();
  // 30 of 60 frames from 0 to 1. This 0.5 is also the start value of the next tween below.
  EXPECT_NEAR(p->value, 0.5f, 1e-4) << "stays where it was";
  EXPECT_FALSE(a.IsActive());
  EXPECT_EQ(stopped.complete, 0);
  EXPECT_EQ(stopped.kill, 1);
  run.Step(10);
  EXPECT_NEAR(p->value, 0.5f, 1e-4);
  a.Kill(true);
  EXPECT_EQ(stopped.complete, 0) << "a killed tween cannot be completed later";

  Calls completed;
  Tween b = LinearValue(p, 3, 1);
  completed.Watch(b);
  run.Step(6);
  // After 6 frames the value is only 0.5 + 2.5 * 0.1 = 0.75. The jump to 3 and both callbacks
  // happen inside this call, with no frame stepped.
  b.Kill(true);
  EXPECT_EQ(p->value, 3.0f) << "completing jumps to the end at once";
  EXPECT_EQ(completed.complete, 1);
  EXPECT_EQ(completed.kill, 1);
  EXPECT_FALSE(b.IsActive());
  // Both calls find the tween already ended, so neither callback may fire a second time.
  b.Kill(true);
  b.Kill();
  EXPECT_EQ(completed.complete, 1);
  EXPECT_EQ(completed.kill, 1);

  // Completed before it ever updated: the start value is read, then the end is set.
  p->value = 7;
  Calls early;
  Tween c = LinearValue(p, 9, 1);
  early.Watch(c);
  c.Complete();
  EXPECT_EQ(p->value, 9.0f);
  EXPECT_EQ(early.start, 1);
  EXPECT_EQ(early.complete, 1);

  // An endless tween completes at the end of the loop it is in.
  p->value = 0;
  Calls endless;
  Tween d = LinearValue(p, 1, 0.5f).SetLoops(-1, LoopType::YOYO);
  endless.Watch(d);
  // Loops last 30 frames, so frame 40 is 10 frames into the second one, with the value at 1 -
  // 10/30, about 0.667.
  run.Step(40);  // in the second loop, on the way back
  d.Kill(true);
  EXPECT_EQ(p->value, 0.0f) << "the yoyo's second loop ends at the start";
  EXPECT_EQ(endless.complete, 1);
  // One step for the first loop that ran out, one for the second loop that Kill(true) finished.
  EXPECT_EQ(endless.step, 2);
}

TEST(Tween, RestartAndYoyoLoops) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Calls calls;
  Tween r = LinearValue(p, 1, 0.5f).SetLoops(3, LoopType::RESTART);
  calls.Watch(r);
  run.Step(15);
  EXPECT_NEAR(p->value, 0.5f, 1e-4);
  run.Step(15);
  // Exactly on the border between two loops the value is the end of the finished loop, not the
  // start of the next one.
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_EQ(calls.step, 1);
  run.Step(15);
  EXPECT_NEAR(p->value, 0.5f, 1e-4) << "the second loop starts over";
  EXPECT_EQ(r.CompletedLoops(), 1);
  // 45 + 45 = 90 frames, the full three loops of 30. The last loop fires both its step and the
  // completion, which is why step reaches 3.
  run.Step(45);
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_EQ(calls.step, 3);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(r.IsActive());

  // Yoyo: every other loop runs back through the mirrored curve.
  p->value = 0;
  Calls yoyo;
  Tween y = Tweens::To(p, &Probe::Value, &Probe::SetValue, 1.0f, 0.5f).SetLoops(3, LoopType::YOYO);
  yoyo.Watch(y);
  run.Step(30);
  EXPECT_EQ(p->value, 1.0f);
  run.Step(10);  // a third into the way back: out-quad at 2/3
  // The way back plays the same curve in reverse: the curve's time is 1 - 10/30 = 2/3, and
  // out-quad there gives 1 - (1/3)^2 = 8/9. Easing the return as a new out-quad from 1 to 0 would
  // give 4/9 instead.
  EXPECT_NEAR(p->value, 1 - (1.0f / 3) * (1.0f / 3), 1e-4);
  run.Step(20);
  EXPECT_EQ(p->value, 0.0f);
  run.Step(30);
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_EQ(yoyo.step, 3);
  EXPECT_EQ(yoyo.complete, 1);

  // Endless loops go on.
  Tween e = LinearValue(p, 2, 0.1f).SetLoops(-1);
  run.Step(600);
  EXPECT_TRUE(e.IsActive());
  // 600 frames are 100 loops of 6 frames. One fewer is accepted, as rounding in the summed frame
  // times may leave the last loop just unfinished.
  EXPECT_GE(e.CompletedLoops(), 99);
  EXPECT_TRUE(std::isinf(e.FullDuration()));
}

// Frames until the handle goes inactive (or `limit`).
int FramesToEnd(HeadlessRunner& run, const Tween& t, int limit = 5000) {
  int n = 0;
  // The limit keeps a tween that never ends from hanging the test: the count then comes back as
  // `limit` and fails the caller's comparison.
  while (t.IsActive() && n < limit) {
    run.Step(1);
    ++n;
  }
  return n;
}

TEST(Tween, TimeScaleStretchesTweensUnlessUnscaled) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  EXPECT_EQ(FramesToEnd(run, LinearValue(p, 1, 0.5f)), 30);

  Time::SetTimeScale(0.05f);
  // Both tweens write the same probe, so its value means nothing here. Only how long each handle
  // stays active is compared.
  Tween slow = LinearValue(p, 1, 0.5f);
  Tween real = LinearValue(p, 1, 0.5f).SetUnscaled();
  run.Step(30);
  EXPECT_FALSE(real.IsActive()) << "unscaled: 30 frames whatever the time scale";
  EXPECT_TRUE(slow.IsActive());
  // A frame now advances the tween by 0.05 / 60 s, so 0.5 s takes 600 frames, of which 30 have
  // already been stepped.
  EXPECT_EQ(30 + FramesToEnd(run, slow), 600) << "twenty times as long";

  // At scale zero frames go by without moving scaled tweens. They are held, not ended, so the
  // handle stays active.
  Time::SetTimeScale(0);
  Transform& t = Object::Create("Frozen")->GetTransform();
  Tween frozen = Tweens::LocalMoveX(t, 5, 0.1f);
  run.Step(100);
  EXPECT_TRUE(frozen.IsActive());
  EXPECT_EQ(t.LocalPosition().x, 0.0f);

  // Back to normal first, so that the 15 frames below come from the tween's own factor alone: 30 /
  // 2.
  Time::SetTimeScale(1);
  Tween fast = LinearValue(p, 1, 0.5f).SetTimeScale(2);
  EXPECT_EQ(FramesToEnd(run, fast), 15) << "a tween's own speed factor";
}

TEST(Tween, PauseAndPlay) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Tween t = LinearValue(p, 1, 0.5f);
  run.Step(10);
  t.Pause();
  float held = p->value;
  run.Step(20);
  EXPECT_EQ(p->value, held);
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  t.Play();
  EXPECT_TRUE(t.IsPlaying());
  // 10 frames before the pause and 19 after make 29. The 20 paused frames do not count towards the
  // duration.
  run.Step(19);
  EXPECT_TRUE(t.IsActive());
  run.Step(1);
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_FALSE(t.IsActive());
  // The tween has ended, so toggling must not bring it back into play.
  t.TogglePause();
  EXPECT_FALSE(t.IsPlaying());
}

TEST(Tween, RestartGoesBackToTheStartValue) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  p->value = 2;
  Calls calls;
  Tween t = LinearValue(p, 4, 0.5f).SetDelay(0.1f);
  calls.Watch(t);
  // 6 frames of delay and 15 of movement: halfway from 2 to 4.
  run.Step(21);
  EXPECT_NEAR(p->value, 3, 1e-3);
  t.Restart();
  // The start value is written by Restart itself, before any frame is stepped.
  EXPECT_EQ(p->value, 2.0f);
  // The delay runs again after a restart, so the end is due after 6 + 30 frames.
  run.Step(6 + 30);
  EXPECT_EQ(p->value, 4.0f);
  // OnStart fired in the first run and does not fire again for the restarted one.
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.complete, 1);
}

TEST(Tween, RelativeAndFrom) {
  HeadlessRunner run;
  Transform& t = Object::Create("Body")->GetTransform();
  t.SetLocalPosition({2, 0, 0});
  // The given vector is added to the start: (2, 0, 0) + (1, 1, 0) ends at (3, 1, 0).
  Tweens::LocalMove(t, {1, 1, 0}, 0.5f).SetRelative();
  run.Step(30);
  EXPECT_EQ(t.LocalPosition(), Vector3(3, 1, 0));

  // From: shown at once at the given value, then back to where it was.
  Tween from = Tweens::LocalMoveX(t, 10, 0.5f).From().SetEase(Ease::LINEAR);
  // Checked without stepping a frame: From() applies the given value at once and keeps the old 3
  // as the end. Halfway is then 10 - 7 / 2 = 6.5.
  EXPECT_EQ(t.LocalPosition().x, 10.0f);
  run.Step(15);
  EXPECT_NEAR(t.LocalPosition().x, 6.5f, 1e-4);
  run.Step(15);
  EXPECT_EQ(t.LocalPosition().x, 3.0f);

  // A relative rotation turns further from the start.
  t.SetLocalEulerAngles({0, 30, 0});
  Tweens::LocalRotate(t, Vector3(0, 90, 0), 0.5f).SetRelative();
  run.Step(30);
  EXPECT_NEAR(t.LocalEulerAngles().y, 120, 1e-2);
}

TEST(Tween, RotationsTurnTheShortWayOrThroughTheAngles) {
  HeadlessRunner run;
  Transform& t = Object::Create("Part")->GetTransform();
  t.SetLocalEulerAngles({0, 350, 0});
  // From 350 to 10 degrees the short way is 20 degrees, passing through 0 at half time. Plain
  // interpolation of the angles would pass through 180.
  Tweens::LocalRotate(t, Vector3(0, 10, 0), 1).SetEase(Ease::LINEAR);
  run.Step(30);
  EXPECT_TRUE(Quaternion::Approximately(t.LocalRotation(), Quaternion::Identity(), 0.05f)) << "through 0, not 180";
  run.Step(30);
  EXPECT_TRUE(Quaternion::Approximately(t.LocalRotation(), Quaternion::Euler(0, 10, 0)));

  t.SetLocalEulerAngles({0, 0, 0});
  // 720 degrees is the same orientation as the start, so turning the short way would not move at
  // all. This mode interpolates the angles: 0.75 s of 2 s is 0.375 * 720 = 270.
  Tweens::LocalRotate(t, Vector3(0, 720, 0), 2, RotateMode::BEYOND_360).SetEase(Ease::LINEAR);
  run.Step(Frames(0.75));
  EXPECT_NEAR(t.LocalEulerAngles().y, 270, 0.05) << "three quarters of the first of two turns";
  run.Step(Frames(1.25));
  EXPECT_TRUE(Quaternion::Approximately(t.LocalRotation(), Quaternion::Identity()));

  Transform& w = Object::Create("World")->GetTransform();
  Tweens::Rotate(w, Quaternion::Euler(0, 0, 90), 0.5f);
  run.Step(30);
  EXPECT_TRUE(Quaternion::Approximately(w.Rotation(), Quaternion::Euler(0, 0, 90)));
}

TEST(Tween, ScaleAndOtherValueTypes) {
  HeadlessRunner run;
  Transform& t = Object::Create("Button")->GetTransform();
  Tweens::Scale(t, 0.95f, 0.2f);
  // The delay matches the length of the uniform scale above, which also writes z. Run together,
  // the two would overwrite each other's z; in turn, z reaches 0.95 first and then goes to 3.
  Tweens::ScaleZ(t, 3, 0.2f).SetDelay(0.2f);
  run.Step(Frames(0.4));
  EXPECT_EQ(t.LocalScale(), Vector3(0.95f, 0.95f, 3));

  Color c = Color::Black();
  // The lambdas refer to locals of this test, which have to outlive the tweens. The 60 frames
  // stepped below see all four of them through to their ends.
  Tweens::To([&] { return c; }, [&](Color v) { c = v; }, Color(1, 0.5f, 0, 0), 1).SetEase(Ease::LINEAR);
  Vector2 v2;
  Tweens::To([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2(2, -2), 1).SetEase(Ease::LINEAR);
  Vector4 v4;
  Tweens::To([&] { return v4; }, [&](Vector4 v) { v4 = v; }, Vector4(4, 4, 4, 4), 1).SetEase(Ease::LINEAR);
  double d = 0;
  Tweens::To([&] { return d; }, [&](double v) { d = v; }, 8, 1).SetEase(Ease::LINEAR);
  run.Step(30);
  EXPECT_NEAR(c.r, 0.5f, 1e-4);
  EXPECT_NEAR(c.g, 0.25f, 1e-4);
  EXPECT_NEAR(c.a, 0.5f, 1e-4);
  EXPECT_NEAR(v2.y, -1, 1e-4);
  EXPECT_NEAR(v4.w, 2, 1e-4);
  EXPECT_NEAR(d, 4, 1e-4);
  run.Step(30);
  EXPECT_EQ(c, Color(1, 0.5f, 0, 0));
  EXPECT_EQ(d, 8.0);
}

TEST(Tween, OvershootingCurvesAreNotClamped) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Tweens::To(p, &Probe::Value, &Probe::SetValue, 10.0f, 1).SetEase(Ease::OUT_BACK);
  run.Step(30);
  // Out-back at half time is 1 - 2.70158 * 0.125 + 1.70158 * 0.25 = 1.0876975, times 10. A clamped
  // result would stop at 10.
  EXPECT_NEAR(p->value, 10.876975, 1e-3);
  run.Step(30);
  EXPECT_EQ(p->value, 10.0f);
}

TEST(Tween, AdvancesAfterUpdateInTheSameFrame) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  run.Step(1);  // Start
  p->seen.clear();
  // 60 units in 60 frames is one unit per frame, so the logged value tells how many times the
  // tween has advanced.
  Tween t = LinearValue(p, 60, 1);
  run.Step(1);
  ASSERT_EQ(p->seen.size(), 2u);
  EXPECT_EQ(p->seen[0], "update 0.000000") << "Update runs before the tweens";
  EXPECT_EQ(p->seen[1], "late 1.000000") << "LateUpdate sees the advanced value";

  // Made in Update, a tween advances in the same frame.
  t.Kill();
  p->value = 0;
  p->seen.clear();
  // Update logs before it calls this, so the entry "late 1.000000" can only come from the new
  // tween advancing between the two phases.
  p->on_update = [p] { LinearValue(p, 60, 1); };
  run.Step(1);
  EXPECT_EQ(p->seen.back(), "late 1.000000");
}

TEST(Tween, TweensMadeInCallbacksBeginWithTheNextFrame) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Tween second;
  LinearValue(p, 1, 0.5f).OnComplete([&] { second = LinearValue(p, 0, 0.5f); });
  run.Step(30);
  // The second tween is made during the tween step of frame 30 and does not advance in it: the
  // value is still exactly 1, and a full 30 frames follow.
  EXPECT_EQ(p->value, 1.0f);
  EXPECT_TRUE(second.IsActive());
  EXPECT_EQ(FramesToEnd(run, second), 30);
  EXPECT_EQ(p->value, 0.0f);
}

TEST(Tween, CallbacksMayKillOrCompleteTheirOwnTween) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Calls a_calls;
  Tween a = LinearValue(p, 1, 1);
  a_calls.Watch(a);
  // A tween holds one function per event, so this replaces the counter set by Watch and has to
  // count for itself. The same goes for the second tween below.
  a.OnUpdate([&] {
    ++a_calls.update;
    if (a_calls.update == 3) a.Kill();
  });
  run.Step(10);
  EXPECT_EQ(a_calls.update, 3);
  EXPECT_EQ(a_calls.kill, 1);
  EXPECT_EQ(a_calls.complete, 0);

  Calls b_calls;
  Tween b = LinearValue(p, 5, 1);
  b_calls.Watch(b);
  b.OnUpdate([&] {
    ++b_calls.update;
    // Completing from inside the tween's own update must still report completion and kill once
    // each, not again when the interrupted update returns.
    if (b_calls.update == 2) b.Complete();
  });
  run.Step(2);
  EXPECT_EQ(p->value, 5.0f);
  EXPECT_EQ(b_calls.complete, 1);
  EXPECT_EQ(b_calls.kill, 1);
  EXPECT_FALSE(b.IsActive());
}

TEST(Tween, RoutineAwaitsCompletion) {
  HeadlessRunner run;
  auto* p = Object::Create("P")->AddComponent<Probe>();
  Tween t = LinearValue(p, 1, 0.5f);
  p->StartRoutine(p->AwaitTween(t));
  run.Step(30);  // completes in frame 30's tween step, after routines ran
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(p->resumed.empty());
  run.Step(1);
  // The tween ends too late in frame 30 for its routines, so the waiter goes on one frame later.
  EXPECT_EQ(p->resumed, std::vector<uint64_t>{31});

  // A killed tween lets the waiter go on too.
  Tween k = LinearValue(p, 0, 5);
  p->StartRoutine(p->AwaitTween(k));
  run.Step(2);
  // Killed between frames, after frame 33: the waiter goes on in frame 34.
  k.Kill();
  run.Step(1);
  EXPECT_EQ(p->resumed, (std::vector<uint64_t>{31, 34}));
}

TEST(Tween, HandlesOfEndedOrEmptyTweensAreSafe) {
  HeadlessRunner run;
  Tween empty;
  EXPECT_FALSE(empty.IsActive());
  EXPECT_FALSE(bool(empty));
  // Setters on an empty handle do nothing but still return a handle, so a chain needs no check.
  // The callback fails the test if it is ever called.
  empty.SetEase(Ease::IN_BACK).SetLoops(3).SetDelay(1).OnComplete([] { FAIL(); });
  empty.Kill(true);
  empty.Pause();
  empty.Play();
  empty.Restart();
  EXPECT_EQ(empty.Duration(), 0.0f);

  auto* p = Object::Create("P")->AddComponent<Probe>();
  int completes = 0;
  Tween t = LinearValue(p, 1, 0.1f).OnComplete([&] { ++completes; });
  // A copy names the same tween, so it compares equal and goes inactive together with the
  // original.
  Tween copy = t;
  EXPECT_TRUE(copy == t);
  EXPECT_FALSE(copy == Tween());
  EXPECT_FLOAT_EQ(copy.Duration(), 0.1f);
  run.Step(6);
  EXPECT_FALSE(copy.IsActive());
  // Reset by hand, so that any write by a revived tween would show in the value.
  p->value = 0;
  copy.SetLoops(5).Play();
  copy.Restart();
  copy.Complete();
  run.Step(10);
  EXPECT_EQ(p->value, 0.0f) << "an ended tween is not revived";
  EXPECT_EQ(completes, 1);
}

TEST(Tween, NeedsARunningEngine) {
  LogCapture log;
  int sets = 0;
  // There is no HeadlessRunner in this test, so there is nothing to run the tween: the call logs
  // the reason and returns an inactive handle.
  Tween t = Tweens::To([] { return 0.0f; }, [&](float) { ++sets; }, 1.0f, 1);
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(log.Contains("Tweens need a running engine: the tween was not made"));
  EXPECT_EQ(Tweens::KillAll(), 0);
  EXPECT_EQ(sets, 0);
}

TEST(Tween, TheEngineShuttingDownEndsTweensQuietly) {
  int kills = 0;
  // Declared outside the block so that the handle outlives the engine.
  Tween t;
  {
    HeadlessRunner run;
    // Ten seconds long, so it is still running when the block ends after two frames. The kill
    // callback must not be called during the shutdown.
    t = Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 10).OnKill([&] { ++kills; });
    run.Step(2);
  }
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(kills, 0);
  t.Kill(true);  // safe after the engine is gone
}

}  // namespace
