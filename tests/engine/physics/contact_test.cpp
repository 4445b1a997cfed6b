// Contacts and triggers as components hear them.
#include <cmath>
#include <vector>

#include "physics_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

TEST_F(PhysicsTest, ContactBeginsOnceAndAgainAfterASeparation) {
  Object* ground = Ground();
  Object* ball = Ball("Ball", {0, 2, 0});
  auto* ball_probe = ball->AddComponent<ContactProbe>();
  auto* ground_probe = ground->AddComponent<ContactProbe>();
  Steps(100);  // falls, lands, rests
  ASSERT_EQ(ball_probe->Count("enter"), 1);
  EXPECT_EQ(ball_probe->Count("exit"), 0);
  EXPECT_EQ(ground_probe->Count("enter", "Ball"), 1);

  const Collision& c = ball_probe->heard[0].collision;
  EXPECT_EQ(c.Object, ground);
  EXPECT_EQ(c.Rigidbody, nullptr);
  EXPECT_EQ(c.ThisCollider, ball->GetComponent<Collider>());
  EXPECT_NEAR(c.Point.y, 0, 0.05f);
  EXPECT_GT(c.Normal.y, 0.99f);  // from the ground towards the ball
  // Dropped 1.5 units: it met the ground at about sqrt(2 g h) and the ground came up at it.
  EXPECT_NEAR(c.RelativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.3f);
  EXPECT_GT(c.Impulse.y, 0);
  // The ground hears the same contact the other way round.
  const Collision& back = ground_probe->heard[0].collision;
  EXPECT_EQ(back.Object, ball);
  EXPECT_LT(back.Normal.y, -0.99f);
  EXPECT_NEAR(back.RelativeVelocity.y, -c.RelativeVelocity.y, 1e-4f);

  // Lifted off: the pair ends; dropped again: it begins anew.
  ball->GetTransform().SetPosition({0, 1.5f, 0});
  Steps(1);
  EXPECT_EQ(ball_probe->Count("exit"), 1);
  EXPECT_EQ(ground_probe->Count("exit", "Ball"), 1);
  Steps(100);
  EXPECT_EQ(ball_probe->Count("enter"), 2);
  EXPECT_EQ(ground_probe->Count("enter"), 2);
  EXPECT_EQ(ball_probe->Count("exit"), 1);
}

TEST_F(PhysicsTest, TriggerReportsOneEntryPerPass) {
  Object* gate = Object::Create("Gate");
  auto* zone = gate->AddComponent<BoxCollider>();
  zone->SetSize({2, 2, 2});
  zone->SetIsTrigger(true);
  auto* gate_probe = gate->AddComponent<ContactProbe>();
  Object* runner = Ball("Runner", {0, 0, -5}, 0.5f, true);
  auto* runner_probe = runner->AddComponent<ContactProbe>();
  // Through the gate and back, twice, 0.25 units a step.
  float z = -5;
  for (int pass = 0; pass < 4; ++pass) {
    float dir = pass % 2 == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 40; ++i) {
      z += 0.25f * dir;
      runner->GetTransform().SetPosition({0, 0, z});
      Steps(1);
    }
  }
  EXPECT_EQ(gate_probe->Count("trigger enter", "Runner"), 4);
  EXPECT_EQ(gate_probe->Count("trigger exit", "Runner"), 4);
  EXPECT_EQ(runner_probe->Count("trigger enter", "Gate"), 4);
  EXPECT_EQ(runner_probe->Count("trigger exit", "Gate"), 4);
  EXPECT_EQ(gate_probe->Count("enter") + runner_probe->Count("enter"), 0);  // triggers are not contacts
  // In strict turns.
  for (size_t i = 0; i < gate_probe->heard.size(); ++i)
    EXPECT_EQ(gate_probe->heard[i].what, i % 2 == 0 ? "trigger enter" : "trigger exit");
}

