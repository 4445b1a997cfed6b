// The obstacle kinds on the real engine, from the real templates of the "obstacles" bundle: how each
// moves (spin, roll, slide, swing, staggered group, endless row), with its delays and speed
// factors, that it freezes and resumes, and that a smashed obstacle comes back for a restart.
#include <cmath>
#include <map>
#include <set>
#include <typeindex>

#include "course_fixture.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/course/obstacle_endless_row.h"
#include "game/course/obstacle_forth_back_seq.h"
#include "game/course/obstacle_multi_with_delay.h"
#include "game/course/obstacle_rotate.h"
#include "game/course/obstacle_rotate_around.h"
#include "game/course/obstacle_rotate_seq.h"
#include "game/course/path_sweep.h"
#include "game/course/test_obstacles.h"

namespace Brannoc {
namespace {

using engine::Quaternion;
using engine::Vector3;

class ObstacleKinds : public CourseFixture {};

// Every pose under an obstacle, for telling whether anything moved.
std::vector<std::pair<Vector3, Quaternion>> Poses(const Obstacle& o) {
  std::vector<std::pair<Vector3, Quaternion>> out;
  std::vector<const engine::Transform*> todo{&o.GetTransform()};
  while (!todo.empty()) {
    const engine::Transform* t = todo.back();
    todo.pop_back();
    out.emplace_back(t->Position(), t->Rotation());
    for (engine::Transform* c : t->Children()) todo.push_back(c);
  }
  return out;
}

float LargestChange(const std::vector<std::pair<Vector3, Quaternion>>& a, const std::vector<std::pair<Vector3, Quaternion>>& b) {
  float most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    most = std::max(most, Vector3::Distance(a[i].first, b[i].first));
    most = std::max(most, Quaternion::Angle(a[i].second, b[i].second) / 90.0f);
  }
  return most;
}

// The course builder shows an obstacle by activating it after Init (the staggered group starts then).
void Show(Obstacle& o) {
  o.GetObject().SetActive(false);
  o.GetObject().SetActive(true);
}

float ZAngle(const engine::Transform& t) {
  Vector3 right = t.Rotation() * Vector3::Right();
  return std::atan2(right.y, right.x) * engine::Mathf::Rad2Deg;
}

TEST_F(ObstacleKinds, TemplatesDrawWhatCollidesAndCoverEveryKind) {
  std::set<std::type_index> kinds;
  for (const std::string& name : ObstacleTemplateNames()) {
    SCOPED_TRACE(name);
    auto t = TemplateOf(name);
    ASSERT_TRUE(t);
    engine::Object* o = engine::Instantiate(*t);
    ASSERT_NE(o->GetComponent<Obstacle>(), nullptr);
    EXPECT_FALSE(o->GetComponent<Obstacle>()->SubObstacles.empty());
    for (BasicObstacle* part : o->GetComponentsInChildren<BasicObstacle>(true)) kinds.insert(typeid(*part));
    // Every collider is drawn; the drawn pieces without one (posts, frames, bands) are checked
    // by the look tests (obstacle_look_test.cpp): they keep clear of the hero's path.
    for (engine::Collider* c : o->GetComponentsInChildren<engine::Collider>(true))
      EXPECT_NE(c->GetObject().GetComponent<engine::MeshRenderer>(), nullptr) << c->GetObject().Name() << " collides unseen";
    for (engine::MeshRenderer* r : o->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      engine::Object& piece = r->GetObject();
      if (!piece.GetComponent<engine::Collider>()) continue;
      SCOPED_TRACE(piece.Name());
      EXPECT_EQ(piece.Layer(), kObstacleLayer);
      // The mesh and the collider sit on the same object, so the object's scale sizes both alike.
      if (r->MeshAsset == engine::Mesh::Builtin("Cube")) {
        auto* box = piece.GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Size(), Vector3::One());
        EXPECT_EQ(box->Center(), Vector3::Zero());
      } else if (r->MeshAsset == engine::Mesh::Builtin("Sphere")) {
        auto* ball = piece.GetComponent<engine::SphereCollider>();
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->Radius(), 0.5f);
        Vector3 s = piece.GetTransform().LocalScale();
        EXPECT_TRUE(s.x == s.y && s.y == s.z) << "a ball scales alike on every axis";
      } else {
        ADD_FAILURE() << "a mesh the test cannot match with a collider";
      }
      EXPECT_FALSE(piece.GetComponent<engine::Collider>()->IsTrigger());
    }
    // Every moving part is a kinematic body: its pieces fly apart when smashed in fever.
    for (BasicObstacle* part : o->GetComponentsInChildren<BasicObstacle>(true)) {
      if (dynamic_cast<ObstacleMultiWithDelay*>(part) || dynamic_cast<ObstacleEndlessRow*>(part)) continue;
      auto* rb = part->GetObject().GetComponent<engine::Rigidbody>();
      ASSERT_NE(rb, nullptr) << part->GetObject().Name();
      EXPECT_TRUE(rb->IsKinematic());
    }
  }
  EXPECT_EQ(kinds, (std::set<std::type_index>{typeid(ObstacleRotate), typeid(ObstacleRotateAround),
                                               typeid(ObstacleForthBackSeq), typeid(ObstacleRotateSeq),
                                               typeid(ObstacleMultiWithDelay), typeid(ObstacleEndlessRow)}));
}

