/*
 * Builds the bodies the physics tests drop and move, and logs the contact and trigger messages a
 * probe's object receives. Messages land in one list in arrival order, which tests read directly
 * or tally by kind and name. Ground gets no rigidbody and stays static, while boxes and balls get
 * one, dynamic unless asked to be kinematic.
 */
#include "physics_fixture.h"

#include "engine/scene/field_codec.h"

namespace engine::testing {

BRANNOC_REGISTER_COMPONENT(ContactProbe) {}

int ContactProbe::Count(const std::string& what) const {
  int n = 0;
  for (auto& h : heard) n += h.what == what;
  return n;
}

int ContactProbe::Count(const std::string& what, const std::string& other) const {
  int n = 0;
  // Matches by name, so objects sharing a name are tallied together.
  for (auto& h : heard) n += h.what == what && h.other == other;
  return n;
}

void ContactProbe::OnCollisionEnter(const Collision& c) {
  // Recorded before the callback runs, so the entry and the name survive a callback that destroys
  // the other object.
  heard.push_back({"enter", c.Object->Name(), c});
  if (on_enter) on_enter(*this, c);
}

void ContactProbe::OnCollisionExit(const Collision& c) { heard.push_back({"exit", c.Object->Name(), c}); }

void ContactProbe::OnTriggerEnter(Collider& other) {
  heard.push_back({"trigger enter", other.GetObject().Name(), {}});
  if (on_trigger_enter) on_trigger_enter(*this, other);
}

void ContactProbe::OnTriggerExit(Collider& other) { heard.push_back({"trigger exit", other.GetObject().Name(), {}}); }

Object* PhysicsTest::Ground(float top, Vector3 size) {
  Object* g = Object::Create("Ground");
  // The position is the box's centre: top 0 and height 1 put it at y = -0.5.
  g->GetTransform().SetPosition({0, top - size.y * 0.5f, 0});
  g->AddComponent<BoxCollider>()->SetSize(size);
  return g;
}

Object* PhysicsTest::Box(const std::string& name, Vector3 position, Vector3 size, bool kinematic, float mass) {
  Object* o = Object::Create(name);
  o->GetTransform().SetPosition(position);
  o->AddComponent<BoxCollider>()->SetSize(size);
  auto* rb = o->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  rb->SetIsKinematic(kinematic);
  return o;
}

Object* PhysicsTest::Ball(const std::string& name, Vector3 position, float radius, bool kinematic, float mass) {
  Object* o = Object::Create(name);
  o->GetTransform().SetPosition(position);
  o->AddComponent<SphereCollider>()->SetRadius(radius);
  auto* rb = o->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  rb->SetIsKinematic(kinematic);
  return o;
}

}  // namespace engine::testing