TEST_F(PhysicsTest, TriggersNeverPush) {
  Object* zone = Object::Create("Zone");
  zone->GetTransform().SetPosition({0, 2, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({4, 1, 4});
  box->SetIsTrigger(true);
  auto* zone_probe = zone->AddComponent<ContactProbe>();
  Object* ball = Ball("Ball", {0, 5, 0});
  Steps(60);  // 1.2 s of free fall, through the zone
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->Velocity().y, -9.81f * 1.2f, 1e-2f);
  EXPECT_EQ(zone_probe->Count("trigger enter", "Ball"), 1);
  EXPECT_EQ(zone_probe->Count("trigger exit", "Ball"), 1);
}

TEST_F(PhysicsTest, KinematicMoverEnteringAKinematicObstacleIsReported) {
  Object* bar = Box("Bar", {0, 1, 3}, {4, 0.5f, 0.5f}, true);
  auto* bar_probe = bar->AddComponent<ContactProbe>();
  Object* hero = Ball("Hero", {0, 1, 0}, 0.5f, true);
  auto* hero_probe = hero->AddComponent<ContactProbe>();
  Object* post = Object::Create("Post");  // static
  post->GetTransform().SetPosition({0, 1, 7});
  post->AddComponent<BoxCollider>();
  for (int i = 1; i <= 40; ++i) {
    hero->GetTransform().SetPosition({0, 1, 0.2f * float(i)});
    Steps(1);
  }
  EXPECT_EQ(hero_probe->Count("enter", "Bar"), 1);
  EXPECT_EQ(hero_probe->Count("exit", "Bar"), 1);
  EXPECT_EQ(bar_probe->Count("enter", "Hero"), 1);
  // Kinematic against static is reported too, and nothing pushed anything.
  EXPECT_EQ(hero_probe->Count("enter", "Post"), 1);
  EXPECT_EQ(bar->GetTransform().Position(), Vector3(0, 1, 3));
  EXPECT_EQ(hero->GetTransform().Position(), Vector3(0, 1, 8));
  // The hero was moving into the bar at 10 units a second.
  EXPECT_NEAR(hero_probe->heard[0].collision.RelativeVelocity.z, -10, 0.1f);
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverMeet) {
  Object* a = Object::Create("A");
  a->AddComponent<BoxCollider>();
  auto* probe = a->AddComponent<ContactProbe>();
  Object* b = Object::Create("B");
  b->GetTransform().SetPosition({0.5f, 0, 0});
  b->AddComponent<BoxCollider>()->SetIsTrigger(true);
  Steps(5);
  EXPECT_TRUE(probe->heard.empty());
}

TEST_F(PhysicsTest, ChildColliderContactsReachTheBodyObjectToo) {
  Ground();
  Object* cart = Object::Create("Cart");
  cart->GetTransform().SetPosition({0, 2, 0});
  cart->AddComponent<Rigidbody>();
  auto* cart_probe = cart->AddComponent<ContactProbe>();
  Object* wheel = Object::Create("Wheel", &cart->GetTransform());
  wheel->GetTransform().SetLocalPosition({0, -0.5f, 0});
  wheel->AddComponent<SphereCollider>();
  auto* wheel_probe = wheel->AddComponent<ContactProbe>();
  Steps(80);
  EXPECT_EQ(wheel_probe->Count("enter", "Ground"), 1);
  EXPECT_EQ(cart_probe->Count("enter", "Ground"), 1);
  EXPECT_EQ(cart_probe->heard[0].collision.ThisCollider, wheel->GetComponent<Collider>());
}

TEST_F(PhysicsTest, DisablingAColliderInItsOwnCallbackIsSafe) {
  Ground();
  Object* ball = Ball("Ball", {0, 1, 0});
  auto* probe = ball->AddComponent<ContactProbe>();
  probe->on_enter = [](ContactProbe& p, const Collision& c) { c.ThisCollider->SetEnabled(false); };
  Steps(40);
  // One begin, then the end its disabling made; the ball fell through the ground meanwhile.
  ASSERT_EQ(probe->heard.size(), 2u);
  EXPECT_EQ(probe->heard[0].what, "enter");
  EXPECT_EQ(probe->heard[1].what, "exit");
  EXPECT_LT(ball->GetTransform().Position().y, 0);

  // Enabled again while it overlaps the ground: a new begin, and it is pushed out.
  probe->on_enter = nullptr;
  ball->GetTransform().SetPosition({0, 0.3f, 0});
  ball->GetComponent<Rigidbody>()->SetVelocity({});
  ball->GetComponent<Collider>()->SetEnabled(true);
  Steps(60);
  EXPECT_EQ(probe->Count("enter"), 2);
  EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, DisablingOrDestroyingTheOtherColliderInACallbackIsSafe) {
  Object* hero = Ball("Hero", {0, 1, 0}, 0.5f, true);
  auto* hero_probe = hero->AddComponent<ContactProbe>();
  Object* piece = Box("Piece", {0, 1, 2}, Vector3::One(), true);
  auto* piece_probe = piece->AddComponent<ContactProbe>();
  Ref<Object> other = Box("Other", {0.5f, 1, 2}, Vector3::One(), true);
  // The hero switches off what it hits first and destroys the rest.
  hero_probe->on_enter = [](ContactProbe& p, const Collision& c) {
    if (c.Object->Name() == "Piece") c.Collider->SetEnabled(false);
    else DestroyImmediate(c.Object);
  };
  for (int i = 1; i <= 20; ++i) {
    hero->GetTransform().SetPosition({0, 1, 0.1f * float(i)});
    Steps(1);
  }
  EXPECT_EQ(hero_probe->Count("enter", "Piece"), 1);
  EXPECT_EQ(hero_probe->Count("enter", "Other"), 1);
  EXPECT_FALSE(other);  // destroyed
  // The piece heard both the begin and the end its disabling made.
  EXPECT_EQ(piece_probe->Count("enter", "Hero"), 1);
  EXPECT_EQ(piece_probe->Count("exit", "Hero"), 1);
  EXPECT_FALSE(piece->GetComponent<Collider>()->Enabled());
}

TEST_F(PhysicsTest, AColliderTurnedTriggerEndsItsContactsAndReportsPasses) {
  Object* ground = Ground();
  Object* ball = Ball("Ball", {0, 1, 0});
  auto* probe = ball->AddComponent<ContactProbe>();
  Steps(40);
  ASSERT_EQ(probe->Count("enter", "Ground"), 1);
  ground->GetComponent<Collider>()->SetIsTrigger(true);
  Steps(3);
  // The contact ended as a contact; the ball, inside the ground now, is passing through it.
  EXPECT_EQ(probe->Count("exit", "Ground"), 1);
  EXPECT_EQ(probe->Count("trigger enter", "Ground"), 1);
  EXPECT_LT(ball->GetComponent<Rigidbody>()->Velocity().y, -0.1f);
}

TEST_F(PhysicsTest, DeactivatingTheObjectEndsItsPairs) {
  Object* zone = Object::Create("Zone");
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({4, 4, 4});
  auto* zone_probe = zone->AddComponent<ContactProbe>();
  Object* mover = Ball("Mover", {0, 0, 0}, 0.5f, true);
  Steps(2);
  EXPECT_EQ(zone_probe->Count("trigger enter", "Mover"), 1);
  mover->SetActive(false);
  Steps(2);
  EXPECT_EQ(zone_probe->Count("trigger exit", "Mover"), 1);
  mover->SetActive(true);
  Steps(2);
  EXPECT_EQ(zone_probe->Count("trigger enter", "Mover"), 2);
}

TEST_F(PhysicsTest, IgnoredLayersAndPairsNeverTouch) {
  Object* ground = Ground();
  ground->SetLayer(9);
  Object* ghost = Ball("Ghost", {-2, 1, 0});
  ghost->SetLayer(8);
  Object* stone = Ball("Stone", {2, 1, 0});
  Object* pebble = Ball("Pebble", {0, 1, 0});
  Physics::IgnoreLayerCollision(8, 9);
  Physics::IgnoreCollision(*pebble->GetComponent<Collider>(), *ground->GetComponent<Collider>());
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_TRUE(Physics::GetIgnoreCollision(*ground->GetComponent<Collider>(), *pebble->GetComponent<Collider>()));
  Steps(60);
  EXPECT_LT(ghost->GetTransform().Position().y, -2);
  EXPECT_LT(pebble->GetTransform().Position().y, -2);
  EXPECT_NEAR(stone->GetTransform().Position().y, 0.5f, 0.05f);

  // Touching again from now on: the stone stays, the ghost, still falling, is long gone.
  Physics::IgnoreLayerCollision(8, 9, false);
  ghost->GetTransform().SetPosition({-2, 0.4f, 0});
  ghost->GetComponent<Rigidbody>()->SetVelocity({});
  Steps(30);
  EXPECT_NEAR(ghost->GetTransform().Position().y, 0.5f, 0.05f);
}

}  // namespace