// A template MoveTime of 4 in a level entry with speed factor 2 gives its spinning part a move time
// of 2 seconds: 3 degrees a frame, about the road's axis, clockwise unless ChangeDirection; a
// negative template MoveTime turns the other way at the same speed.
TEST_F(ObstacleKinds, SpinTurnsOncePerMoveTimeDividedBySpeed) {
  struct Case {
    float template_move_time;
    float speed;
    float degrees_after_half_second;
  };
  for (Case c : {Case{4, 2, -90}, Case{4, 1, -45}, Case{-4, 2, 90}}) {
    SCOPED_TRACE(c.template_move_time);
    auto t = TemplateOf("Spinner");
    engine::Object* o = engine::Instantiate(*t);
    auto* obstacle = o->GetComponent<Obstacle>();
    obstacle->MoveTime = c.template_move_time;
    obstacle->Init(Info("Spinner", c.speed));
    auto* part = o->GetComponentInChildren<ObstacleRotate>();
    EXPECT_FLOAT_EQ(part->MoveTime, std::fabs(c.template_move_time / c.speed));
    EXPECT_EQ(part->ChangeDirection, c.template_move_time < 0);
    Step(30);
    EXPECT_NEAR(ZAngle(part->GetTransform()), c.degrees_after_half_second, 0.01f);
    engine::DestroyImmediate(o);
  }
}

// A slide part's pauses are divided by the speed factor (0.4 and 1.0 at factor 2: 0.2 at each end,
// 0.5 after each cycle); a swing part keeps its own.
TEST_F(ObstacleKinds, SlideDividesItsPausesBySpeedAndSwingKeepsThem) {
  auto t = TemplateOf("Slider");
  engine::Object* o = engine::Instantiate(*t);
  auto* slide = o->GetComponentInChildren<ObstacleForthBackSeq>();
  slide->PauseBetween = 0.4f;
  slide->PauseBetweenSequences = 1.0f;
  o->GetComponent<Obstacle>()->Init(Info("Slider", 2));
  EXPECT_FLOAT_EQ(slide->PauseBetween, 0.2f);
  EXPECT_FLOAT_EQ(slide->PauseBetweenSequences, 0.5f);
  EXPECT_FLOAT_EQ(slide->MoveTime, 0.6f);
  // One cycle: out in 0.6 s, 0.2 s at the far end, back in 0.6 s, 0.2 s, then 0.5 s: 2.1 s.
  const Vector3 near_end = slide->Pos1, far_end = slide->Pos2;
  auto at = [&](float seconds) {
    Step(int(seconds * 60 + 0.5f) - int(engine::Time::TimeSinceLevelLoad() * 60 + 0.5f));
    return slide->GetTransform().LocalPosition();
  };
  EXPECT_TRUE(Vector3::Approximately(at(0.65f), far_end, 1e-3f));
  EXPECT_TRUE(Vector3::Approximately(at(0.75f), far_end, 1e-3f));
  EXPECT_FALSE(Vector3::Approximately(at(0.9f), far_end, 1e-2f));
  EXPECT_TRUE(Vector3::Approximately(at(1.45f), near_end, 1e-3f));
  EXPECT_TRUE(Vector3::Approximately(at(2.05f), near_end, 1e-3f));  // the pause after the cycle
  EXPECT_FALSE(Vector3::Approximately(at(2.25f), near_end, 1e-2f));

  Obstacle* hammer = Place("Hammer", 30, 2);
  auto* swing = hammer->GetComponentInChildren<ObstacleRotateSeq>();
  EXPECT_FLOAT_EQ(swing->PauseBetween, 0.3f);
  EXPECT_FLOAT_EQ(swing->MoveTime, 0.6f);
}

