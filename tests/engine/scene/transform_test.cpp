/*
 * Checks the engine's rotations and transforms against poses worked out by hand, in a left-handed
 * space with y up. The quaternion tests run on plain values, while each transform test first
 * starts its own HeadlessRunner, since the objects it creates land in that runner's active scene.
 * Parented cases set a pose in one space and read it in the other, so the conversion is covered
 * both ways. Later tests follow the order of children and roots through moves, destruction and
 * scene changes, and two value tables drive the parametrised tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

// Compares each component with an absolute tolerance. The default of 1e-3 leaves room for the
// tables' four-digit constants, such as 0.6124 for sqrt(6) / 4.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  Vector3 euler;
  Vector3 forward;  // where (0, 0, 1) ends up
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of EulerCase.
// A failing case is then shown by its input angles.
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.euler.x << "," << c.euler.y << "," << c.euler.z; }

class EulerOrder : public ::testing::TestWithParam<EulerCase> {};

// The read-back is compared as a rotation and not angle by angle, because several triples describe
// the same turn: an input of -90 has to come back inside [0, 360), as 270.
TEST_P(EulerOrder, RotatesForwardAndReadsBackInRange) {
  const EulerCase& c = GetParam();
  Quaternion q = Quaternion::Euler(c.euler);
  ExpectNear(q * Vector3::Forward(), c.forward);
  Vector3 back = q.EulerAngles();
  for (float v : {back.x, back.y, back.z}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 360.0f);
  }
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(back), q, 0.05f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EulerOrder,
    ::testing::Values(EulerCase{{0, 90, 0}, {1, 0, 0}},      // yaw right (left-handed, y up)
                      EulerCase{{90, 0, 0}, {0, -1, 0}},     // pitch down
                      EulerCase{{0, 0, 90}, {0, 0, 1}},      // roll keeps forward
                      EulerCase{{0, -90, 0}, {-1, 0, 0}},
                      EulerCase{{30, 45, 60}, {0.6124f, -0.5f, 0.6124f}},
                      EulerCase{{-45, 180, 0}, {0, 0.7071f, -0.7071f}}));

TEST(EulerOrder, ZIsAppliedFirstThenXThenY) {
  Vector3 v{0.3f, -1.2f, 2.0f};
  // The innermost product acts first: 70 degrees about z, then 25 about x, then 40 about y. Euler
  // takes the same angles in x, y, z order, hence (25, 40, 70) below.
  Vector3 stepwise = Quaternion::AngleAxis(40, Vector3::Up()) *
                     (Quaternion::AngleAxis(25, Vector3::Right()) * (Quaternion::AngleAxis(70, Vector3::Forward()) * v));
  ExpectNear(Quaternion::Euler(25, 40, 70) * v, stepwise);
  // Whole turns drop out on reading back: 370 reads as 10, and -30 as 330.
  EXPECT_NEAR(Quaternion::Euler(0, 370, 0).EulerAngles().y, 10.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Euler(0, -30, 0).EulerAngles().y, 330.0f, 1e-3f);
}

TEST(Transform, WorldAndLocalThroughParents) {
  HeadlessRunner run;
  Object* parent = Object::Create("Parent");
  parent->GetTransform().SetLocalPosition({10, 0, 0});
  parent->GetTransform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->GetTransform().SetLocalScale({2, 2, 2});
  Object* child = Object::Create("Child", &parent->GetTransform());
  child->GetTransform().SetLocalPosition({0, 0, 1});
  // The local offset (0, 0, 1) is scaled to (0, 0, 2), turned by the quarter yaw to (2, 0, 0),
  // then moved by the parent's 10.
  ExpectNear(child->GetTransform().Position(), {12, 0, 0});
  ExpectNear(child->GetTransform().Forward(), {1, 0, 0});
  ExpectNear(child->GetTransform().LossyScale(), {2, 2, 2});
  child->GetTransform().SetPosition({10, 4, 0});
  // The way back undoes those steps in reverse: the world offset (0, 4, 0) lies on the turn's
  // axis, so only the halving changes it.
  ExpectNear(child->GetTransform().LocalPosition(), {0, 2, 0});
  ExpectNear(parent->GetTransform().InverseTransformPoint({10, 4, 0}), {0, 2, 0});
  // Moving the parent moves the child's world pose.
  parent->GetTransform().SetPosition({0, 0, 0});
  // The local position (0, 2, 0) is what is kept, so the world position is worked out again from
  // the parent's new place.
  ExpectNear(child->GetTransform().Position(), {0, 4, 0});
}

// The flag of SetParent chooses what survives the move: true keeps the world pose and recomputes
// the local one, false keeps the local values and lets the world pose change.
TEST(Transform, SetParentKeepsWorldPoseOrLocalPose) {
  HeadlessRunner run;
  Object* p = Object::Create("P");
  p->GetTransform().SetPosition({5, 0, 0});
  p->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
  Object* a = Object::Create("A");
  a->GetTransform().SetPosition({1, 2, 3});
  a->GetTransform().SetParent(&p->GetTransform(), true);
  ExpectNear(a->GetTransform().Position(), {1, 2, 3});
  Object* b = Object::Create("B");
  b->GetTransform().SetPosition({1, 2, 3});
  b->GetTransform().SetParent(&p->GetTransform(), false);
  ExpectNear(b->GetTransform().LocalPosition(), {1, 2, 3});
  // The parent's quarter yaw takes local z = 3 to world +x and local x = 1 to world -z, giving 5 +
  // 3 and -1.
  ExpectNear(b->GetTransform().Position(), {5 + 3, 2, -1});
  // Back to the root keeps the world pose and puts it last among the roots.
  b->GetTransform().SetParent(nullptr);
  ExpectNear(b->GetTransform().Position(), {8, 2, -1});
  EXPECT_EQ(run.GetRuntime().ActiveScene()->RootObjects().back(), b);
}

TEST(Transform, SiblingOrderFindAndCycles) {
  HeadlessRunner run;
  Object* root = Object::Create("Root");
  Transform* rt = &root->GetTransform();
  Object* a = Object::Create("A", rt);
  Object* b = Object::Create("B", rt);
  Object* c = Object::Create("C", rt);
  Object::Create("Deep", &b->GetTransform());
  EXPECT_EQ(b->GetTransform().SiblingIndex(), 1);
  // The order goes from A, B, C to C, A, B. The others shift along and keep their own order.
  c->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(rt->GetChild(0), &c->GetTransform());
  EXPECT_EQ(rt->GetChild(1), &a->GetTransform());
  // An index past the end is clamped to the last place, which leaves C, B, A.
  a->GetTransform().SetSiblingIndex(99);
  EXPECT_EQ(rt->GetChild(2), &a->GetTransform());
  // Find follows a slash-separated path down the children and returns null when a step has no
  // match. ASSERT is used here because the next line dereferences the result.
  ASSERT_NE(rt->Find("B/Deep"), nullptr);
  EXPECT_EQ(rt->Find("B/Deep")->GetObject().Name(), "Deep");
  EXPECT_EQ(rt->Find("B/Nope"), nullptr);
  // A parent cannot become its own descendant's child.
  rt->SetParent(&b->GetTransform());
  // The request is refused and the hierarchy stays as it was, with rt still a root.
  EXPECT_EQ(rt->Parent(), nullptr);
}

TEST(Transform, ScaleOfARotatedChildOfANonUniformParent) {
  HeadlessRunner run;
  Object* p = Object::Create("P");
  p->GetTransform().SetLocalScale({2, 1, 1});
  Object* c = Object::Create("C", &p->GetTransform());
  c->GetTransform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  // Turned a quarter about y, the child's own z axis lies along the parent's stretched x axis.
  ExpectNear(c->GetTransform().LossyScale(), {1, 1, 2});
  // Reparenting with the world pose kept keeps the lengths of the object's own axes.
  Object* a = Object::Create("A");
  a->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
  a->GetTransform().SetLocalScale({1, 3, 1});
  a->GetTransform().SetParent(&p->GetTransform(), true);
  const Transform& t = a->GetTransform();
  // The object's z axis lies along the parent's doubled x, so a world length of 1 needs a local z
  // scale of 0.5. The y axis is not stretched and keeps its 3.
  ExpectNear(t.LocalScale(), {1, 3, 0.5f});
  ExpectNear(t.LossyScale(), {1, 3, 1});
  // TransformVector applies scale as well as rotation, so the length of a transformed unit axis
  // checks LossyScale by a second route.
  EXPECT_NEAR(t.TransformVector(Vector3::Right()).Magnitude(), 1, 1e-4);
  EXPECT_NEAR(t.TransformVector(Vector3::Up()).Magnitude(), 3, 1e-4);
  EXPECT_NEAR(t.TransformVector(Vector3::Forward()).Magnitude(), 1, 1e-4);
}

std::vector<std::string> RootNames(Scene* s) {
  std::vector<std::string> out;
  for (Object* o : s->RootObjects()) out.push_back(o->Name());
  return out;
}

TEST(Transform, RootOrderThroughDestructionMovesAndScenes) {
  HeadlessRunner run;
  Scene* scene = run.GetRuntime().ActiveScene();
  Object* a = Object::Create("A");
  Object* b = Object::Create("B");
  Object* c = Object::Create("C");
  Object* d = Object::Create("D");
  // No frame runs before the names are read, so the object has to leave the root list during this
  // call.
  DestroyImmediate(b);
  d->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"D", "A", "C"}));
  EXPECT_EQ(c->GetTransform().SiblingIndex(), 2);
  // Moves A out of the active scene's roots and into the persistent scene, where it is looked up
  // below.
  DontDestroyOnLoad(a);
  Object::Create("E");
  EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"D", "C", "E"}));
  EXPECT_EQ(RootNames(SceneManager::PersistentScene()), (std::vector<std::string>{"A"}));
  // Going under D and back does not restore the old place: C returns as the last root, behind E.
  c->GetTransform().SetParent(&d->GetTransform());
  c->GetTransform().SetParent(nullptr);
  EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"D", "E", "C"}));
  Destroy(d);
  run.Step(1);
  EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"E", "C"}));
  // Sibling indices close up after a removal: C moves from 2 to 1 once D is gone.
  EXPECT_EQ(c->GetTransform().SiblingIndex(), 1);
  EXPECT_EQ(scene->ObjectCount(), 2u);
}

struct AroundCase {
  // Also the test's name, through the generator that ends the table, so gtest needs it to be
  // unique and made of letters, digits and underscores.
  const char* name;
  Vector3 start, point, axis;
  float degrees;
  Vector3 position;  // where the transform ends up
  Vector3 forward;   // where its forward (0, 0, 1) points then
};

void PrintTo(const AroundCase& c, std::ostream* os) { *os << c.name; }

class RotateAround : public ::testing::TestWithParam<AroundCase> {};

// The offset from the point is turned and added back, and the same turn is applied to the
// rotation. A start of (2, 0, 0) about (1, 0, 0) has the offset (1, 0, 0), which a quarter turn
// about +y takes to (0, 0, -1), ending at (1, 0, -1). The table also covers an axis that is not of
// unit length, (2, 2, 2), and a zero axis, which has to leave the pose unchanged.
TEST_P(RotateAround, SwingsThePositionAndTurnsTheRotation) {
  const AroundCase& c = GetParam();
  HeadlessRunner run;
  Transform& t = Object::Create("Swing")->GetTransform();
  t.SetPosition(c.start);
  t.RotateAround(c.point, c.axis, c.degrees);
  ExpectNear(t.Position(), c.position);
  ExpectNear(t.Forward(), c.forward);
}

// Left-handed, y up: a quarter turn about +y takes +x to -z and +z to +x. A third of a turn about
// (1, 1, 1) takes x to y, y to z and z to x.
INSTANTIATE_TEST_SUITE_P(
    Table, RotateAround,
    ::testing::Values(AroundCase{"QuarterTurnAboutUp", {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 90, {1, 0, -1}, {1, 0, 0}},
                      AroundCase{"BackwardsAboutDown", {2, 0, 0}, {1, 0, 0}, {0, -1, 0}, -90, {1, 0, -1}, {1, 0, 0}},
                      AroundCase{"HalfTurnAboutForwardThroughAPivot", {3, 5, 7}, {1, 5, 0}, {0, 0, 1}, 180, {-1, 5, 7},
                                 {0, 0, 1}},
                      AroundCase{"ThirdTurnAboutTheDiagonal", {1, 0, 0}, {0, 0, 0}, {2, 2, 2}, 120, {0, 1, 0},
                                 {1, 0, 0}},
                      AroundCase{"OnThePointItOnlyTurns", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 90, {1, 2, 3}, {1, 0, 0}},
                      AroundCase{"ZeroAxisChangesNothing", {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, 90, {2, 0, 0}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The point and the axis are world values even though the child stores a local pose. Its local
// position goes from (0, 0, 1) to (1, 0, 0) here, which the parent's turn and scale of 2 make (10,
// 0, -2) in the world.
TEST(Transform, RotateAroundWorksInWorldSpaceUnderATurnedParent) {
  HeadlessRunner run;
  Object* parent = Object::Create("Parent");
  parent->GetTransform().SetPosition({10, 0, 0});
  parent->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
  parent->GetTransform().SetLocalScale({2, 2, 2});
  Transform& child = Object::Create("Child", &parent->GetTransform())->GetTransform();
  child.SetPosition({12, 0, 0});
  child.RotateAround({10, 0, 0}, {0, 1, 0}, 90);  // world: +x from the pivot turns to -z
  ExpectNear(child.Position(), {10, 0, -2});
  ExpectNear(child.Forward(), Quaternion::Euler(0, 180, 0) * Vector3::Forward());
  // Turning back the other way restores the pose.
  child.RotateAround({10, 0, 0}, {0, 1, 0}, -90);
  ExpectNear(child.Position(), {12, 0, 0});
  ExpectNear(child.Forward(), {1, 0, 0});
}

}  // namespace
