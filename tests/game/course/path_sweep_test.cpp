// The sweep the bot and the hero's body use agrees with physics: over a full cycle of every
// obstacle kind, with the obstacle frozen at each phase as it is during a dash, sweeping the hero's
// capsule along the dash says "blocked" exactly when moving a body of that shape along the same
// path touches the obstacle.
#include <string>
#include <vector>

#include "course_fixture.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "game/course/path_sweep.h"

namespace Brannoc {

// Hears the contacts of the body it is on.
class ContactCounter : public engine::Component {
  BRANNOC_COMPONENT(ContactCounter)
 public:
  int obstacle_contacts = 0;
  void OnCollisionEnter(const engine::Collision& c) override {
    if (c.Object && c.Object->Layer() == kObstacleLayer) ++obstacle_contacts;
  }
};

BRANNOC_REGISTER_COMPONENT(ContactCounter) {}

namespace {

using engine::Vector3;

// One physics step a frame, so that the moved body is seen at every step of its way.
engine::HeadlessOptions StepFrames() {
  engine::HeadlessOptions o;
  o.FrameTime = 0.02f;
  return o;
}

class PathSweepTest : public CourseFixture {
 protected:
  PathSweepTest() : CourseFixture(StepFrames()) {
    // The hero's body: a kinematic capsule 1 across and 2 tall standing on the road.
    hero_ = engine::Object::Create("Hero");
    capsule_ = hero_->AddComponent<engine::CapsuleCollider>();
    capsule_->SetRadius(0.5f);
    capsule_->SetHeight(2);
    capsule_->SetCenter({0, 1.02f, 0});
    hero_->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    counter_ = hero_->AddComponent<ContactCounter>();
  }

  // Moves the body from z 0 to z 28 in steps of 0.2 (well under its own width), then back
  // untouchably; true when it touched an obstacle on the way.
  bool MoveTouches() {
    counter_->obstacle_contacts = 0;
    for (float z = 0.2f; z <= kDash + 1e-3f; z += 0.2f) {
      hero_->GetTransform().SetPosition({0, 0, z});
      Step();
    }
    capsule_->SetEnabled(false);
    hero_->GetTransform().SetPosition({0, 0, 0});
    Step();
    capsule_->SetEnabled(true);
    return counter_->obstacle_contacts > 0;
  }

  static constexpr float kDash = 28;
  engine::Object* hero_ = nullptr;
  engine::CapsuleCollider* capsule_ = nullptr;
  ContactCounter* counter_ = nullptr;
};

TEST_F(PathSweepTest, SweepAgreesWithMovingTheBodyOverAFullCycleOfEveryKind) {
  for (const std::string& name : ObstacleTemplateNames()) {
    SCOPED_TRACE(name);
    Obstacle* o = Place(name, 16);
    ASSERT_NE(o, nullptr);
    o->GetObject().SetActive(false);  // shown as the course builder shows it
    o->GetObject().SetActive(true);
    Step(75);  // 1.5 s: every part has started
    int clear = 0, blocked = 0;
    std::vector<std::string> disagreements;
    // 3.6 s of the obstacle's own time in steps of 0.1 s: a full cycle of every kind.
    for (int phase = 0; phase < 36; ++phase) {
      Step(5);
      o->SetCanMove(false);
      engine::RaycastHit hit;
      bool sweep_clear = IsPathClear(*capsule_, Vector3::Forward(), kDash, &hit);
      bool touched = MoveTouches();
      (sweep_clear ? clear : blocked) += 1;
      if (sweep_clear == touched) {
        disagreements.push_back("phase " + std::to_string(phase) +
                                (sweep_clear ? ": sweep clear, body touched" : ": sweep blocked, body passed"));
      }
      if (!sweep_clear) {
        EXPECT_EQ(hit.Collider->GetObject().Layer(), kObstacleLayer);
      }
      o->SetCanMove(true);
    }
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
    EXPECT_GT(clear, 0) << "the obstacle opens the way at some time";
    EXPECT_GT(blocked, 0) << "and blocks it at another";
    engine::DestroyImmediate(&o->GetObject());
  }
}

// Only the obstacles' colliders count: a body beside the path, a trigger on it, a collider on
// another layer, and the shape's own body are not in the way; a disabled obstacle collider is not.
TEST_F(PathSweepTest, OnlyEnabledObstacleCollidersBlock) {
  auto wall = [](const char* name, int layer, bool trigger) {
    engine::Object* w = engine::Object::Create(name);
    w->SetLayer(layer);
    w->GetTransform().SetPosition({0, 1, 14});
    auto* box = w->AddComponent<engine::BoxCollider>();
    box->SetSize({3, 3, 1});
    box->SetIsTrigger(trigger);
    return box;
  };
  auto* marker = wall("FinishTrigger", kObstacleLayer, true);
  auto* road = wall("Scenery", 0, false);
  EXPECT_TRUE(IsPathClear(*capsule_, Vector3::Forward(), kDash));
  auto* block = wall("Block", kObstacleLayer, false);
  engine::RaycastHit hit;
  EXPECT_FALSE(IsPathClear(*capsule_, Vector3::Forward(), kDash, &hit));
  EXPECT_EQ(hit.Collider, block);
  EXPECT_NEAR(hit.Distance, 13, 0.05f);  // the capsule's front (z 0.5) meets the wall's face (z 13.5)
  EXPECT_TRUE(IsPathClear(*capsule_, Vector3::Forward(), 12.9f)) << "a dash that ends before it";
  block->SetEnabled(false);
  EXPECT_TRUE(IsPathClear(*capsule_, Vector3::Forward(), kDash));
  (void)marker;
  (void)road;
}

}  // namespace
}  // namespace Brannoc