// A staggered group of 3 parts with Delay 0.3 and a start delay of 0.1 starts its last part at
// once, the middle one after 0.4 s and the first after 0.7 s; with ChangeDirection the first at once.
TEST_F(ObstacleKinds, StaggeredGroupStartsItsPartsOneAfterAnother) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    auto t = TemplateOf("Pistons");
    engine::Object* o = engine::Instantiate(*t);
    auto* group = o->GetComponentInChildren<ObstacleMultiWithDelay>();
    group->ChangeDirection = reversed;
    o->GetComponent<Obstacle>()->Init(Info("Pistons", 1, 0.1f));
    ASSERT_EQ(group->TransformsToMove.size(), 3u);
    auto started = [&](int i) { return group->TransformsToMove[size_t(i)]->Sequence.IsActive(); };
    int first = reversed ? 0 : 2, last = reversed ? 2 : 0;
    EXPECT_FALSE(started(first)) << "nothing starts before the obstacle is shown";
    Show(*o->GetComponent<Obstacle>());
    EXPECT_TRUE(started(first));
    EXPECT_FALSE(started(1));
    EXPECT_FALSE(group->IsInit);
    Step(23);  // 0.383 s
    EXPECT_FALSE(started(1));
    Step(2);  // 0.417 s
    EXPECT_TRUE(started(1));
    EXPECT_FALSE(started(last));
    Step(17);  // 0.7 s, within a frame
    Step(1);
    EXPECT_TRUE(started(last));
    EXPECT_TRUE(group->IsInit);
    engine::DestroyImmediate(o);
  }
}

// A rolling part pauses 0.5 s, turns 6 degrees a frame about its pivot until the accumulated angle
// passes 90 (that frame does not turn), snaps to 90 x the new pivot index and pauses again; after
// the fourth pivot it starts over. Leaving its bounds wraps it to the other side.
TEST_F(ObstacleKinds, RollTipsFromPivotToPivotAndWraps) {
  Obstacle* roller = Place("Roller");
  auto cubes = roller->GetObject().GetComponentsInChildren<ObstacleRotateAround>();
  ASSERT_EQ(cubes.size(), 3u);
  ObstacleRotateAround* cube = cubes[0];
  engine::Transform& t = cube->GetTransform();
  EXPECT_EQ(cube->CurrPivotIdx, 0);
  EXPECT_EQ(t.LocalPosition(), Vector3(2, 0, 0));
  Step(30);  // the pause
  EXPECT_EQ(t.LocalPosition(), Vector3(2, 0, 0));
  Step(5);   // five turning frames: 30 degrees about the edge at x = 1
  EXPECT_NEAR(ZAngle(t), 30, 0.5f);
  Vector3 expected = Vector3(1, 0, 0) + Quaternion::AngleAxis(ZAngle(t), Vector3::Forward()) * Vector3(1, 0, 0);
  EXPECT_TRUE(Vector3::Approximately(t.Position(), expected, 1e-3f));
  Step(11);  // 90 degrees reached, then the frame past it snaps to the next pivot
  EXPECT_EQ(cube->CurrPivotIdx, 1);
  EXPECT_EQ(t.LocalPosition(), Vector3(1, 1, 0));
  EXPECT_NEAR(ZAngle(t), 90, 1e-3f);
  EXPECT_EQ(cube->CurrentPivot.Get(), cube->PivotPoints[1].Get());
  // Three more rolls: the cube has rolled 8 units, the far one has wrapped round.
  EXPECT_TRUE(run_.StepUntil([&] { return cube->CurrPivotIdx == 0; }, 400));
  EXPECT_EQ(t.LocalPosition(), Vector3(-6, 0, 0));
  // The far cube rolled from -6 past -8, wrapped round 12 units, and went on: -6 - 8 + 12.
  EXPECT_EQ(cubes[2]->GetTransform().LocalPosition(), Vector3(-2, 0, 0));
  // At or past the high bound when a turn step begins: wrapped to the low one.
  cube->GetTransform().SetLocalPosition({4, 0, 0});
  EXPECT_TRUE(run_.StepUntil([&] { return cube->CurrentAngle != 0; }, 100));
  EXPECT_NEAR(cube->GetTransform().LocalPosition().x, -8, 0.2f);
}

