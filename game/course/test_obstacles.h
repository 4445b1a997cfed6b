// Two components for trying obstacles and materials out in a scene of their own; nothing in the
// game uses them.
//
// TestObstacles shows every obstacle among its direct children moving at BasicSpeed, outside a
// level. TEMP_AppearTest hands its material the appear effect's parameters each time the primary
// pointer button is released.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Material;
}

namespace Brannoc {

class TestObstacles : public engine::Component {
  BRANNOC_COMPONENT(TestObstacles)
 public:
  float BasicSpeed = 1;
  void Start() override;
};

class TEMP_AppearTest : public engine::Component {
  BRANNOC_COMPONENT(TEMP_AppearTest)
 public:
  float Distance = 30;
  float AppearTime = 3;
  float Rotation = 0;
  engine::Vector3 SpeedAxisProjection{0, 1, 0};
  void Start() override;
  void Update() override;

 private:
  engine::Material* material_ = nullptr;
};

}  // namespace Brannoc
