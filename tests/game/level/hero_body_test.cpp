// The hero's body on the real engine, from the real hero template: what it reports touching, the
// near-miss volume, the ragdoll thrown toward the camera, the animator's start animation, boredom,
// and the template's figure being the engine's ragdoll.
#include <cmath>
#include <string>

#include "engine/physics/ragdoll.h"
#include "game/level/finish_line.h"
#include "game/level/hero_boredom_timer.h"
#include "hero_fixture.h"

namespace Brannoc {
namespace {

using HeroBodyTest = HeroFixture;

// The walls at 10 and 20 both stand inside the first dash, which runs from 0 to 28, yet a single
// report is expected. The handler stops listening after the first solid hit and listens again when
// the next dash starts.
TEST_F(HeroBodyTest, OnlyTheFirstSolidContactOfADashIsReported) {
  engine::Object* first = Wall(10);
  Wall(20);
  Tap();
  // Land steps one frame before it looks at IsMoving. The tap is only taken up in that frame, so
  // without it the wait would end at once on a hero that has not started yet.
  ASSERT_TRUE(Land());
  ASSERT_EQ(collided_.size(), 1u);
  EXPECT_EQ(collided_[0], first);
  EXPECT_FALSE(first->GetComponent<engine::BoxCollider>()->Enabled()) << "the piece that was hit still collides";
  EXPECT_TRUE(Collision()->IsBlock());
  // The next dash re-arms the reports.
  Wall(40);
  Tap();
  ASSERT_TRUE(Land());
  // The fixture's list is not cleared between dashes, so 2 means one report from each dash.
  EXPECT_EQ(collided_.size(), 2u);
}

TEST_F(HeroBodyTest, AThinPieceIsHitEvenWhenTheDashStepsPastItBetweenPhysicsSteps) {
  engine::Object* thin = Wall(14, 0.02f);
  Tap();
  ASSERT_TRUE(Land());
  ASSERT_EQ(collided_.size(), 1u);
  EXPECT_EQ(collided_[0], thin);
}

TEST_F(HeroBodyTest, AClearDashTouchesNothing) {
  // Centred at x 3.5 with width 1, the piece spans x 3 to 4.
  Wall(14, 1, 3.5f, 1);  // beside the road's middle, clear of the body
  Tap();
  ASSERT_TRUE(Land());
  EXPECT_TRUE(collided_.empty());
}

// Triggers are exempt from the one-report limit of solid pieces: both are crossed in the same dash
// and both must be reported.
TEST_F(HeroBodyTest, EveryTriggerContactIsReported) {
  Wall(8, 0.5f, 0, 8, true);
  Wall(18, 0.5f, 0, 8, true);
  Tap();
  ASSERT_TRUE(Land());
  EXPECT_EQ(collided_.size(), 2u);
}

TEST_F(HeroBodyTest, ANearMissSlowsTimeAndShowsAfterTheLanding) {
  CustomCollider* so_close = Collision()->SoCloseCollider.Get();
  ASSERT_TRUE(so_close);
  // A piece passing just beside the body: inside the near-miss volume, clear of the capsule.
  Wall(14, 1, 1.0f, 0.4f);
  Tap();
  Step(3);
  // The limit of 60 frames outlasts a dash at normal speed, about 36 frames, so the wait can only
  // run out if the near miss never slowed time.
  bool slowed = run_.StepUntil([] { return engine::Time::TimeScale() < 1; }, 60);
  // The flag has to be read before the landing, because the landing clears it, as checked below.
  EXPECT_TRUE(so_close->SoClose);
  EXPECT_TRUE(slowed) << "a near miss outside fever slows time";
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), Slow()->SlowMoCoeff);
  // Slow motion stretches the dash: at a scale of 0.05, one second of game time takes 20 s of
  // frames. Land's default of 600 frames could run out, hence the larger limit.
  ASSERT_TRUE(Land(6000));
  EXPECT_TRUE(collided_.empty());
  EXPECT_FALSE(so_close->SoClose) << "the exclamation at the landing refreshes the volume";
  EXPECT_TRUE(so_close->Collider->Enabled());
}

// Same piece and place as in the near-miss test above, so the tag is the only difference. The
// volume still notices the piece, but the clock stays at 1.
TEST_F(HeroBodyTest, ANearMissOnAPooledPropDoesNotSlowTime) {
  engine::Object* prop = Wall(14, 1, 1.0f, 0.4f);
  prop->SetTag("PoolObject");
  Tap();
  // Twenty frames reach past the middle of the 36-frame dash without landing, so the flag is still
  // set when it is read.
  Step(20);
  EXPECT_TRUE(Collision()->SoCloseCollider->SoClose);
  EXPECT_EQ(engine::Time::TimeScale(), 1);
}