// Every kind freezes at once while the hero dashes and goes on from where it stood.
TEST_F(ObstacleKinds, EveryKindFreezesAndResumes) {
  for (const std::string& name : ObstacleTemplateNames()) {
    SCOPED_TRACE(name);
    Obstacle* o = Place(name);
    ASSERT_NE(o, nullptr);
    Show(*o);
    Seconds(1.3f);  // past any start-up (the group's parts are all started)
    auto before = Poses(*o);
    float moved = 0;
    for (int i = 0; i < 12; ++i) {
      Step(5);
      moved = std::max(moved, LargestChange(before, Poses(*o)));
    }
    EXPECT_GT(moved, 0.01f) << "it moves";
    o->SetCanMove(false);
    auto frozen = Poses(*o);
    Seconds(2.5f);
    EXPECT_EQ(LargestChange(frozen, Poses(*o)), 0.0f) << "frozen";
    o->SetCanMove(true);
    Step(1);
    EXPECT_LT(LargestChange(frozen, Poses(*o)), 0.5f) << "goes on from where it stood (one frame of motion)";
    moved = 0;
    for (int i = 0; i < 12; ++i) {
      Step(5);
      moved = std::max(moved, LargestChange(frozen, Poses(*o)));
    }
    EXPECT_GT(moved, 0.01f) << "and moves again";
    engine::DestroyImmediate(&o->GetObject());
  }
}

// A level entry's delay holds a part still at its start for that long.
TEST_F(ObstacleKinds, DelayHoldsTheStart) {
  Obstacle* gate = Place("Gate", 0, 1, 0.5f);
  auto* door = gate->GetComponentInChildren<ObstacleForthBackSeq>();
  Vector3 start = door->GetTransform().LocalPosition();
  EXPECT_FALSE(door->IsInit);
  door->SetCanMove(false);  // ignored until the set-up has run
  Seconds(0.45f);
  EXPECT_EQ(door->GetTransform().LocalPosition(), start);
  Seconds(0.3f);
  EXPECT_TRUE(door->IsInit);
  EXPECT_NE(door->GetTransform().LocalPosition(), start);

  // A spinning part shows its delay as a head start: sign x dt / MoveTime x 360 x delay degrees,
  // with the frame's dt (1/60 s), here -1/60 / 4 x 360 x 0.5 = -0.75.
  Obstacle* spinner = Place("Spinner", 30, 1, 0.5f);
  EXPECT_NEAR(ZAngle(spinner->GetComponentInChildren<ObstacleRotate>()->GetTransform()), -0.75f, 1e-3f);
}

