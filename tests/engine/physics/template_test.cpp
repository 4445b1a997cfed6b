// Bodies, colliders and joints in template documents: loaded, played and written back.
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/scene/template.h"
#include "physics_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

// Parses a kinematic gate with a hinged door and a sensor from JSON, plays it and writes it back.
// One document passes through Template::Parse, Instantiate, 150 physics steps, ObjectToJson and
// Template::Parse again, so loading and saving are held to the same values. The door sits at x 1
// with its anchor at local x -1, which puts the hinge on the gate's own origin, (0, 5, 0).
constexpr const char* kGate = R"({
  "name": "Gate", "position": [0, 5, 0],
  "components": [ { "type": "Rigidbody", "fields": { "IsKinematic": true } } ],
  "children": [
    { "name": "Door", "position": [1, 0, 0],
      "components": [
        { "type": "BoxCollider", "fields": { "Size": [2, 0.2, 0.2], "Center": [0, 0, 0] } },
        { "type": "Rigidbody", "fields": { "Mass": 3, "Drag": 0.5, "AngularDrag": 0.5 } },
        { "type": "HingeJoint", "fields": { "ConnectedBody": ".", "Anchor": [-1, 0, 0], "Axis": [0, 0, 1],
                                            "UseLimits": true, "Limits": [-30, 0] } } ] },
    { "name": "Sensor",
      "components": [ { "type": "SphereCollider", "fields": { "Radius": 3, "IsTrigger": true } },
                      { "type": "CapsuleCollider", "enabled": false,
                        "fields": { "Radius": 0.3, "Height": 4, "Direction": 2 } } ] } ] })";

TEST_F(PhysicsTest, TemplatesHoldBodiesCollidersAndJoints) {
  auto parsed = Template::Parse(kGate, "Gate.json");
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  Object* gate = Instantiate(parsed.Value());
  Object* door = &gate->GetTransform().Find("Door")->GetObject();
  auto* hinge = door->GetComponent<HingeJoint>();
  ASSERT_NE(hinge, nullptr);
  // The document gives this body as ".", which must come out as the Rigidbody of this instance's
  // root.
  EXPECT_EQ(hinge->ConnectedBody.Get(), gate->GetComponent<Rigidbody>());
  EXPECT_EQ(hinge->Limits, (JointLimits{-30, 0}));
  EXPECT_EQ(door->GetComponent<Rigidbody>()->Mass(), 3.0f);
  auto* sensor = gate->GetTransform().Find("Sensor")->GetObject().GetComponent<SphereCollider>();
  EXPECT_TRUE(sensor->IsTrigger());
  EXPECT_EQ(sensor->Radius(), 3.0f);
  auto* capsule = gate->GetTransform().Find("Sensor")->GetObject().GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule->Direction(), ColliderAxis::Z);
  // GetComponent finds the capsule even though the document switched it off.
  EXPECT_FALSE(capsule->Enabled());

  // It plays: the door swings down on its hinge to the limit, and stays hinged to the gate.
  Steps(150);
  // The hinge turns about z, so the door's right vector gives its angle: at -30 degrees it is
  // about (0.87, -0.5), and atan2 turns that back into -30.
  Vector3 dir = door->GetTransform().Right();
  EXPECT_NEAR(std::atan2(dir.y, dir.x) * Mathf::Rad2Deg, -30, 3);
  // Local (-1, 0, 0) is the hinge anchor, and the kinematic gate stays put, so this point must not
  // drift from the gate's origin.
  EXPECT_LT(Vector3::Distance(door->GetTransform().TransformPoint({-1, 0, 0}), {0, 5, 0}), 0.02f);

  // Written back, the document has the same settings.
  std::string json = ObjectToJson(*gate);
  auto again = Template::Parse(json, "Gate2.json");
  ASSERT_TRUE(again.Ok()) << again.Error();
  // Settings are compared but not poses, because the door was written back after it had swung.
  const Object& root = again.Value().Root();
  const Object& door2 = root.GetTransform().Find("Door")->GetObject();
  EXPECT_EQ(door2.GetComponent<HingeJoint>()->Limits, (JointLimits{-30, 0}));
  EXPECT_EQ(door2.GetComponent<BoxCollider>()->Size(), Vector3(2, 0.2f, 0.2f));
  EXPECT_EQ(door2.GetComponent<Rigidbody>()->Drag(), 0.5f);
  EXPECT_TRUE(root.GetComponent<Rigidbody>()->IsKinematic());
}

}  // namespace
