/*
 * Throws the pieces of a prop apart by physics and later sets them back for reuse. BreakFinishLine
 * records each piece's local position on the first break only, then frees and pushes it.
 * DisableFinishLine restores from that record; IsInit stays true afterwards, so later breaks reuse
 * the same positions.
 */
#include "game/level/finish_line.h"

#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/course/pool_extension_methods.h"
#include "game/level/slow_motion_effect.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(FinishLine) {
  r.Field("StartPos", &FinishLine::StartPos);
  r.Field("RBs", &FinishLine::RBs);
  r.Field("ForceCoeff", &FinishLine::ForceCoeff);
  r.Field("AddedDirection", &FinishLine::AddedDirection);
  r.Field("TorqueVector", &FinishLine::TorqueVector);
  r.Field("UseGravity", &FinishLine::UseGravity);
  r.Field("BoxCollider", &FinishLine::BoxCollider);
}

namespace {

// Uniform in [0, bound] (or [bound, 0] for a negative bound).
float UpTo(float bound) { return bound >= 0 ? engine::Random::Range(0.0f, bound) : engine::Random::Range(bound, 0.0f); }

}  // namespace

void FinishLine::BreakFinishLine() {
  engine::BoxCollider* box = BoxCollider.Get();
  if (RBs.empty() || !box || !box->Enabled()) return;
  engine::Time::SetFixedDeltaTime(SlowMoEffect::kNormalFixedStep);
  if (!positions) positions.emplace(RBs.size());
  const engine::Vector3 centre = StartPos ? StartPos->Position() : GetTransform().Position();
  for (size_t i = 0; i < RBs.size(); ++i) {
    engine::Rigidbody* rb = RBs[i].Get();
    if (!rb) continue;
    if (!IsInit) (*positions)[i] = rb->GetTransform().LocalPosition();
    rb->SetIsKinematic(false);
    // The push points away from the centre with strength ForceCoeff / distance: with ForceCoeff 1,
    // dir (3, 4, 0) has distance 5 and gives (0.12, 0.16, 0), length 0.2; at distance 0.5 the
    // length is 2.
    const engine::Vector3 dir = rb->GetTransform().Position() - centre;
    const float distance = dir.Magnitude();
    // A piece right at the centre has no way out: it only gets the random part.
    const engine::Vector3 push = distance > 1e-6f ? dir / distance * (ForceCoeff / distance) : engine::Vector3::Zero();
    rb->AddForce(push + engine::Vector3(UpTo(AddedDirection.x), UpTo(AddedDirection.y), UpTo(AddedDirection.z)),
                 engine::ForceMode::FORCE);
    rb->AddTorque({UpTo(TorqueVector.x), UpTo(TorqueVector.y), UpTo(TorqueVector.z)}, engine::ForceMode::FORCE);
    rb->SetUseGravity(UseGravity);
  }
  IsInit = true;
}

void FinishLine::DisableFinishLine() {
  // Before a first break there is nothing to restore, and the object is not returned to the pool
  // either.
  if (!IsInit) return;
  for (size_t i = 0; i < RBs.size(); ++i) {
    engine::Rigidbody* rb = RBs[i].Get();
    if (!rb) continue;
    // Stopped before the piece turns kinematic, so no motion is left over for the next break.
    rb->SetVelocity(engine::Vector3::Zero());
    rb->SetAngularVelocity(engine::Vector3::Zero());
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);
    if (positions && i < positions->size()) rb->GetTransform().SetLocalPosition((*positions)[i]);
    // Rotations are not recorded: a piece goes back to zero local angles whatever it had before
    // the break.
    rb->GetTransform().SetLocalEulerAngles(engine::Vector3::Zero());
  }
  if (engine::BoxCollider* box = BoxCollider.Get()) box->SetEnabled(true);
  // Done last, with the pieces back and the collider on, so the prop can be broken again when it
  // is next handed out.
  PoolDestroy(&GetObject());
}

}  // namespace Brannoc
