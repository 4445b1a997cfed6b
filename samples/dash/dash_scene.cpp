#include "dash_scene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/tween/transform_tweens.h"
#include "dash_visuals.h"

namespace dash {

using namespace engine;

BRANNOC_REGISTER_COMPONENT(SpinningBar) {
  r.Field("DegreesPerSecond", &SpinningBar::DegreesPerSecond);
  r.Field("CanMove", &SpinningBar::CanMove);
  r.Field("Stopped", &SpinningBar::Stopped);
}

BRANNOC_REGISTER_COMPONENT(DashHero) {
  r.Field("DashDistance", &DashHero::DashDistance);
  r.Field("DashTime", &DashHero::DashTime);
  r.Field("ThrowVelocity", &DashHero::ThrowVelocity);
  r.Field("ThrowImpulse", &DashHero::ThrowImpulse);
  r.Field("ThrowTorque", &DashHero::ThrowTorque);
  r.Field("RestartDelay", &DashHero::RestartDelay);
  r.Field("Bar", &DashHero::Bar);
  r.Field("Body", &DashHero::Body);
  r.Field("Look", &DashHero::Look);
  r.Field("RagdollLooks", &DashHero::RagdollLooks);
  r.Method("Restart", &DashHero::Restart);
}

std::string FormatUnits(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

void SpinningBar::Update() {
  if (CanMove && !Stopped) GetTransform().Rotate(Vector3::Forward(), DegreesPerSecond * Time::DeltaTime());
}

void DashHero::Awake() {
  // The body rides along, limp and untouchable, until it is thrown.
  RagdollDesc desc;
  desc.Height = 2;
  desc.TotalMass = 12;
  desc.Kinematic = true;
  desc.CollidersEnabled = false;
  ragdoll_ = BuildRagdoll(GetTransform(), desc);
}

void DashHero::Update() {
  bool tapped = Input::GetKeyDown(KeyCode::SPACE);
  for (const Touch& t : Input::Touches()) tapped |= t.Phase == TouchPhase::BEGAN;
  if (tapped && state_ == State::READY) Dash();
}

void DashHero::Dash() {
  CapsuleCollider* body = Body.Get();
  if (state_ != State::READY || !body) return;
  // Where the dash would end, seen from here: the bar as it stands now, obstacles only.
  RaycastHit hit;
  QueryFilter obstacles{.LayerMask = 1u << kObstacleLayer};
  blocked_ = Physics::ColliderCast(*body, Vector3::Forward(), DashDistance, &hit, obstacles);
  float z = GetTransform().Position().z;
  Log::Info(blocked_ ? "dash: path blocked at z=" + FormatUnits(z + hit.Distance) : "dash: path clear");
  if (SpinningBar* bar = Bar.Get()) bar->CanMove = false;
  state_ = State::DASHING;
  // Even speed: the hero covers the same ground every physics step, so the bar cannot be skipped.
  move_ = Tweens::MoveZ(GetTransform(), z + DashDistance, DashTime).SetEase(Ease::LINEAR).OnComplete([this] { Land(); });
}

void DashHero::Land() {
  if (state_ != State::DASHING) return;
  if (blocked_) Log::Warning("dash: the sweep saw the bar in the way but no contact came", Name());
  state_ = State::READY;
  if (SpinningBar* bar = Bar.Get()) bar->CanMove = true;
  Log::Info("dash: landed at z=" + FormatUnits(GetTransform().Position().z));
}

void DashHero::OnCollisionEnter(const Collision& collision) {
  if (state_ == State::DASHING && collision.Object->CompareTag("Obstacle")) Hit(collision);
}

void DashHero::Hit(const Collision& collision) {
  state_ = State::HIT;
  move_.Kill();
  Log::Info("dash: hit the bar at z=" + FormatUnits(GetTransform().Position().z));
  if (SpinningBar* bar = Bar.Get()) bar->Stopped = true;
  // The piece that was hit lets the body through, as the game's obstacles do.
  collision.Collider->SetEnabled(false);
  if (CapsuleCollider* body = Body.Get()) body->SetEnabled(false);
  ThrowRagdoll();
  Invoke("Restart", RestartDelay);
}

void DashHero::ThrowRagdoll() {
  if (Object* look = Look.Get()) look->SetActive(false);
  for (const Ref<Object>& limb : RagdollLooks)
    if (Object* o = limb.Get()) o->SetActive(true);
  ragdoll_.SetKinematic(false);
  ragdoll_.SetCollidersEnabled(true);
  ragdoll_.SetVelocity(Vector3::Zero());
  for (const Ref<Rigidbody>& rb : ragdoll_.Bodies)
    if (rb) rb->AddForce(ThrowVelocity, ForceMode::VELOCITY_CHANGE);
  if (Rigidbody* pelvis = ragdoll_.Pelvis.Get()) {
    pelvis->AddForce(ThrowImpulse, ForceMode::IMPULSE);
    pelvis->AddRelativeTorque(ThrowTorque, ForceMode::FORCE);
  }
  Log::Info("dash: ragdoll thrown");
}

void DashHero::Restart() { SceneManager::LoadScene(kSceneName); }

void BuildDashScene() {
  // The road: 6 wide, its top at y = 0, from behind the camera to well past the landing.
  Object* road = Object::Create("Road");
  road->SetLayer(kRoadLayer);
  road->GetTransform().SetPosition({0, -0.5f, 15});
  road->AddComponent<BoxCollider>()->SetSize({6, 1, 90});

  // The bar: a kinematic pivot 3.5 above the road at z = 14, turning a 7-long bar about the
  // road's axis. Upright, its lower half blocks the road; level, it passes over the hero's head.
  Object* pivot = Object::Create("BarPivot");
  pivot->SetLayer(kObstacleLayer);
  pivot->GetTransform().SetPosition({0, 3.5f, 14});
  pivot->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* spin = pivot->AddComponent<SpinningBar>();
  Object* bar = Object::Create("Bar", &pivot->GetTransform());
  bar->SetTag("Obstacle");
  bar->SetLayer(kObstacleLayer);
  bar->AddComponent<BoxCollider>()->SetSize({0.6f, 7, 1});

  // The hero: its feet at the origin, a kinematic capsule moved by its dash.
  Object* hero = Object::Create("Hero");
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.5f);
  capsule->SetHeight(2);
  capsule->SetCenter({0, 1.02f, 0});  // just off the road
  hero->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* dash = hero->AddComponent<DashHero>();
  dash->Bar = spin;
  dash->Body = capsule;

  AddDashVisuals(*road, *bar, *dash);
}

void RegisterDashScene() { SceneManager::Register(kSceneName, BuildDashScene); }

}  // namespace dash
