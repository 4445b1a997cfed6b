/*
 * Turns pointer input into camera motion and keeps the result within limits. Drag events rotate
 * the rig, while the per-frame update reads two-finger pinches and moves the camera along its
 * forward axis around a pivot computed on enabling. Both paths record the view they reach, so
 * enabling the component again can tween back to it. IsZooming and IsRotating tell what is moving,
 * and IsBlock shuts out input while an automatic move runs. Manual input, tweens and resets share
 * these flags, so a path that stops a motion must also clear its flags.
 */
#include "game/visuals/camera_zoom_rotate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/event_trigger.h"
#include "game/content/config_manager.h"
#include "game/content/data/records/camera_zoom_rotation.h"
#include "game/content/data/records/general_settings.h"
#include "game/core/game.h"
#include "game/services/ad_network_comp.h"
#include "game/visuals/reset_camera_button.h"

namespace Brannoc {

// When Awake finds a settings record, ApplySettings overwrites the zoom speed, the limits and
// RotationDist registered here. Of the tuning values only rotationSpeed keeps its registered
// value.
BRANNOC_REGISTER_COMPONENT(CameraZoomRotate) {
  r.Field("_camera", &CameraZoomRotate::_camera);
  r.Field("ResetCameraButton", &CameraZoomRotate::ResetCameraButton);
  r.Field("PerspectiveZoomSpeed", &CameraZoomRotate::PerspectiveZoomSpeed);
  r.Field("UpperZoomLimit", &CameraZoomRotate::UpperZoomLimit);
  r.Field("LowerZoomLimit", &CameraZoomRotate::LowerZoomLimit);
  r.Field("rotationSpeed", &CameraZoomRotate::rotationSpeed);
  r.Field("RotationXUpperLimit", &CameraZoomRotate::RotationXUpperLimit);
  r.Field("RotationXLowerLimit", &CameraZoomRotate::RotationXLowerLimit);
  r.Field("RotationYUpperLimit", &CameraZoomRotate::RotationYUpperLimit);
  r.Field("RotationYLowerLimit", &CameraZoomRotate::RotationYLowerLimit);
  r.Field("RotationDist", &CameraZoomRotate::RotationDist);
}

namespace {

using engine::Vector3;

// An angle read back in [0, 360) as a signed one, then limited; the lower limit wins when the
// limits are crossed.
float LimitAngle(float angle, float lower, float upper) {
  // With limits -17 and 17, 350 becomes -10 and passes, while 340 becomes -20 and is raised to
  // -17. Without the shift, 350 would be cut to 17 and the rig would jump to the opposite side.
  if (angle > 180) angle -= 360;
  return std::max(lower, std::min(angle, upper));
}

}  // namespace

bool CameraZoomRotate::LineLineIntersection(Vector3& Intersection, Vector3 p1, Vector3 v1, Vector3 p2, Vector3 v2) {
  const Vector3 d = p2 - p1;
  const Vector3 c12 = Vector3::Cross(v1, v2);
  const Vector3 c32 = Vector3::Cross(d, v2);
  const float planar = Vector3::Dot(d, c12);
  // A near-zero triple product means the lines share a plane, and a non-zero cross product means
  // they are not parallel, which also keeps the division below from dividing by zero. For p1
  // (0,0,-10), v1 (0,0,1), p2 (0,5,0), v2 (0,1,0), s is 10 and the lines meet at the origin.
  if (std::fabs(planar) < 0.0001f && c12.SqrMagnitude() > 0.0001f) {
    const float s = Vector3::Dot(c32, c12) / c12.SqrMagnitude();
    Intersection = p1 + v1 * s;
    return true;
  }
  Intersection = Vector3::Zero();
  return false;
}

void CameraZoomRotate::Awake() {
  // Taken before any zoom can move the camera, because both resets return to this local position.
  if (engine::Camera* cam = _camera.Get()) StartCameraPos = cam->GetTransform().LocalPosition();
  if (Game::Exist())
    if (Brannoc::ConfigManager* config = Game::Instance()->ConfigManager.Get())
      if (config->GeneralSettings && config->GeneralSettings->CameraZoomRotation) {
        ApplySettings(*config->GeneralSettings->CameraZoomRotation);
      }
  UpdateBlocks();
}

// The flags are cached here, so a limit changed directly afterwards does not alter what is
// blocked. The comparison is exact: 12 and 12 block the motion, 12 and 11.99 do not.
void CameraZoomRotate::UpdateBlocks() {
  if (is_turned_off_) return;
  IsBlockZoom = UpperZoomLimit == LowerZoomLimit;
  IsBlockXRotation = RotationXUpperLimit == RotationXLowerLimit;
  IsBlockYRotation = RotationYUpperLimit == RotationYLowerLimit;
}

void CameraZoomRotate::ApplySettings(const BrannocTypeDefs::Settings::CameraZoomRotation& Settings) {
  // Set first because UpdateBlocks returns early when the control is off. The enabling comes last,
  // since OnEnable relies on the block flags matching the new limits.
  is_turned_off_ = !Settings.AllowCameraRotation;
  PerspectiveZoomSpeed = Settings.ZoomSpeed;
  UpperZoomLimit = Settings.ZoomUpperLimit;
  LowerZoomLimit = Settings.ZoomLowerLimit;
  RotationXUpperLimit = Settings.RotationXUpperLimit;
  RotationXLowerLimit = Settings.RotationXLowerLimit;
  RotationYUpperLimit = Settings.RotationYUpperLimit;
  RotationYLowerLimit = Settings.RotationYLowerLimit;
  RotationDist = Settings.RotationDist;
  UpdateBlocks();
  SetEnabled(!is_turned_off_);
}

void CameraZoomRotate::ComputePivot() {
  engine::Camera* cam = _camera.Get();
  if (!cam) return;
  const engine::Transform& c = cam->GetTransform();
  const engine::Transform& rig = GetTransform();
  Vector3 pivot;
  // The result is not checked: when the lines do not meet, the pivot is the world origin.
  LineLineIntersection(pivot, c.Position(), c.Forward(), rig.Position(), rig.Up());
  const engine::Transform* parent = c.Parent();
  // Kept in the space of the camera's parent, so the pivot follows when the rig above turns and
  // need not be recomputed for each drag.
  ZoomIntersectionPLocal = parent ? parent->InverseTransformPoint(pivot) : pivot;
}

// The pivot is computed before either move starts, from the camera's current pose. Zoom and
// rotation may be restored together, so each completion clears its own flag and lifts IsBlock only
// if the other has already ended.
void CameraZoomRotate::OnEnable() {
  ComputePivot();
  if (is_turned_off_) return;
  engine::Camera* cam = _camera.Get();
  if (!IsBlockZoom && LastCameraPos && cam) {
    IsZooming = IsBlock = true;
    zoom_tween_.Kill();
    zoom_tween_ = engine::Tweens::LocalMove(cam->GetTransform(), *LastCameraPos, kMoveBackTime).SetLink(this).OnComplete([this] {
      IsZooming = false;
      if (!IsRotating) IsBlock = false;
      ShowResetButton(true);
    });
  }
  if (!IsBlockXRotation && !IsBlockYRotation && LastRot) {
    IsRotating = IsBlock = true;
    rotate_tween_.Kill();
    rotate_tween_ = engine::Tweens::Rotate(GetTransform(), engine::Quaternion::Euler(*LastRot), kMoveBackTime).SetLink(this).OnComplete([this] {
      IsRotating = false;
      StartDragPos = Vector3::Zero();
      IsDragDistOk = false;
      if (!IsZooming) IsBlock = false;
      ShowResetButton(true);
    });
  }
}

void CameraZoomRotate::OnDestroy() {
  zoom_tween_.Kill();
  rotate_tween_.Kill();
}

void CameraZoomRotate::Update() {
  if (is_turned_off_) return;
  // A full-screen ad takes the fingers (the pinch reads them directly, past the interface).
  if (!IsBlock && !IsBlockZoom && !AdNetworkComp::FullScreenAdShowing()) Pinch();
  // Computed after Pinch, so a pinch that begins in this frame already counts.
  is_changing_ = IsZooming || IsRotating;
}

void CameraZoomRotate::Pinch() {
  const int touches = engine::Input::TouchCount();
  if (touches != 2) {
    // Going from two fingers to one leaves IsZooming set, and OnDrag ignores the remaining finger
    // until all are lifted.
    if (IsZooming && touches == 0) IsZooming = false;
    return;
  }
  engine::Camera* cam = _camera.Get();
  if (!cam) return;
  const engine::Touch& t0 = engine::Input::GetTouch(0);
  const engine::Touch& t1 = engine::Input::GetTouch(1);
  // Projecting both fingers at depth 1 measures their gap in world units rather than pixels. If it
  // grows from 0.30 to 0.32 at speed 100, Zoom receives 2, which in a 0.02 s frame moves the
  // camera 0.04 forward.
  auto world = [cam](engine::Vector2 p) { return cam->ScreenToWorldPoint({p.x, p.y, 1}); };
  const float previous = Vector3::Distance(world(t0.Position - t0.DeltaPosition), world(t1.Position - t1.DeltaPosition));
  const float current = Vector3::Distance(world(t0.Position), world(t1.Position));
  Zoom(PerspectiveZoomSpeed * (current - previous));
  IsZooming = true;
  // Ends any drag in progress, so the next one has to pass the distance threshold again.
  IsRotating = false;
  StartDragPos = Vector3::Zero();
  IsDragDistOk = false;
  LastCameraPos = cam->GetTransform().LocalPosition();
  ShowResetButton(true);
}

void CameraZoomRotate::Zoom(float speed) {
  engine::Camera* cam = _camera.Get();
  if (!cam) return;
  engine::Transform& c = cam->GetTransform();
  const engine::Transform* parent = c.Parent();
  const Vector3 forward = c.Forward();
  const Vector3 world_candidate = c.Position() + forward * (speed * engine::Time::DeltaTime());
  const Vector3 candidate = parent ? parent->InverseTransformPoint(world_candidate) : world_candidate;
  const float d = Vector3::Distance(candidate, ZoomIntersectionPLocal);
  const Vector3 pivot = parent ? parent->TransformPoint(ZoomIntersectionPLocal) : ZoomIntersectionPLocal;
  // A step past a limit is placed exactly on it, measured back from the pivot along the view: with
  // an upper limit of 12, a candidate at 12.5 ends at 12.
  if (d >= UpperZoomLimit) c.SetPosition(pivot - forward * UpperZoomLimit);
  else if (d <= LowerZoomLimit) c.SetPosition(pivot - forward * LowerZoomLimit);
  else c.SetLocalPosition(candidate);
}

void CameraZoomRotate::OnDrag() {
  if (!Enabled() || IsZooming || IsBlock || is_turned_off_) return;
  if (IsBlockXRotation && IsBlockYRotation) return;
  const float pitch = IsBlockXRotation ? 0 : -(engine::Input::GetAxis("Mouse Y") * rotationSpeed);
  const float yaw = IsBlockYRotation ? 0 : engine::Input::GetAxis("Mouse X") * rotationSpeed;
  constexpr float kTiny = std::numeric_limits<float>::denorm_min();
  if (std::fabs(pitch) <= kTiny && std::fabs(yaw) <= kTiny) return;
  engine::Camera* cam = _camera.Get();
  if (!cam) return;
  const Vector3 mouse = engine::Input::MousePosition();
  Vector3 point = cam->ScreenToWorldPoint({mouse.x, mouse.y, 10});
  // Flattening z makes the threshold depend on x and y only. It also means a real point never
  // equals zero, the value that marks a drag as not started.
  point.z = 1;
  if (StartDragPos == Vector3::Zero()) {
    StartDragPos = point;
    return;
  }
  if (!IsDragDistOk) {
    // RotationDist is compared with a squared length, so a value of 4 asks for 2 units of travel.
    // Once passed, the check stays off until the drag ends.
    if ((point - StartDragPos).SqrMagnitude() < RotationDist) return;
    IsDragDistOk = true;
  }
  engine::Transform& rig = GetTransform();
  if (pitch != 0) rig.Rotate(Vector3(1, 0, 0), pitch, engine::Space::WORLD);
  if (yaw != 0) rig.Rotate(Vector3(0, 1, 0), yaw, engine::Space::WORLD);
  // The turn is applied first and limited afterwards on the angles read back. Writing them with z
  // at 0 removes the roll that successive world-axis turns would build up.
  Vector3 angles = rig.EulerAngles();
  if (pitch != 0) angles.x = LimitAngle(angles.x, RotationXLowerLimit, RotationXUpperLimit);
  if (yaw != 0) angles.y = LimitAngle(angles.y, RotationYLowerLimit, RotationYUpperLimit);
  LastRot = Vector3(angles.x, angles.y, 0);
  rig.SetEulerAngles(*LastRot);
  IsRotating = true;
  ShowResetButton(true);
}

void CameraZoomRotate::OnDragFinish() {
  IsRotating = false;
  StartDragPos = Vector3::Zero();
  IsDragDistOk = false;
}

void CameraZoomRotate::ResetZoomRot() {
  if (is_turned_off_) return;
  // The moves are stopped where they are, so their ends never clear the flags they set: cleared
  // here, or taps would stay ignored as if the player were still turning the camera.
  zoom_tween_.Kill();
  rotate_tween_.Kill();
  IsZooming = IsRotating = false;
  IsBlock = false;
  if (engine::Camera* cam = _camera.Get()) cam->GetTransform().SetLocalPosition(StartCameraPos);
  GetTransform().SetRotation(engine::Quaternion::Identity());
  ShowResetButton(false);
}

void CameraZoomRotate::MoveToStartValues(bool IsResetCurrentValues) {
  // With nothing remembered, a click on the reset button starts no move and does not block input.
  if (IsResetCurrentValues && !LastCameraPos && !LastRot) return;
  bool started = false;
  engine::Camera* cam = _camera.Get();
  if (!IsBlockZoom && cam) {
    IsZooming = true;
    zoom_tween_.Kill();
    zoom_tween_ = engine::Tweens::LocalMove(cam->GetTransform(), StartCameraPos, kMoveBackTime).SetLink(this).OnComplete([this] {
      IsZooming = false;
      if (!IsRotating) {
        IsBlock = false;
        ShowResetButton(false);
      }
    });
    started = true;
  }
  if (!IsBlockXRotation || !IsBlockYRotation) {
    IsRotating = true;
    rotate_tween_.Kill();
    rotate_tween_ = engine::Tweens::Rotate(GetTransform(), engine::Quaternion::Identity(), kMoveBackTime).SetLink(this).OnComplete([this] {
      IsRotating = false;
      StartDragPos = Vector3::Zero();
      IsDragDistOk = false;
      if (!IsZooming) {
        IsBlock = false;
        ShowResetButton(false);
      }
    });
    started = true;
  }
  // Blocks input only if a move began, because only the completions above lift the block again.
  if (started) IsBlock = true;
  if (IsResetCurrentValues) {
    // Forgotten at once rather than when the move ends, so disabling and enabling midway does not
    // bring the old view back.
    LastCameraPos.reset();
    LastRot.reset();
  }
}

void CameraZoomRotate::SetEnable(bool IsEnable) {
  if (!is_turned_off_) SetEnabled(IsEnable);
}

void CameraZoomRotate::ShowResetButton(bool show) {
  if (Brannoc::ResetCameraButton* button = ResetCameraButton.Get()) button->SetActive(show);
}

void BindCameraZoomRotate(CameraZoomRotate& Zoom, engine::Object* DragArea, engine::Button* ResetButton) {
  CameraZoomRotate* zoom = &Zoom;
  if (DragArea) {
    // An existing trigger is reused, so handlers already on the drag area stay in place.
    auto* trigger = DragArea->GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = DragArea->AddComponent<engine::EventTrigger>();
    trigger->Drag.Add(zoom, [zoom](engine::PointerEventData&) { zoom->OnDrag(); });
    trigger->EndDrag.Add(zoom, [zoom](engine::PointerEventData&) { zoom->OnDragFinish(); });
  }
  if (ResetButton) {
    auto* marker = ResetButton->GetComponent<Brannoc::ResetCameraButton>();
    if (!marker) marker = ResetButton->GetObject().AddComponent<Brannoc::ResetCameraButton>();
    Zoom.ResetCameraButton = marker;
    ResetButton->OnClick.Add(zoom, [zoom] { zoom->MoveToStartValues(true); });
  }
}

}  // namespace Brannoc
