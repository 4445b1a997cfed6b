// Rigid bodies on the real engine: falling and resting, forces, kinematic motion, the fixed step.
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "physics_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

constexpr float g = 9.81f;

TEST_F(PhysicsTest, BoxDroppedOnPlaneComesToRestOnIt) {
  Ground();
  Object* box = Box("Crate", {0.3f, 3, -0.2f});
  box->GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
  auto* rb = box->GetComponent<Rigidbody>();
  Steps(150);  // 3 s
  Vector3 p = box->GetTransform().Position();
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_NEAR(p.x, 0.3f, 0.02f);
  EXPECT_NEAR(p.z, -0.2f, 0.02f);
  EXPECT_LT(rb->Velocity().Magnitude(), 0.05f);
  // It landed flat and kept its heading.
  EXPECT_LT(Quaternion::Angle(box->GetTransform().Rotation(), Quaternion::Euler(0, 30, 0)), 1.0f);
  Steps(150);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, FreeFallFollowsGravityStepByStep) {
  Object* ball = Ball("Ball", {0, 10, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  Steps(1);
  EXPECT_NEAR(rb->Velocity().y, -g * kStep, 1e-4f);
  Steps(49);
  EXPECT_NEAR(rb->Velocity().y, -g * 1.0f, 1e-3f);
  // Semi-implicit steps: the fall is a little more than g t^2 / 2.
  EXPECT_NEAR(ball->GetTransform().Position().y, 10 - g * 0.5f - g * kStep * 0.5f, 1e-2f);
}

struct ForceCase {
  const char* name;
  bool torque;
  bool relative;
  ForceMode mode;
  Vector3 input;
  Vector3 expected;  // velocity (or angular velocity) after one step
};

void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// A 2 kg ball of radius 0.5 (moment of inertia 0.4 m r^2 = 0.2), no gravity, no drag, one 0.02 s step.
TEST_P(ForceModes, GiveTheExpectedVelocityAfterOneStep) {
  const ForceCase& c = GetParam();
  Object* ball = Ball("Ball", {0, 5, 0}, 0.5f, false, 2.0f);
  // Turned a quarter about z, so a relative +y torque turns about world -x.
  ball->GetTransform().SetRotation(Quaternion::Euler(0, 0, 90));
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0);
  if (c.torque && c.relative) rb->AddRelativeTorque(c.input, c.mode);
  else if (c.torque) rb->AddTorque(c.input, c.mode);
  else if (c.relative) rb->AddRelativeForce(c.input, c.mode);
  else rb->AddForce(c.input, c.mode);
  Steps(1);
  Vector3 got = c.torque ? rb->AngularVelocity() : rb->Velocity();
  EXPECT_TRUE(Vector3::Approximately(got, c.expected, 1e-3f))
      << "got (" << got.x << ", " << got.y << ", " << got.z << ")";
  // Continuous modes last one step only.
  Steps(1);
  Vector3 again = c.torque ? rb->AngularVelocity() : rb->Velocity();
  EXPECT_TRUE(Vector3::Approximately(again, c.expected, 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForceModes,
    ::testing::Values(
        ForceCase{"Force", false, false, ForceMode::FORCE, {10, 0, 0}, {0.1f, 0, 0}},
        ForceCase{"Acceleration", false, false, ForceMode::ACCELERATION, {10, 0, 0}, {0.2f, 0, 0}},
        ForceCase{"Impulse", false, false, ForceMode::IMPULSE, {10, 0, 0}, {5, 0, 0}},
        ForceCase{"VelocityChange", false, false, ForceMode::VELOCITY_CHANGE, {10, 0, 0}, {10, 0, 0}},
        ForceCase{"RelativeForce", false, true, ForceMode::VELOCITY_CHANGE, {0, 4, 0}, {-4, 0, 0}},
        ForceCase{"Torque", true, false, ForceMode::FORCE, {0, 1, 0}, {0, 0.1f, 0}},
        ForceCase{"AngularAcceleration", true, false, ForceMode::ACCELERATION, {0, 10, 0}, {0, 0.2f, 0}},
        ForceCase{"AngularImpulse", true, false, ForceMode::IMPULSE, {0, 1, 0}, {0, 5, 0}},
        ForceCase{"AngularVelocityChange", true, false, ForceMode::VELOCITY_CHANGE, {0, 0, 3}, {0, 0, 3}},
        ForceCase{"RelativeTorque", true, true, ForceMode::IMPULSE, {0, 1, 0}, {-5, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, KinematicBodiesIgnoreForcesAndFollowTheirTransform) {
  Object* mover = Box("Mover", {0, 1, 0}, Vector3::One(), true);
  auto* rb = mover->GetComponent<Rigidbody>();
  rb->AddForce({0, 1000, 0}, ForceMode::IMPULSE);
  rb->SetVelocity({5, 0, 0});
  for (int i = 1; i <= 10; ++i) {
    mover->GetTransform().SetPosition({0.1f * float(i), 1, 0});
    Steps(1);
  }
  EXPECT_EQ(mover->GetTransform().Position(), Vector3(1.0f, 1, 0));
  // Its velocity is what its motion was.
  EXPECT_TRUE(Vector3::Approximately(rb->Velocity(), {0.1f / kStep, 0, 0}, 1e-2f));
  EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(PhysicsTest, SwitchingKinematicAndDynamicKeepsThePose) {
  Ground();
  Object* box = Box("Crate", {0, 4, 0}, Vector3::One(), true);
  auto* rb = box->GetComponent<Rigidbody>();
  Steps(5);
  EXPECT_EQ(box->GetTransform().Position(), Vector3(0, 4, 0));  // held by its transform

  // Moved by code, then let go in the same frame: it starts from where code put it, at rest.
  box->GetTransform().SetPosition({1, 3, 0});
  box->GetTransform().SetRotation(Quaternion::Euler(0, 45, 0));
  rb->SetIsKinematic(false);
  EXPECT_EQ(rb->Velocity(), Vector3::Zero());
  EXPECT_EQ(box->GetTransform().Position(), Vector3(1, 3, 0));
  Steps(1);
  EXPECT_NEAR(box->GetTransform().Position().x, 1.0f, 1e-5f);
  EXPECT_NEAR(box->GetTransform().Position().y, 3.0f - g * kStep * kStep, 1e-4f);
  EXPECT_LT(Quaternion::Angle(box->GetTransform().Rotation(), Quaternion::Euler(0, 45, 0)), 0.01f);

  // Caught mid-fall: it stays where it was caught.
  Steps(20);
  Vector3 caught = box->GetTransform().Position();
  rb->SetIsKinematic(true);
  Steps(20);
  EXPECT_EQ(box->GetTransform().Position(), caught);
  EXPECT_GT(caught.y, 0.6f);
}

TEST_F(PhysicsTest, GravityCanBeSwitchedOffPerBody) {
  Object* ball = Ball("Ball", {0, 5, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  Steps(20);
  EXPECT_EQ(ball->GetTransform().Position(), Vector3(0, 5, 0));
  rb->SetUseGravity(true);
  Steps(1);
  EXPECT_NEAR(rb->Velocity().y, -g * kStep, 1e-4f);
}

TEST_F(PhysicsTest, DragSlowsLikeOnePlusDragTimesStep) {
  Object* ball = Ball("Ball", {0, 5, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetDrag(2);
  rb->SetVelocity({10, 0, 0});
  Steps(10);
  EXPECT_NEAR(rb->Velocity().x, 10 * std::pow(1 / (1 + 2 * kStep), 10.0f), 1e-3f);
}

TEST_F(PhysicsTest, TheWorldStepsByTheStepItIsGivenWhateverTheClockSays) {
  Object* ball = Ball("Ball", {0, 100, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetDrag(2);
  rb->SetVelocity({10, 0, 0});
  Time::SetFixedDeltaTime(0.05f);  // the clock's step; the steps below are given their own
  PhysicsSystem* physics = PhysicsSystem::Instance();
  ASSERT_NE(physics, nullptr);
  const float step = 0.01f;
  for (int i = 0; i < 5; ++i) physics->OnFixedStep(step);
  const float keep = std::pow(1 / (1 + 2 * step), 5.0f);
  EXPECT_NEAR(rb->Velocity().x, 10 * keep, 1e-3f);
  // Each step the drag slows what the body had, then gravity pulls for the step.
  float vy = 0;
  for (int i = 0; i < 5; ++i) vy = vy / (1 + 2 * step) - g * step;
  EXPECT_NEAR(rb->Velocity().y, vy, 1e-3f);
}

// Records the body's velocity and the step in force at every FixedUpdate (the physics step runs
// right after it).
class StepProbe : public Component {
  BRANNOC_COMPONENT(StepProbe)
 public:
  Rigidbody* body = nullptr;
  std::vector<std::pair<float, float>> seen;  // (fixed step about to run, vertical velocity)
  std::function<void(StepProbe&)> before_step;
  void FixedUpdate() override {
    float step = Time::FixedDeltaTime();  // what the runtime steps with after this FixedUpdate
    float v = body->Velocity().y;
    if (before_step) before_step(*this);
    seen.push_back({step, v});
  }
};
BRANNOC_REGISTER_COMPONENT(StepProbe) {}

TEST_F(PhysicsTest, ChangedFixedStepTakesEffectOnTheNextStep) {
  Object* ball = Ball("Ball", {0, 100, 0});
  auto* probe = ball->AddComponent<StepProbe>();
  probe->body = ball->GetComponent<Rigidbody>();
  Steps(3);  // the probe has started
  probe->seen.clear();
  probe->before_step = [](StepProbe& p) {
    // Slow motion from the fourth step on: a twentieth of the time, physics twenty times as often.
    if (p.seen.size() == 3) {
      Time::SetTimeScale(0.05f);
      Time::SetFixedDeltaTime(0.05f * 0.02f);
    }
  };
  Steps(8);
  ASSERT_EQ(probe->seen.size(), 8u);  // in slow motion a 0.02 s frame runs one step of 0.001 s
  // The change made during the fourth FixedUpdate holds from the step after it.
  EXPECT_EQ(probe->seen[3].first, 0.02f);
  EXPECT_EQ(probe->seen[4].first, 0.05f * 0.02f);
  // Between two FixedUpdates exactly one physics step ran, of that step.
  for (size_t i = 0; i + 1 < probe->seen.size(); ++i) {
    float dv = probe->seen[i + 1].second - probe->seen[i].second;
    EXPECT_NEAR(dv, -g * probe->seen[i].first, 1e-4f) << "step " << i;
  }
}

TEST_F(PhysicsTest, ChildCollidersMoveWithTheBodyAbove) {
  Ground();
  Object* cart = Object::Create("Cart");
  cart->GetTransform().SetPosition({0, 3, 0});
  auto* rb = cart->AddComponent<Rigidbody>();
  Object* wheel = Object::Create("Wheel", &cart->GetTransform());
  wheel->GetTransform().SetLocalPosition({0, -1, 0});
  auto* box = wheel->AddComponent<BoxCollider>();
  box->SetSize({2, 1, 2});
  Steps(150);
  EXPECT_EQ(box->AttachedRigidbody(), rb);
  // The child's box rests on the ground; the cart sits a unit above it.
  EXPECT_NEAR(wheel->GetTransform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(cart->GetTransform().Position().y, 1.5f, 0.02f);

  // Without its body the collider is static where it is.
  DestroyImmediate(rb);
  Steps(1);
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  Vector3 before = wheel->GetTransform().Position();
  Steps(20);
  EXPECT_EQ(wheel->GetTransform().Position(), before);
}

TEST_F(PhysicsTest, CollidersBelongToWhicheverBodyIsAboveThemNow) {
  Object* a = Box("A", {-3, 5, 0});
  Object* b = Box("B", {3, 5, 0});
  a->GetComponent<Rigidbody>()->SetUseGravity(false);
  b->GetComponent<Rigidbody>()->SetUseGravity(false);
  Object* holder = Object::Create("Holder", &a->GetTransform());
  Object* piece = Object::Create("Piece", &holder->GetTransform());
  auto* sphere = piece->AddComponent<SphereCollider>();
  Object* loose = Object::Create("Loose");
  loose->GetTransform().SetPosition({0, 5, 0});
  auto* box = loose->AddComponent<BoxCollider>();
  Steps(1);
  EXPECT_EQ(sphere->AttachedRigidbody(), a->GetComponent<Rigidbody>());
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  // Moved across (by its parent) and a static collider taken in: each follows its new body.
  holder->GetTransform().SetParent(&b->GetTransform());
  loose->GetTransform().SetParent(&a->GetTransform());
  Steps(1);
  EXPECT_EQ(sphere->AttachedRigidbody(), b->GetComponent<Rigidbody>());
  EXPECT_EQ(box->AttachedRigidbody(), a->GetComponent<Rigidbody>());
  // And B now turns about its new collider as well: a push off-centre spins it.
  b->GetComponent<Rigidbody>()->AddForceAtPosition({0, 0, 10}, b->GetTransform().Position() + Vector3{0, 1, 0},
                                                  ForceMode::IMPULSE);
  Steps(1);
  EXPECT_GT(b->GetComponent<Rigidbody>()->AngularVelocity().Magnitude(), 0.1f);
  loose->GetTransform().SetParent(nullptr);
  Steps(1);
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
}

std::vector<float> RunBoxPile() {
  HeadlessRunner r(StepFrames());
  Object* ground = Object::Create("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
  std::vector<Object*> boxes;
  for (int i = 0; i < 12; ++i) {
    Object* o = Object::Create("Box" + std::to_string(i));
    o->GetTransform().SetPosition({0.3f * float(i % 3), 1.0f + 1.1f * float(i), 0.2f * float(i % 2)});
    o->GetTransform().SetRotation(Quaternion::Euler(0, 17.0f * float(i), 5));
    o->AddComponent<BoxCollider>();
    o->AddComponent<Rigidbody>();
    boxes.push_back(o);
  }
  r.Step(200);
  std::vector<float> poses;
  for (Object* o : boxes) {
    Vector3 p = o->GetTransform().Position();
    Quaternion q = o->GetTransform().Rotation();
    poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return poses;
}

TEST(PhysicsDeterminism, TheSameSceneGivesTheSamePoses) {
  std::vector<float> first = RunBoxPile();
  std::vector<float> second = RunBoxPile();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first, second);  // bit for bit
  EXPECT_NE(first[1], 1.0f);  // and the pile did fall
}

TEST_F(PhysicsTest, EachSceneHasItsOwnWorldTornDownWithIt) {
  SceneManager::Register("PhysicsA", [] {
    Object* ground = Object::Create("Ground");
    ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    Object* ball = Object::Create("Ball");
    ball->GetTransform().SetPosition({0, 5, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
  });
  SceneManager::Register("PhysicsB", [] {});
  run.LoadScene("PhysicsA");
  Steps(5);
  PhysicsSystem* physics = PhysicsSystem::Instance();
  ASSERT_NE(physics, nullptr);
  Scene* a = SceneManager::ActiveScene();
  EXPECT_NE(physics->WorldOf(a, false), nullptr);

  // The ball is kept across the load and goes on falling in the persistent scene's world.
  Object* ball = Object::Find("Ball");
  DontDestroyOnLoad(ball);
  float y = ball->GetTransform().Position().y;
  run.LoadScene("PhysicsB");
  EXPECT_EQ(physics->WorldOf(SceneManager::ActiveScene(), false), nullptr);
  Steps(5);
  EXPECT_LT(ball->GetTransform().Position().y, y - 0.05f);
  EXPECT_NE(physics->WorldOf(SceneManager::PersistentScene(), false), nullptr);
  // Only the persistent scene's world is left.
  EXPECT_EQ(physics->WorldCount(), 1u);
}

TEST_F(PhysicsTest, CopiesKeepTheBodyAndColliderSettings) {
  Object* box = Box("Crate", {0, 2, 0}, {1, 2, 3}, true, 4);
  box->GetComponent<Rigidbody>()->SetDrag(0.5f);
  box->GetComponent<BoxCollider>()->SetCenter({0, 1, 0});
  Object* copy = Instantiate(*box);
  auto* rb = copy->GetComponent<Rigidbody>();
  auto* col = copy->GetComponent<BoxCollider>();
  EXPECT_TRUE(rb->IsKinematic());
  EXPECT_EQ(rb->Mass(), 4.0f);
  EXPECT_EQ(rb->Drag(), 0.5f);
  EXPECT_EQ(col->Size(), Vector3(1, 2, 3));
  EXPECT_EQ(col->Center(), Vector3(0, 1, 0));
}

TEST_F(PhysicsTest, BadSettingsAreRejected) {
  LogCapture log;
  Object* box = Box("Crate", {0, 2, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->SetMass(-1);
  rb->SetMass(NAN);
  EXPECT_EQ(rb->Mass(), 1.0f);
  box->GetComponent<BoxCollider>()->SetSize({1, -2, 1});
  EXPECT_EQ(box->GetComponent<BoxCollider>()->Size(), Vector3::One());
  rb->AddForce({NAN, 0, 0}, ForceMode::IMPULSE);
  Steps(1);
  EXPECT_TRUE(std::isfinite(box->GetTransform().Position().x));
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 4u);
}

}  // namespace
