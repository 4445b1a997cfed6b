// CameraZoomRotate: lets the player look at the course from another angle while the hero stands
// still. One finger dragged over the tap area turns the rig this component sits on (pitch about
// the world x axis, yaw about the world y axis) within limits; two fingers pinched move the camera
// along its line of sight towards or away from a pivot, within limits. On the desktop the mouse
// drags, and Ctrl + wheel (or a touchpad's pinch) is the engine's two-finger pinch.
//
//   zoom->OnDrag();                    // every drag event of the tap area
//   zoom->OnDragFinish();              // the drag's end
//   zoom->SetEnable(true);             // with hero input: recomputes the pivot, restores the view
//   zoom->MoveToStartValues(true);     // the reset button: back to the normal view, forgotten
//   zoom->MoveToStartValues(false);    // the level's finish: back, but remembered for next time
//   zoom->ResetZoomRot();              // the start screens: at once, remembered view kept
//   if (zoom->IsChanging()) ...        // a turn or zoom is under way: taps are not dashes
//
// The view chosen last (LastCameraPos, LastRot) is remembered and restored with a 0.5 s move each
// time the control is enabled again; the reset button is shown while the view differs from the
// normal one. The limits come from the general settings' camera record when the component wakes;
// that record can switch the control off for good (IsTurnedOff). A limit pair with equal ends
// blocks that motion. The rig sits above the camera in the hierarchy; the rig is turned, the
// camera is moved.
#pragma once

#include <optional>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class Camera;
class Object;
}  // namespace engine

namespace BrannocTypeDefs::Settings {
struct CameraZoomRotation;
}

namespace Brannoc {

class ResetCameraButton;

class CameraZoomRotate : public engine::Component {
  BRANNOC_COMPONENT(CameraZoomRotate)
 public:
  static constexpr float kMoveBackTime = 0.5f;

  engine::Ref<engine::Camera> _camera;
  engine::Ref<Brannoc::ResetCameraButton> ResetCameraButton;
  float PerspectiveZoomSpeed = 100;
  float UpperZoomLimit = 12;
  float LowerZoomLimit = 4;
  engine::Vector3 StartCameraPos;
  std::optional<engine::Vector3> LastCameraPos;
  std::optional<engine::Vector3> LastRot;
  bool IsBlock = false;
  bool IsBlockZoom = false;
  bool IsBlockXRotation = false;
  bool IsBlockYRotation = false;
  engine::Vector3 StartDragPos;
  float rotationSpeed = 0.5f;
  float RotationXUpperLimit = 17;
  float RotationXLowerLimit = -17;
  float RotationYUpperLimit = 12;
  float RotationYLowerLimit = -12;
  float RotationDist = 1;
  bool IsZooming = false;
  bool IsRotating = false;
  engine::Vector3 ZoomIntersectionPLocal;
  bool IsDragDistOk = false;

  // A pinch or a drag (or the automatic move back) is under way; refreshed every frame.
  bool IsChanging() const { return is_changing_; }
  // Switched off for good by the settings.
  bool IsTurnedOff() const { return is_turned_off_; }

  // Takes the limits of a settings record (the component does it with the general settings when
  // it wakes) and is enabled exactly when the record does not switch it off; the record's
  // RotationSpeed is not used.
  void ApplySettings(const BrannocTypeDefs::Settings::CameraZoomRotation& Settings);

  // One step of the one-finger orbit, reading the pointer's axes "Mouse X" and "Mouse Y".
  void OnDrag();
  void OnDragFinish();
  // Stops the automatic moves and puts camera and rig at the normal view at once; the remembered
  // view stays. Nothing when switched off.
  void ResetZoomRot();
  // Back to the normal view in 0.5 s; with true the remembered view is forgotten (and nothing
  // happens when there is none).
  void MoveToStartValues(bool IsResetCurrentValues);
  // Enables or disables the control; nothing when switched off.
  void SetEnable(bool IsEnable);

  // Where the line through p1 along v1 meets the line through p2 along v2; false (and zero) when
  // they are skew or parallel.
  static bool LineLineIntersection(engine::Vector3& Intersection, engine::Vector3 p1, engine::Vector3 v1,
                                   engine::Vector3 p2, engine::Vector3 v2);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Pinch();
  void Zoom(float speed);
  void ShowResetButton(bool show);
  void ComputePivot();
  // A limit pair with equal ends blocks its motion.
  void UpdateBlocks();

  bool is_changing_ = false;
  bool is_turned_off_ = false;
  engine::Tween zoom_tween_;
  engine::Tween rotate_tween_;
};

// Binds the control to the in-level screen: the drags of `drag_area` turn the rig (OnDrag, then
// OnDragFinish at their end), and `reset_button` becomes the reset button (given a
// ResetCameraButton when it has none): its click takes the view back and forgets it. Either may
// be null.
void BindCameraZoomRotate(CameraZoomRotate& Zoom, engine::Object* DragArea, engine::Button* ResetButton);

}  // namespace Brannoc