TEST_F(HeroBodyTest, TheThrowImpulseHasItsFloors) {
  struct Case {
    engine::Vector3 to_camera, expected;
  };
  // A weak push is raised to at least 184 up and 192 toward negative z. In the second case 300 and
  // -400 already exceed both floors and pass unchanged. In the third, the sideways 7 becomes 0
  // under the second argument {0, 1, 1}, while y and z, both 0, take the floors.
  const Case cases[] = {{{0, 5, -10}, {0, 184, -192}}, {{0, 300, -400}, {0, 300, -400}}, {{7, 0, 0}, {0, 184, -192}}};
  for (const Case& c : cases) {
    engine::Vector3 f = HeroRagdoll::ThrowImpulse(c.to_camera, {0, 1, 1});
    EXPECT_EQ(f.x, c.expected.x);
    EXPECT_EQ(f.y, c.expected.y);
    EXPECT_EQ(f.z, c.expected.z);
  }
}

TEST_F(HeroBodyTest, TheDeadBodyFliesToTheScreenThenFallsAwayAndComesBackOnReset) {
  int dead = 0;
  hero_->DeadCompleteEvent.Add([&] { ++dead; });
  HeroRagdoll* ragdoll = Ragdoll();
  ASSERT_TRUE(ragdoll);
  engine::Rigidbody* pelvis = ragdoll->MainRigidbody.Get();
  ASSERT_TRUE(pelvis);
  // Taken before the death, since the flight moves the pelvis and the reset must bring it back to
  // this local position.
  const engine::Vector3 rest = pelvis->GetTransform().LocalPosition();
  EXPECT_TRUE(pelvis->IsKinematic());

  hero_->Die();
  EXPECT_TRUE(ragdoll->IsFlying);
  EXPECT_FALSE(pelvis->IsKinematic());
  // The animator has to be off during the flight, or its poses would compete with the physics for
  // the same bones.
  EXPECT_FALSE(Anim()->Enabled());
  const float camera_z = camera_->MainCamera()->GetTransform().Position().z;
  ASSERT_TRUE(run_.StepUntil([&] { return dead > 0; }, 240)) << "the body never reached the screen";
  EXPECT_EQ(dead, 1);
  // The event is raised once the pelvis is nearer to the camera along z than MinDistToCamera.
  EXPECT_LT(pelvis->GetTransform().Position().z - camera_z, ragdoll->MinDistToCamera);
  EXPECT_GT(pelvis->GetTransform().Position().y, 1) << "thrown up toward the camera, not along the road";
  run_.AdvanceSeconds(1.8f);
  EXPECT_FALSE(ragdoll->GetObject().ActiveSelf()) << "the dead sequence hides the body";

  hero_->ResetForStart();
  EXPECT_TRUE(ragdoll->GetObject().ActiveInHierarchy());
  // Kinematic bodies and disabled colliders hand the bones back to the animator. Leaving either in
  // the ragdoll state would let physics move the living hero or make its limbs hit obstacles.
  EXPECT_TRUE(pelvis->IsKinematic());
  EXPECT_EQ(pelvis->GetTransform().LocalPosition().z, rest.z);
  for (const auto& c : ragdoll->RagdollColliders) EXPECT_FALSE(c->Enabled());
}

TEST_F(HeroBodyTest, AStuckBodyHitsTheScreenAfterTheFlightTimeLimit) {
  int dead = 0;
  hero_->DeadCompleteEvent.Add([&] { ++dead; });
  // A ceiling and a wall behind the hero hold the body back.
  engine::Object* cage = engine::Object::Create("Cage");
  cage->GetTransform().SetPosition({0, 2.6f, -1});
  cage->AddComponent<engine::BoxCollider>()->SetSize({8, 0.5f, 6});
  engine::Object* back = engine::Object::Create("Back");
  back->GetTransform().SetPosition({0, 1.5f, -1.5f});
  back->AddComponent<engine::BoxCollider>()->SetSize({8, 3, 0.5f});
  hero_->Die();
  // StepUntil gives up after 600 frames, or 10 s, and the result is folded into 0 for success and
  // -1 for running out.
  const int frames = run_.StepUntil([&] { return dead > 0; }, 600) ? 0 : -1;
  EXPECT_EQ(frames, 0) << "a held-up body never led on";
}