// The world keeps small pools of contact records; a scene with more touching pairs than they hold
// must collide and report as any other, and the records past the pools must be given back (the
// address sanitizer of the CI build sees a bad release).
TEST_F(PhysicsTest, MoreTouchingPairsThanThePoolsHoldAllRestAndReport) {
  constexpr int kSide = 20;  // 400 balls on one floor: 400 pairs, past the pools of 256
  Ground();
  std::vector<Object*> balls;
  std::vector<ContactProbe*> probes;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      Object* b = Ball("Ball", {(float(i) - kSide / 2) * 1.5f, 1.0f + 0.05f * float((i + j) % 5), (float(j) - kSide / 2) * 1.5f});
      balls.push_back(b);
      probes.push_back(b->AddComponent<ContactProbe>());
    }
  for (int round = 1; round <= 2; ++round) {
    Steps(60);
    for (size_t k = 0; k < balls.size(); ++k) {
      ASSERT_NEAR(balls[k]->GetTransform().Position().y, 0.5f, 0.05f) << "ball " << k << ", round " << round;
      ASSERT_EQ(probes[k]->Count("enter", "Ground"), round) << "ball " << k;
    }
    // Every pair ends (its record goes back) and begins anew on the next drop.
    for (Object* b : balls) {
      Vector3 p = b->GetTransform().Position();
      b->GetTransform().SetPosition({p.x, 1.5f, p.z});
      b->GetComponent<Rigidbody>()->SetVelocity({});
    }
    Steps(1);
    for (size_t k = 0; k < balls.size(); ++k) ASSERT_EQ(probes[k]->Count("exit", "Ground"), round) << "ball " << k;
  }
}
