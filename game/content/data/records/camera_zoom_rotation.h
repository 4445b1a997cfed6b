// CameraZoomRotation: limits of the orbit-and-zoom camera.
#pragma once

namespace BrannocTypeDefs::Settings {

struct CameraZoomRotation {
  bool AllowCameraRotation = false;  // false turns the orbit-and-zoom camera off
  float ZoomSpeed = 0;
  float ZoomUpperLimit = 0;
  float ZoomLowerLimit = 0;
  float RotationSpeed = 0;  // carried; the camera keeps its own
  float RotationXUpperLimit = 0;
  float RotationXLowerLimit = 0;
  float RotationYUpperLimit = 0;
  float RotationYLowerLimit = 0;
  float RotationDist = 0;
};

}  // namespace BrannocTypeDefs::Settings