TEST_F(HeroBodyTest, TheStartAnimationReportsItsEndThroughTheAnimator) {
  int complete = 0;
  hero_->JumpCompleteEvent.Add([&] { ++complete; });
  hero_->SetupBeforeStart();
  EXPECT_FALSE(hero_->bJumpComplete);
  // The two advances bracket the end of the animation: nothing by 0.9 s, exactly one event by 1.2
  // s.
  run_.AdvanceSeconds(0.9f);
  EXPECT_EQ(complete, 0);
  run_.AdvanceSeconds(0.3f);
  EXPECT_EQ(complete, 1);
  EXPECT_TRUE(hero_->bJumpComplete);
}

TEST_F(HeroBodyTest, BoredomRepeatsEvery13SecondsOnTheStartScreenAndNotOnTheNextOne) {
  int bored = 0;
  std::string shown;
  // Counts entries into the state, not frames spent in it. During a crossfade the incoming state
  // is taken as the shown one, so an entry counts as soon as the blend begins, and remembering the
  // last name stops it counting again on the next frame.
  auto count = [&] {
    std::string now = Anim()->IsInTransition() ? Anim()->GetNextStateInfo().Name : Anim()->GetCurrentStateInfo().Name;
    if (now == "Bored" && shown != "Bored") ++bored;
    shown = now;
  };
  hero_->ResetForStart();
  // About 774 frames pass here, just short of 13 s, which is frame 780. The next 12 cross it, and
  // another 780 cross the second mark at 26 s.
  for (int i = 0; i < int(12.9f * 60); ++i, Step()) count();
  EXPECT_EQ(bored, 0);
  for (int i = 0; i < 12; ++i, Step()) count();
  EXPECT_EQ(bored, 1);
  for (int i = 0; i < 13 * 60; ++i, Step()) count();
  EXPECT_EQ(bored, 2);
  hero_->SetToNextLevel();
  // A wait of 27 s is longer than two boredom periods, so a timer left running would show up in
  // the count.
  for (int i = 0; i < 27 * 60; ++i, Step()) count();
  EXPECT_EQ(bored, 2);
}

TEST_F(HeroBodyTest, TheTemplatesFigureIsTheEnginesRagdoll) {
  // A fresh copy, before the animator has posed it.
  engine::Object* fresh = engine::Instantiate(*bundle_.Load("hero_Hero.json"));
  fresh->GetTransform().SetPosition({0, 0, 100});
  HeroRagdoll* ragdoll = fresh->GetComponentInChildren<HeroRagdoll>();
  ASSERT_TRUE(ragdoll);
  engine::Object* probe = engine::Object::Create("Probe");
  probe->GetTransform().SetPosition(ragdoll->GetTransform().Position());
  // Builds a reference ragdoll at the same world position as the template's figure, so the bodies
  // can be compared directly by position. The template must match these settings and also the
  // order of the bodies, since the pairs below are matched by index.
  engine::RagdollDesc desc;
  desc.TotalMass = 20;
  desc.Kinematic = true;
  desc.CollidersEnabled = false;
  engine::Ragdoll built = engine::BuildRagdoll(probe->GetTransform(), desc);
  ASSERT_EQ(ragdoll->RagdollRigidbodies.size(), built.Bodies.size());
  for (size_t i = 0; i < built.Bodies.size(); ++i) {
    engine::Rigidbody* mine = ragdoll->RagdollRigidbodies[i].Get();
    engine::Rigidbody* theirs = built.Bodies[i].Get();
    ASSERT_TRUE(mine && theirs);
    SCOPED_TRACE(theirs->GetObject().Name());
    EXPECT_EQ(mine->GetObject().Name(), theirs->GetObject().Name());
    EXPECT_NEAR((mine->GetTransform().Position() - theirs->GetTransform().Position()).Magnitude(), 0, 1e-4f);
    EXPECT_NEAR(mine->Mass(), theirs->Mass(), 1e-5f);
    auto* c1 = mine->GetComponent<engine::CapsuleCollider>();
    auto* c2 = theirs->GetComponent<engine::CapsuleCollider>();
    ASSERT_TRUE(c1 && c2);
    EXPECT_FLOAT_EQ(c1->Radius(), c2->Radius());
    EXPECT_FLOAT_EQ(c1->Height(), c2->Height());
    EXPECT_EQ(c1->Direction(), c2->Direction());
    auto* j1 = mine->GetComponent<engine::Joint>();
    auto* j2 = theirs->GetComponent<engine::Joint>();
    // A body without a joint is allowed only if its counterpart has none either. The joint checks
    // are skipped for such a pair.
    ASSERT_EQ(bool(j1), bool(j2));
    if (!j1) continue;
    EXPECT_EQ(j1->JointKind(), j2->JointKind());
    EXPECT_NEAR((j1->Anchor - j2->Anchor).Magnitude(), 0, 1e-4f);
    EXPECT_NEAR((j1->Axis - j2->Axis).Magnitude(), 0, 1e-6f);
    EXPECT_EQ(j1->ConnectedBody->GetObject().Name(), j2->ConnectedBody->GetObject().Name());
  }
}

}  // namespace
}  // namespace Brannoc

