// The fixture of the physics tests: a headless engine whose frames are exactly one physics step
// long, with helpers that build the usual bodies, and a probe that records what a component hears.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"

namespace engine::testing {

// Records every contact and trigger message its object receives.
class ContactProbe : public Component {
  BRANNOC_COMPONENT(ContactProbe)
 public:
  struct Heard {
    std::string what;   // "enter", "exit", "trigger enter", "trigger exit"
    std::string other;  // the other collider's object
    Collision collision;
  };
  std::vector<Heard> heard;
  std::function<void(ContactProbe&, const Collision&)> on_enter;
  std::function<void(ContactProbe&, Collider&)> on_trigger_enter;

  int Count(const std::string& what) const;
  int Count(const std::string& what, const std::string& other) const;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

// Options for a runner whose every frame is one 0.02 s physics step.
inline HeadlessOptions StepFrames() {
  HeadlessOptions o;
  o.FrameTime = 0.02f;
  return o;
}

class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.02f;
  PhysicsTest() : run(StepFrames()) {}

  // A static floor whose top face is at y = top.
  Object* Ground(float top = 0, Vector3 size = {40, 1, 40});
  Object* Box(const std::string& name, Vector3 position, Vector3 size = Vector3::One(), bool kinematic = false,
              float mass = 1);
  Object* Ball(const std::string& name, Vector3 position, float radius = 0.5f, bool kinematic = false, float mass = 1);
  // Frames of one physics step each.
  void Steps(int n) { run.Step(n); }

  HeadlessRunner run;
};

}  // namespace engine::testing
