// Obstacle: the root component of an obstacle on the road. The course builder and the level
// controller talk to it: it initialises its moving parts from the level's record, starts and stops
// them, switches its colliders, gives its meshes the course material, and saves and restores the
// poses of its physical pieces around a fever smash.
//
//   obstacle->Init(info);              // MoveTime / info.SpeedCoef for every part
//   obstacle->SetCanMove(false);       // frozen while the hero dashes
//   obstacle->SetCollidersActive(false);
//
// Enabling the obstacle enables every collider it collected at Init.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/content/data/records/obstacle_info.h"
#include "game/course/basic_obstacle.h"

namespace engine {
class Collider;
class Material;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

namespace Brannoc {

// A saved local placement.
struct PosRot {
  engine::Vector3 Pos;
  engine::Quaternion Rot;
};

class Obstacle : public engine::Component {
  BRANNOC_COMPONENT(Obstacle)
 public:
  std::vector<engine::Ref<BasicObstacle>> SubObstacles;  // the moving parts (set on the template)
  float MoveTime = 1;  // base seconds per cycle; divided by the level's speed factor at Init
  std::vector<engine::Ref<engine::MeshRenderer>> MeshRndrers;  // collected at Init
  std::vector<engine::Ref<engine::Collider>> PhysicalObjects;  // collected at Init
  std::vector<engine::Ref<engine::Rigidbody>> Rigidbodies;     // collected at Init
  bool IsCantMoveForever = false;  // a smashed obstacle ignores SetCanMove
  BrannocTypeDefs::Settings::ObstacleInfo ObInfo;
  std::optional<std::vector<PosRot>> DataForReset;

  bool IsCollidedByFever() const { return is_collided_by_fever_; }

  void Init(const BrannocTypeDefs::Settings::ObstacleInfo& ObstInfo);
  void SetCanMove(bool IsCan);
  void SetCantMoveForever(bool CantMoveForever);
  void SetCollidedByFever(bool IsCollided) { is_collided_by_fever_ = IsCollided; }
  void SaveDataForReset();
  void ResetPosRot();
  void SetMaterial(const std::shared_ptr<engine::Material>& ObstMaterial);
  void SetCollidersActive(bool IsActive);
  void SetRigidbodiesKinematic(bool IsKinematic);

  void OnEnable() override;

 private:
  bool is_collided_by_fever_ = false;
};

}  // namespace Brannoc
