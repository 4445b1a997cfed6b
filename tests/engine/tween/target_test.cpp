// Tweens and their targets: kill by target, ties to objects and components that are destroyed,
// and targets added the way other modules add theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/sequence.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "tests/engine/tween/tween_test_util.h"

namespace {

using namespace engine;
using namespace engine::testing;
using engine::testing::Calls;

// A component with a property the way an interface module's would be: a getter and a setter.
class Gauge : public Component {
  BRANNOC_COMPONENT(Gauge)
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float a) {
    alpha_ = a;
    ++sets;
  }
  int sets = 0;

 private:
  float alpha_ = 1;
};
BRANNOC_REGISTER_COMPONENT(Gauge) {}

// How another module adds a target: one function.
Tween Fade(Gauge& gauge, float alpha, float duration) {
  return Tweens::To(&gauge, &Gauge::Alpha, &Gauge::SetAlpha, alpha, duration);
}

TEST(Target, KillTweensOfOneTargetLeavesTheOthers) {
  HeadlessRunner run;
  Transform& a = Object::Create("A")->GetTransform();
  Transform& b = Object::Create("B")->GetTransform();
  Calls a1, a2, b1;
  Tween ta1 = Tweens::LocalMoveX(a, 1, 1);
  Tween ta2 = Tweens::Scale(a, 2, 1);
  Tween tb = Tweens::LocalMoveX(b, 1, 1);
  a1.Watch(ta1);
  a2.Watch(ta2);
  b1.Watch(tb);
  EXPECT_EQ(ta1.Target(), &a);
  run.Step(10);
  EXPECT_TRUE(Tweens::IsTweening(&a));
  float ax = a.LocalPosition().x;
  EXPECT_EQ(Tweens::KillTweensOf(&a), 2);
  EXPECT_FALSE(Tweens::IsTweening(&a));
  EXPECT_FALSE(ta1.IsActive());
  EXPECT_FALSE(ta2.IsActive());
  EXPECT_TRUE(tb.IsActive());
  run.Step(10);
  EXPECT_EQ(a.LocalPosition().x, ax);
  EXPECT_EQ(a1.complete + a2.complete, 0);
  EXPECT_EQ(a1.kill + a2.kill, 2);

  // With completion: the tweens of b jump to their ends first.
  EXPECT_EQ(Tweens::KillTweensOf(&b, true), 1);
  EXPECT_EQ(b.LocalPosition().x, 1.0f);
  EXPECT_EQ(b1.complete, 1);
  EXPECT_EQ(Tweens::KillTweensOf(&b), 0);
  EXPECT_EQ(Tweens::KillTweensOf(nullptr), 0);
}

TEST(Target, AnyIdSetWithSetTarget) {
  HeadlessRunner run;
  static const int kHud = 0;
  float v = 0;
  Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1).SetTarget(&kHud);
  Sequence s = Tweens::NewSequence();
  s.AppendInterval(1).SetTarget(&kHud);
  run.Step(3);
  EXPECT_EQ(Tweens::ActiveCount(), 2u);
  EXPECT_EQ(Tweens::KillTweensOf(&kHud), 2);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Target, KillAllCountsOnlyTweensStillInPlay) {
  HeadlessRunner run;
  Object* gone = Object::Create("Gone");
  Transform& kept = Object::Create("Kept")->GetTransform();
  Tweens::LocalMoveX(gone->GetTransform(), 1, 1);
  Tweens::LocalMoveX(kept, 1, 1);
  Sequence s = Tweens::NewSequence();
  s.Append(Tweens::LocalMoveY(kept, 1, 1));
  run.Step(2);
  DestroyImmediate(gone);
  EXPECT_EQ(Tweens::ActiveCount(), 2u) << "a sequence counts once, with its tweens";
  EXPECT_EQ(Tweens::KillAll(true), 2);
  EXPECT_EQ(kept.LocalPosition(), Vector3(1, 1, 0));
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Target, ATargetAddedByAnotherModuleInOneFunction) {
  HeadlessRunner run;
  auto* g = Object::Create("Panel")->AddComponent<Gauge>();
  int done = 0;
  Fade(*g, 0, 0.3f).SetEase(Ease::LINEAR).OnComplete([&] { ++done; });
  run.Step(9);
  EXPECT_NEAR(g->Alpha(), 0.5f, 1e-4);
  EXPECT_TRUE(Tweens::IsTweening(g));
  // Stop the tweens on the panel without completing, then fade back.
  EXPECT_EQ(Tweens::KillTweensOf(g), 1);
  Fade(*g, 1, 0.3f);
  run.Step(18);
  EXPECT_EQ(g->Alpha(), 1.0f);
  EXPECT_EQ(done, 0);
}

