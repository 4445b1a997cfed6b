// The dash sample: a capsule hero on a road in front of a spinning bar. A tap dashes the hero 28
// units forward in 0.6 s while the bar holds still; the hero's capsule is swept along the dash
// first, against the bar where it stands. A clear path lands the hero ("dash: landed at z=28");
// a blocked one ends in the contact ("dash: hit the bar at z=..."): the bar stops, and the hero
// falls apart into an 11-body ragdoll thrown back towards the camera ("dash: ragdoll thrown").
//
// The bar starts upright (blocking) and turns 90 degrees a second about the road's axis, so a tap
// one second in finds it level above the hero's head, and one at two seconds finds it upright.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/ragdoll.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/tween/tween.h"

namespace engine {
class CapsuleCollider;
struct Collision;
}  // namespace engine

namespace dash {

inline constexpr const char* kSceneName = "Dash";
inline constexpr int kRoadLayer = 8;
inline constexpr int kObstacleLayer = 9;

// Turns its object about its forward axis, unless held.
class SpinningBar : public engine::Component {
  BRANNOC_COMPONENT(SpinningBar)
 public:
  float DegreesPerSecond = 90;
  bool CanMove = true;   // held while the hero is in the air
  bool Stopped = false;  // for good, once the hero has hit it
  void Update() override;
};

class DashHero : public engine::Component {
  BRANNOC_COMPONENT(DashHero)
 public:
  enum class State { READY, DASHING, HIT };

  float DashDistance = 28;
  float DashTime = 0.6f;
  engine::Vector3 ThrowVelocity{0, 7, -9};  // every bone of the ragdoll
  engine::Vector3 ThrowImpulse{0, 15, -15};  // and the pelvis, which tumbles
  engine::Vector3 ThrowTorque{30, 0, 12};
  float RestartDelay = 4;
  engine::Ref<SpinningBar> Bar;
  engine::Ref<engine::CapsuleCollider> Body;
  engine::Ref<engine::Object> Look;                 // the hero's mesh, hidden when it falls apart
  std::vector<engine::Ref<engine::Object>> RagdollLooks;  // the limbs' meshes, shown then

  State CurrentState() const { return state_; }
  bool PathWasBlocked() const { return blocked_; }
  const engine::Ragdoll& GetRagdoll() const { return ragdoll_; }
  void Dash();
  void Restart();

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Land();
  void Hit(const engine::Collision& collision);
  void ThrowRagdoll();

  State state_ = State::READY;
  bool blocked_ = false;
  engine::Tween move_;
  engine::Ragdoll ragdoll_;
};

// The scene's builder: road, bar, hero with its ragdoll, camera and light when there is a renderer.
void BuildDashScene();
void RegisterDashScene();
// "28" for 28.0, "13.07" otherwise: how the sample prints positions.
std::string FormatUnits(float value);

}  // namespace dash
