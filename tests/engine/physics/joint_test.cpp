// Joints: hinges, cone-twist limbs, fixed links, and a whole ragdoll thrown hard.
#include <cmath>

#include "engine/physics/ragdoll.h"
#include "physics_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

constexpr float kRad2Deg = Mathf::Rad2Deg;

// A 2-unit bar whose left end is hinged to the world at (0, 5, 0), turning about +z.
struct HingeCase {
  const char* name;
  bool use_limits;
  JointLimits limits;
  float rest_angle;  // where the bar ends, in degrees about +z from pointing along +x
};
void PrintTo(const HingeCase& c, std::ostream* os) { *os << c.name; }

class HingeLimits : public PhysicsTest, public ::testing::WithParamInterface<HingeCase> {};

TEST_P(HingeLimits, HoldTheBarWithinThem) {
  const HingeCase& c = GetParam();
  Object* bar = Box("Bar", {1, 5, 0}, {2, 0.2f, 0.2f});
  bar->GetComponent<Rigidbody>()->SetDrag(2);  // so that it settles
  bar->GetComponent<Rigidbody>()->SetAngularDrag(2);
  auto* hinge = bar->AddComponent<HingeJoint>();
  hinge->Anchor = {-1, 0, 0};
  hinge->Axis = {0, 0, 1};
  hinge->UseLimits = c.use_limits;
  hinge->Limits = c.limits;
  float lowest = 90, highest = -90;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    Vector3 dir = bar->GetTransform().Right();
    float angle = std::atan2(dir.y, dir.x) * kRad2Deg;
    lowest = std::min(lowest, angle);
    highest = std::max(highest, angle);
    // The hinged end stays put.
    Vector3 end = bar->GetTransform().TransformPoint({-1, 0, 0});
    ASSERT_LT(Vector3::Distance(end, {0, 5, 0}), 0.02f) << "step " << i;
  }
  Vector3 dir = bar->GetTransform().Right();
  EXPECT_NEAR(std::atan2(dir.y, dir.x) * kRad2Deg, c.rest_angle, 3.0f);
  if (c.use_limits) {
    EXPECT_GE(lowest, std::min(c.limits.Min, c.limits.Max) - 3);
    EXPECT_LE(highest, std::max(c.limits.Min, c.limits.Max) + 3);
  }
  // It turned about the hinge only.
  EXPECT_NEAR(bar->GetTransform().Forward().z, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HingeLimits,
    ::testing::Values(HingeCase{"Free", false, {}, -90},               // hangs straight down
                      HingeCase{"HeldUp", true, {0, 90}, 0},           // cannot fall below level
                      HingeCase{"DownToLimit", true, {-45, 30}, -45},  // stops at the lower limit
                      HingeCase{"HangsWithin", true, {-120, 0}, -90}),
    [](const auto& info) { return std::string(info.param.name); });

// A capsule hanging from the world at (0, 5, 0) by a cone-twist joint, without gravity.
class ConeTwist : public PhysicsTest {
 protected:
  void SetUp() override {
    limb = Object::Create("Limb");
    limb->GetTransform().SetPosition({0, 4, 0});
    auto* capsule = limb->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.2f);
    capsule->SetHeight(2);
    rb = limb->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    joint = limb->AddComponent<ConeTwistJoint>();
    joint->Anchor = {0, 1, 0};
    joint->Axis = {0, 1, 0};
    joint->SwingAxis = {1, 0, 0};
    joint->Swing1Limit = 20;  // about SwingAxis (x)
    joint->Swing2Limit = 45;  // about z
    joint->LowTwistLimit = -10;
    joint->HighTwistLimit = 40;
  }
  // Runs `steps` steps after a spin; the largest tilt from hanging straight, and the range of the
  // twist about y (the limb's own axis while it hangs).
  void Watch(Vector3 spin, int steps, float& max_tilt, float& low_twist, float& high_twist) {
    rb->SetAngularVelocity(spin);
    max_tilt = 0;
    low_twist = 180;
    high_twist = -180;
    for (int i = 0; i < steps; ++i) {
      Steps(1);
      Vector3 up = limb->GetTransform().Up();
      max_tilt = std::max(max_tilt, std::acos(std::clamp(up.y, -1.0f, 1.0f)) * kRad2Deg);
      Vector3 x = limb->GetTransform().Right();
      float twist = std::atan2(-x.z, x.x) * kRad2Deg;
      low_twist = std::min(low_twist, twist);
      high_twist = std::max(high_twist, twist);
      ASSERT_LT(Vector3::Distance(limb->GetTransform().TransformPoint({0, 1, 0}), {0, 5, 0}), 0.02f);
    }
  }
  Object* limb = nullptr;
  Rigidbody* rb = nullptr;
  ConeTwistJoint* joint = nullptr;
};

TEST_F(ConeTwist, SwingsNoFurtherThanItsLimitAboutEachAxis) {
  float tilt, low, high;
  Watch({4, 0, 0}, 60, tilt, low, high);  // about SwingAxis
  EXPECT_NEAR(tilt, 20, 3);
}