TEST(Target, DestroyedTargetStopsWithoutItsSetterOrCallbacks) {
  HeadlessRunner run;
  Object* panel = Object::Create("Panel");
  auto* g = panel->AddComponent<Gauge>();
  Calls calls;
  Tween fade = Fade(*g, 0, 1);
  calls.Watch(fade);
  Transform& body = panel->GetTransform();
  Calls move_calls;
  Tween move = Tweens::LocalMoveX(body, 5, 1);
  move_calls.Watch(move);
  run.Step(10);
  int sets = g->sets;
  EXPECT_EQ(sets, 10);
  Destroy(panel);  // at the end of the next frame
  run.Step(1);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(move.IsActive());
  run.Step(60);
  EXPECT_EQ(calls.complete + calls.kill + move_calls.complete + move_calls.kill, 0);
  EXPECT_EQ(calls.update, 11) << "updates stop with the target";
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
  fade.Kill(true);
  move.Complete();
  EXPECT_EQ(calls.complete + move_calls.complete, 0);
}

TEST(Target, DestroyedInTheSameUpdateBeforeItsTurn) {
  HeadlessRunner run;
  Object* victim = Object::Create("Victim");
  auto* g = victim->AddComponent<Gauge>();
  int sets_before = -1;
  // The first tween's update destroys the second one's target at once.
  Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 1).OnUpdate([&] {
    if (victim) {
      sets_before = g->sets;
      DestroyImmediate(victim);
      victim = nullptr;
    }
  });
  int complete = 0;
  Tween fade = Fade(*g, 0, 1).OnComplete([&] { ++complete; });
  Ref<Gauge> ref = g;
  run.Step(1);
  EXPECT_EQ(sets_before, 0);
  EXPECT_FALSE(ref) << "destroyed";
  EXPECT_FALSE(fade.IsActive());
  run.Step(70);
  EXPECT_EQ(complete, 0);
}

TEST(Target, ACallbackThatDestroysItsOwnTargetEndsTheTween) {
  HeadlessRunner run;
  Object* panel = Object::Create("Panel");
  auto* g = panel->AddComponent<Gauge>();
  int kills = 0;
  // The panel is destroyed when its fade ends: the kill callback belongs to the dead target.
  Fade(*g, 0, 0.2f).OnComplete([panel] { DestroyImmediate(panel); }).OnKill([&] { ++kills; });
  run.Step(12);
  EXPECT_EQ(kills, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Target, InASequenceOnlyTheTweenOfTheDestroyedTargetStops) {
  HeadlessRunner run;
  Object* a = Object::Create("A");
  Transform& b = Object::Create("B")->GetTransform();
  auto* g = a->AddComponent<Gauge>();
  Sequence s = Tweens::NewSequence();
  Tween fade = Fade(*g, 0, 1);
  s.Append(fade).Join(Tweens::LocalMoveX(b, 2, 1).SetEase(Ease::LINEAR));
  int done = 0;
  s.OnComplete([&] { ++done; });
  run.Step(30);
  Ref<Gauge> ref = g;
  DestroyImmediate(a);
  run.Step(30);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(b.LocalPosition().x, 2.0f);
  EXPECT_EQ(done, 1);
}

TEST(Target, LinkToAnObjectEndsAPlainTween) {
  HeadlessRunner run;
  Object* owner = Object::Create("Owner");
  float v = 0;
  int sets = 0;
  Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; ++sets; }, 1.0f, 1).SetLink(owner);
  run.Step(5);
  DestroyImmediate(owner);
  run.Step(5);
  EXPECT_EQ(sets, 5);
  EXPECT_FALSE(t.IsActive());
}


