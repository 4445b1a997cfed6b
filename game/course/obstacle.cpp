#include "game/course/obstacle.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(Obstacle) {
  r.Field("SubObstacles", &Obstacle::SubObstacles);
  r.Field("MoveTime", &Obstacle::MoveTime);
  r.Field("IsCantMoveForever", &Obstacle::IsCantMoveForever);
}

namespace {

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

template <class T>
std::vector<engine::Ref<T>> Collect(const engine::Object& root) {
  std::vector<engine::Ref<T>> out;
  for (T* c : root.GetComponentsInChildren<T>(true)) out.emplace_back(c);
  return out;
}

}  // namespace

void Obstacle::Init(const BrannocTypeDefs::Settings::ObstacleInfo& ObstInfo) {
  ObInfo = ObstInfo;
  float speed = ObstInfo.SpeedCoef;
  if (!std::isfinite(speed) || speed <= 0) {
    // A speed factor of 0 would stop time for the obstacle (an endless move) and a negative one
    // run it backwards: the level's record is wrong, the obstacle plays at its own speed.
    engine::Log::Error("Obstacle " + ObstInfo.Bundle.ValueOr("") + "/" + ObstInfo.Name.ValueOr("") +
                           ": speed factor " + Number(speed) + " is not a positive number; 1 is used",
                       Name());
    speed = 1;
  }
  float delay = ObstInfo.Delay;
  if (!std::isfinite(delay)) delay = 0;
  MoveTime = MoveTime / speed;
  if (!std::isfinite(MoveTime) || MoveTime == 0) {
    engine::Log::Error("Obstacle " + GetObject().Name() + ": move time " + Number(MoveTime) +
                           " is not a number of seconds; 1 is used",
                       Name());
    MoveTime = 1;
  }
  for (const engine::Ref<BasicObstacle>& part : SubObstacles)
    if (BasicObstacle* p = part.Get()) p->Init(MoveTime, delay, speed);
  PhysicalObjects = Collect<engine::Collider>(GetObject());
  Rigidbodies = Collect<engine::Rigidbody>(GetObject());
  MeshRndrers = Collect<engine::MeshRenderer>(GetObject());
}

void Obstacle::SetCanMove(bool IsCan) {
  if (IsCantMoveForever) return;
  for (const engine::Ref<BasicObstacle>& part : SubObstacles)
    if (BasicObstacle* p = part.Get()) p->SetCanMove(IsCan);
}

void Obstacle::SetCantMoveForever(bool CantMoveForever) {
  SetCanMove(false);
  IsCantMoveForever = CantMoveForever;
}

void Obstacle::SaveDataForReset() {
  if (Rigidbodies.empty()) return;
  std::vector<PosRot> saved;
  saved.reserve(Rigidbodies.size());
  for (const engine::Ref<engine::Rigidbody>& rb : Rigidbodies) {
    if (engine::Rigidbody* b = rb.Get()) saved.push_back({b->GetTransform().LocalPosition(), b->GetTransform().LocalRotation()});
    else saved.push_back({});
  }
  DataForReset = std::move(saved);
}

void Obstacle::ResetPosRot() {
  if (!DataForReset || Rigidbodies.empty()) return;
  for (size_t i = 0; i < Rigidbodies.size() && i < DataForReset->size(); ++i) {
    if (engine::Rigidbody* b = Rigidbodies[i].Get()) {
      b->GetTransform().SetLocalPosition((*DataForReset)[i].Pos);
      b->GetTransform().SetLocalRotation((*DataForReset)[i].Rot);
    }
  }
  DataForReset.reset();
}

void Obstacle::SetMaterial(const std::shared_ptr<engine::Material>& ObstMaterial) {
  // Only what hits takes the course colour: a piece with a collider. The drawn-only pieces (posts,
  // frames, hubs, the dark bands on hitting pieces) keep their own plain look, so a player sees at
  // a glance which parts end the run.
  for (const engine::Ref<engine::MeshRenderer>& r : MeshRndrers)
    if (engine::MeshRenderer* m = r.Get(); m && m->GetObject().GetComponent<engine::Collider>()) m->SetMaterial(ObstMaterial);
}

void Obstacle::SetCollidersActive(bool IsActive) {
  for (const engine::Ref<engine::Collider>& c : PhysicalObjects)
    if (engine::Collider* col = c.Get()) col->SetEnabled(IsActive);
}

void Obstacle::SetRigidbodiesKinematic(bool IsKinematic) {
  for (const engine::Ref<engine::Rigidbody>& rb : Rigidbodies)
    if (engine::Rigidbody* b = rb.Get()) b->SetIsKinematic(IsKinematic);
}

void Obstacle::OnEnable() { SetCollidersActive(true); }

}  // namespace Brannoc