TEST_F(ConeTwist, SwingsFurtherAboutTheSecondAxis) {
  float tilt, low, high;
  Watch({0, 0, 4}, 60, tilt, low, high);
  EXPECT_NEAR(tilt, 45, 3);
}

TEST_F(ConeTwist, TwistsBetweenItsLowAndHighLimits) {
  float tilt, low, high;
  Watch({0, 3, 0}, 40, tilt, low, high);
  EXPECT_NEAR(high, 40, 4);
  EXPECT_LT(tilt, 1);
  Watch({0, -3, 0}, 80, tilt, low, high);
  EXPECT_NEAR(low, -10, 4);
  EXPECT_LT(high, 44);
}

TEST_F(PhysicsTest, FixedJointHoldsTwoBodiesTogether) {
  Ground();
  Object* a = Box("A", {0, 3, 0});
  Object* b = Box("B", {1.2f, 3.4f, 0}, {0.5f, 0.5f, 0.5f});
  b->GetTransform().SetRotation(Quaternion::Euler(0, 0, 30));
  auto* joint = b->AddComponent<FixedJoint>();
  joint->ConnectedBody = a->GetComponent<Rigidbody>();
  Vector3 rel = a->GetTransform().InverseTransformPoint(b->GetTransform().Position());
  Quaternion rel_rot = Quaternion::Inverse(a->GetTransform().Rotation()) * b->GetTransform().Rotation();
  a->GetComponent<Rigidbody>()->AddTorque({0, 0, 3}, ForceMode::IMPULSE);
  Steps(150);
  EXPECT_LT(a->GetTransform().Position().y, 1.5f);  // it fell and landed
  EXPECT_LT(Vector3::Distance(a->GetTransform().InverseTransformPoint(b->GetTransform().Position()), rel), 0.02f);
  EXPECT_LT(Quaternion::Angle(Quaternion::Inverse(a->GetTransform().Rotation()) * b->GetTransform().Rotation(), rel_rot), 1.5f);
}

TEST_F(PhysicsTest, LinkedBodiesDoNotCollideUnlessAsked) {
  for (bool enable : {false, true}) {
    Object* a = Box(enable ? "A2" : "A", {enable ? 10.0f : 0.0f, 3, 0});
    Object* b = Box(enable ? "B2" : "B", {enable ? 10.5f : 0.5f, 3, 0});
    a->GetComponent<Rigidbody>()->SetUseGravity(false);
    b->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* probe = a->AddComponent<ContactProbe>();
    auto* hinge = b->AddComponent<HingeJoint>();
    hinge->ConnectedBody = a->GetComponent<Rigidbody>();
    hinge->Axis = {0, 0, 1};
    hinge->EnableCollision = enable;
    Steps(10);
    if (enable) EXPECT_GE(probe->Count("enter"), 1) << "with collision";
    else EXPECT_EQ(probe->Count("enter"), 0) << "without collision";
  }
}

TEST_F(PhysicsTest, RagdollStaysConnectedWhenThrown) {
  Ground(0, {400, 1, 400});
  Object* holder = Object::Create("Holder");
  RagdollDesc desc;
  desc.Height = 2;
  Ragdoll body = BuildRagdoll(holder->GetTransform(), desc);
  ASSERT_EQ(body.Bodies.size(), 11u);
  ASSERT_EQ(body.Joints.size(), 10u);
  Steps(1);
  // Thrown as the game throws its hero: the pelvis alone leaves at about 60 units a second.
  body.Pelvis->AddForce({0, 184, -192}, ForceMode::IMPULSE);
  body.Pelvis->AddRelativeTorque({20, 0, 10}, ForceMode::FORCE);
  float worst_at_start = 0, worst_after = 0, worst_at_rest = 0, lowest = 10;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    float worst = 0;
    for (const Ref<Joint>& ref : body.Joints) {
      Joint* j = ref.Get();
      ASSERT_NE(j, nullptr);
      Vector3 here = j->GetTransform().TransformPoint(j->Anchor);
      Vector3 there = j->ConnectedBody->GetTransform().TransformPoint(j->ConnectedAnchor);
      worst = std::max(worst, Vector3::Distance(here, there));
    }
    float& slot = i < 10 ? worst_at_start : i < 225 ? worst_after : worst_at_rest;
    slot = std::max(slot, worst);
    for (const Ref<Rigidbody>& rb : body.Bodies) lowest = std::min(lowest, rb->GetTransform().Position().y);
  }
  // The first yank stretches the limbs (a step turns a body at most 45 degrees) and a tumble on
  // the ground pulls at them, but no joint gives: a broken one would be metres apart...
  EXPECT_LT(worst_at_start, 0.4f);
  EXPECT_LT(worst_after, 0.3f);
  // ...and once the body has come to rest every joint is closed again.
  EXPECT_LT(worst_at_rest, 0.02f);
  // It flew back towards -z and came down on the ground, not through it.
  EXPECT_LT(body.Pelvis->GetTransform().Position().z, -10);
  EXPECT_GT(lowest, -0.05f);
  float reach = Vector3::Distance(body.Bodies[2]->GetTransform().Position(), body.Bodies[10]->GetTransform().Position());
  EXPECT_LT(reach, desc.Height * 1.05f);  // head to a foot: no longer than the figure
}

}  // namespace