// A component that drops another object's body: the tween's target is the body, its owner is
// this component (SetLink), and its completion reaches the component.
class Lander : public Component {
  BRANNOC_COMPONENT(Lander)
 public:
  Tween Drop(Transform& body, int& landings) {
    return Tweens::MoveZ(body, 10, 1).SetEase(Ease::LINEAR).SetLink(this).OnComplete([this, &landings] {
      ++landed;
      ++landings;
    });
  }
  int landed = 0;
};
BRANNOC_REGISTER_COMPONENT(Lander) {}

// Which of the two dies first, and how.
struct OwnerCase {
  const char* name;
  bool body_first;
  bool immediate;
};

class TargetAndOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(TargetAndOwner, TheTweenEndsWithWhicheverDiesFirst) {
  const OwnerCase& c = GetParam();
  HeadlessRunner run;
  Object* body = Object::Create("Body");
  Object* owner = Object::Create("Owner");
  Lander* lander = owner->AddComponent<Lander>();
  int landings = 0;
  Tween drop = lander->Drop(body->GetTransform(), landings);
  Ref<Object> body_ref = body;
  run.Step(15);  // a quarter of the way
  auto kill = [&](Object* o) { c.immediate ? DestroyImmediate(o) : Destroy(o); };

  kill(c.body_first ? body : owner);
  run.Step(1);
  EXPECT_FALSE(drop.IsActive());
  if (!c.body_first) {
    // The body lives on, where the tween left it: Destroy lets the owner see its frame out.
    float z = body->GetTransform().Position().z;
    EXPECT_NEAR(z, (c.immediate ? 15 : 16) * 10 / 60.0f, 1e-4f);
    run.Step(60);  // past the end
    EXPECT_EQ(body->GetTransform().Position().z, z);
  } else {
    run.Step(60);  // the tween would write into the freed body here
  }
  EXPECT_EQ(landings, 0) << "no completion after either end";

  // Then the other one goes too: nothing is left running.
  if (c.body_first) kill(owner);
  else kill(body);
  run.Step(2);
  EXPECT_FALSE(body_ref);
  EXPECT_EQ(landings, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Target, TargetAndOwner,
                         ::testing::Values(OwnerCase{"BodyDestroyedFirst", true, false},
                                           OwnerCase{"BodyDestroyedImmediatelyFirst", true, true},
                                           OwnerCase{"OwnerDestroyedFirst", false, false},
                                           OwnerCase{"OwnerDestroyedImmediatelyFirst", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Target, AComponentOwnerEndsTheTweenWhileItsObjectLives) {
  HeadlessRunner run;
  Transform& body = Object::Create("Body")->GetTransform();
  Object* owner = Object::Create("Owner");
  Lander* lander = owner->AddComponent<Lander>();
  int landings = 0;
  Tween drop = lander->Drop(body, landings);
  run.Step(30);
  Destroy(lander);  // the component only: its object stays
  run.Step(1);
  EXPECT_FALSE(drop.IsActive());
  run.Step(60);
  EXPECT_EQ(landings, 0);
  EXPECT_NEAR(body.Position().z, 31 * 10 / 60.0f, 1e-4f) << "the frame of the destruction still moves it";
}

TEST(Target, LinksAddUpAndTheSameLinkTwiceIsOne) {
  HeadlessRunner run;
  Object* a = Object::Create("A");
  Object* b = Object::Create("B");
  Transform& body = Object::Create("Body")->GetTransform();
  Tween t = Tweens::LocalMoveX(body, 1, 1).SetLink(a).SetLink(b).SetLink(a).SetLink(&body);
  run.Step(5);
  EXPECT_TRUE(t.IsActive());
  DestroyImmediate(b);
  EXPECT_FALSE(t.IsActive()) << "any one of its links ends it";
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

}  // namespace