// A smashed obstacle ignores SetCanMove; the restart puts every piece back and lets it move again.
TEST_F(ObstacleKinds, SmashedObstacleComesBackForARestart) {
  Obstacle* hammer = Place("Hammer");
  Seconds(0.5f);
  hammer->SetCantMoveForever(true);
  hammer->SaveDataForReset();
  hammer->SetCollidedByFever(true);
  auto saved = Poses(*hammer);
  hammer->SetRigidbodiesKinematic(false);
  for (const auto& rb : hammer->Rigidbodies) rb->AddForce({0, 3000, 6000});
  hammer->SetCanMove(true);
  Seconds(1);
  EXPECT_GT(LargestChange(saved, Poses(*hammer)), 1.0f) << "the pieces flew";
  auto* swing = hammer->GetComponentInChildren<ObstacleRotateSeq>();
  EXPECT_FALSE(swing->Sequence.IsPlaying()) << "SetCanMove(true) on a smashed obstacle does nothing";

  // The course builder's restart of this obstacle.
  hammer->SetRigidbodiesKinematic(true);
  hammer->ResetPosRot();
  EXPECT_LT(LargestChange(saved, Poses(*hammer)), 1e-4f);
  EXPECT_FALSE(hammer->DataForReset.has_value());
  hammer->SetCollidedByFever(false);
  hammer->IsCantMoveForever = false;
  hammer->SetCanMove(true);
  Seconds(0.5f);
  EXPECT_GT(LargestChange(saved, Poses(*hammer)), 0.01f);
}

// A speed factor that is no positive number plays the obstacle at its template's speed, and says so.
TEST_F(ObstacleKinds, SpeedFactorThatIsNoPositiveNumberIsLoggedAndTakenAsOne) {
  for (float speed : {0.0f, -2.0f, std::nanf("")}) {
    SCOPED_TRACE(speed);
    engine::LogCapture log;
    Obstacle* o = Place("Spinner", 0, speed);
    EXPECT_FLOAT_EQ(o->GetComponentInChildren<ObstacleRotate>()->MoveTime, 4);
    EXPECT_TRUE(log.ContainsSubstring("Obstacle obstacles/Spinner: speed factor")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.ContainsSubstring("is not a positive number; 1 is used"));
    Step(15);
    EXPECT_NEAR(ZAngle(o->GetComponentInChildren<ObstacleRotate>()->GetTransform()), -22.5f, 0.01f);
    engine::DestroyImmediate(&o->GetObject());
  }
  // A template whose move time is 0 would spin infinitely fast: it is logged and 1 is used.
  engine::LogCapture log;
  engine::Object* o = engine::Instantiate(*TemplateOf("Spinner"));
  auto* obstacle = o->GetComponent<Obstacle>();
  obstacle->MoveTime = 0;
  obstacle->Init(Info("Spinner"));
  EXPECT_TRUE(log.Contains("Obstacle Spinner: move time 0 is not a number of seconds; 1 is used"));
  EXPECT_FLOAT_EQ(o->GetComponentInChildren<ObstacleRotate>()->MoveTime, 1);
}

// The try-out component shows its child obstacles moving at its own speed, outside a level.
TEST_F(ObstacleKinds, TryOutSceneShowsItsObstaclesMoving) {
  engine::Object* stage = engine::Object::Create("Stage");
  stage->SetActive(false);
  stage->AddComponent<TestObstacles>()->BasicSpeed = 2;
  engine::Object* spinner = engine::Instantiate(*TemplateOf("Spinner"), &stage->GetTransform());
  engine::Object* pistons = engine::Instantiate(*TemplateOf("Pistons"), &stage->GetTransform());
  engine::Object::Create("Lamp", &stage->GetTransform());
  stage->SetActive(true);
  Step(30);  // Start and an update in the first frame: 30 frames at 3 degrees
  EXPECT_EQ(spinner->GetComponent<Obstacle>()->ObInfo.Name, "Name");
  EXPECT_NEAR(ZAngle(spinner->GetComponentInChildren<ObstacleRotate>()->GetTransform()), -90, 0.01f);
  EXPECT_TRUE(pistons->GetComponentInChildren<ObstacleMultiWithDelay>()->TransformsToMove[2]->Sequence.IsActive());
}

}  // namespace
}  // namespace Brannoc
