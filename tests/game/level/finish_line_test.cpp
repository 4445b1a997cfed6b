// The finish line from the real "general" bundle: it breaks only while its box collider is on,
// blows its pieces away, records their layout at its very first break only, and a restore puts
// them back.
#include <vector>

#include "engine/physics/rigidbody.h"
#include "game/level/finish_line.h"
#include "hero_fixture.h"

namespace Brannoc {
namespace {

class FinishLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = bundle_.Load("course_FinishPoint.json");
    ASSERT_TRUE(t);
    engine::Object* o = engine::Instantiate(*t);
    o->GetTransform().SetPosition({0, 0.52f, 84});
    line_ = o->GetComponent<FinishLine>();
    ASSERT_TRUE(line_);
    ASSERT_FALSE(line_->RBs.empty());
    run_.Step();
    for (auto& rb : line_->RBs) layout_.push_back(rb->GetTransform().LocalPosition());
  }
  engine::HeadlessRunner run_;
  GeneralBundle bundle_;
  FinishLine* line_ = nullptr;
  std::vector<engine::Vector3> layout_;
};

TEST_F(FinishLineTest, BreakingBlowsThePiecesAwayAndARestorePutsThemBack) {
  line_->BreakFinishLine();
  EXPECT_TRUE(line_->IsInit);
  for (auto& rb : line_->RBs) EXPECT_FALSE(rb->IsKinematic());
  run_.AdvanceSeconds(1);
  float moved = 0;
  for (size_t i = 0; i < layout_.size(); ++i)
    moved = std::max(moved, (line_->RBs[i]->GetTransform().LocalPosition() - layout_[i]).Magnitude());
  EXPECT_GT(moved, 0.5f) << "the pieces did not fly";

  {
    engine::LogCapture log;
    line_->DisableFinishLine();
    EXPECT_TRUE(log.Contains("[ERROR] Trying to Put Back object to Pool -> But there is no TheObjectPool exists."));
  }
  for (size_t i = 0; i < layout_.size(); ++i) {
    engine::Rigidbody* rb = line_->RBs[i].Get();
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_FALSE(rb->UseGravity());
    EXPECT_NEAR((rb->GetTransform().LocalPosition() - layout_[i]).Magnitude(), 0, 1e-5f);
  }
  EXPECT_TRUE(line_->BoxCollider->Enabled());
}

TEST_F(FinishLineTest, TheLayoutIsRecordedOnlyAtTheFirstBreak) {
  line_->BreakFinishLine();
  run_.AdvanceSeconds(0.5f);
  // Broken again where the pieces now lie: the restore still goes back to the first layout.
  line_->BreakFinishLine();
  run_.AdvanceSeconds(0.5f);
  engine::LogCapture log;  // no pool in this scene to return to
  line_->DisableFinishLine();
  for (size_t i = 0; i < layout_.size(); ++i)
    EXPECT_NEAR((line_->RBs[i]->GetTransform().LocalPosition() - layout_[i]).Magnitude(), 0, 1e-5f);
}

TEST_F(FinishLineTest, NoBreakWithItsColliderOffAndNoRestoreBeforeAnyBreak) {
  line_->DisableFinishLine();  // never broke: left as it is
  EXPECT_FALSE(line_->IsInit);
  line_->BoxCollider->SetEnabled(false);
  line_->BreakFinishLine();
  EXPECT_FALSE(line_->IsInit);
  for (auto& rb : line_->RBs) EXPECT_TRUE(rb->IsKinematic());
}

TEST_F(FinishLineTest, BreakingPutsTheNormalPhysicsStepBack) {
  engine::Time::SetFixedDeltaTime(0.001f);
  line_->BreakFinishLine();
  EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.02f);
}

}  // namespace
}  // namespace Brannoc