namespace Brannoc {
namespace {

// Every clip turns each bone about its joint: the joint's two ends stay together through every
// clip, so no limb comes off the figure while it animates.
TEST_F(HeroBodyTest, EveryClipKeepsTheLimbsOnTheirJoints) {
  HeroRagdoll* ragdoll = Ragdoll();
  ASSERT_TRUE(ragdoll);
  // The rest layout, from a fresh copy that no animator has posed yet.
  engine::Object* fresh = engine::Instantiate(*bundle_.Load("hero_Hero.json"));
  std::vector<engine::Vector3> rest;
  // The index is shared with the live hero's list, which comes from the same template, so rest[i]
  // belongs to bone i there.
  for (auto& rb : fresh->GetComponentInChildren<HeroRagdoll>()->RagdollRigidbodies)
    rest.push_back(rb->GetTransform().LocalPosition());
  engine::Destroy(fresh);

  for (const char* state : {"Idle", "Bored", "Dash", "DashFever", "Fly", "Win", "StartOver"}) {
    SCOPED_TRACE(state);
    Anim()->Play(state);
    float worst = 0;
    std::string where;
    // Each state is sampled for 150 frames, or 2.5 s, and only the widest gap is kept, with the
    // bone and frame where it occurred.
    for (int frame = 0; frame < 150; ++frame) {
      Step();
      for (size_t i = 0; i < ragdoll->RagdollRigidbodies.size(); ++i) {
        engine::Rigidbody* bone = ragdoll->RagdollRigidbodies[i].Get();
        engine::Joint* joint = bone->GetComponent<engine::Joint>();
        if (!joint) continue;
        const engine::Vector3 own = bone->GetTransform().TransformPoint(joint->Anchor);
        // Where the parent expects the joint: the bone's rest position plus the anchor, carried by
        // the parent's current pose. Adding them directly holds only while bones rest unrotated
        // and unscaled relative to their parents. With an anchor 0.2 above the bone's origin, a
        // clip that turns the bone 90 degrees without moving it opens a gap of about 0.28.
        const engine::Vector3 parents =
            bone->GetTransform().Parent()->TransformPoint(rest[i] + joint->Anchor);
        const float gap = (own - parents).Magnitude();
        if (gap > worst) {
          worst = gap;
          where = bone->GetObject().Name() + " at frame " + std::to_string(frame);
        }
      }
    }
    EXPECT_LT(worst, 0.03f) << where;
  }
}

}  // namespace
}  // namespace Brannoc

namespace Brannoc {
namespace {

TEST_F(HeroBodyTest, ABoredomWaitThatIsNotPositiveIsLoggedAndNeverFires) {
  BoredomTimer* boredom = hero_->BoredomTimer.Get();
  ASSERT_TRUE(boredom);
  // Set before the reset, which is where the wait is checked and the line is logged.
  boredom->TimeBetween = 0;
  engine::LogCapture log;
  hero_->ResetForStart();
  EXPECT_TRUE(log.Contains("BoredomTimer Model: time between 0.000000 is not a positive number of seconds; the hero does not get bored"));
  Step(60);
  EXPECT_FALSE(boredom->IsInvoking());
  EXPECT_NE(Anim()->GetCurrentStateInfo().Name, "Bored");
}

}  // namespace
}  // namespace Brannoc

namespace Brannoc {
namespace {

// The hero's touch switches off a solid collider it hits; the finish line's own box must survive
// the touch, or the break that the touch leads to is ignored.
TEST_F(HeroBodyTest, RunningThroughTheFinishLineReportsItWhileItCanStillBreak) {
  auto t = bundle_.Load("course_FinishPoint.json");
  ASSERT_TRUE(t);
  engine::Object* line = engine::Instantiate(*t);
  // At z 28 the line stands where the first dash lands.
  line->GetTransform().SetPosition({0, 0.52f, 28});
  FinishLine* finish = line->GetComponent<FinishLine>();
  ASSERT_TRUE(finish);
  // The break is called from inside the collision report, the moment at which the touch could
  // already have switched the box off.
  Collision()->CollidedEvent.Add([&](engine::Object* o) {
    if (o->CompareTag("PoolObject")) finish->BreakFinishLine();
  });
  Tap();
  ASSERT_TRUE(Land());
  Step(5);
  EXPECT_TRUE(finish->IsInit) << "the hero's touch left the finish line unable to break";
}

}  // namespace
}  // namespace Brannoc
