// Turns the window's raw pointer, touch, wheel and key events into the engine's input (InputState),
// with no SDL type in sight so the rules can be tested on their own:
//   - the mouse's left button is the touch with finger id 0 (or the lowest free id if a finger
//     holds 0); each finger gets the lowest id free when it goes down;
//   - events that the platform made up from the other kind (mouse events made from touches,
//     touches made from the mouse) are dropped, so nothing is seen twice;
//   - positions become pixels from the bottom-left of the drawable area (high-DPI aware);
//   - ctrl + mouse wheel and the touchpad's pinch gesture are seen by the game as two touches
//     moving apart or together around the pointer; they lift a quarter of a second after the last
//     wheel step or when ctrl is released;
//   - losing the focus releases everything held.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "engine/input/input.h"

namespace engine {

struct WindowMetrics {
  int WindowWidth = 1, WindowHeight = 1;      // in window points (SDL's mouse coordinates)
  int DrawableWidth = 1, DrawableHeight = 1;  // in pixels
};

class InputTranslator {
 public:
  explicit InputTranslator(InputState& input) : input_(input) {}

  void SetMetrics(const WindowMetrics& m);
  const WindowMetrics& Metrics() const { return metrics_; }
  // Window points, origin top-left -> pixels from the bottom-left.
  Vector2 WindowToPixels(float x, float y) const;
  // Touch coordinates 0..1 from the top-left -> pixels from the bottom-left.
  Vector2 NormalizedToPixels(float x, float y) const;

  // Call at the start of every event pump (once per frame), before the events.
  void BeginPump();

  // `synthetic`: the platform made this event from a touch (or a touch from the mouse).
  void MouseButton(bool down, float x, float y, bool synthetic);
  void MouseMove(float x, float y, float dx, float dy, bool synthetic);
  void Wheel(float dx, float dy, bool ctrl_held, float mouse_x, float mouse_y, bool synthetic);
  void FingerDown(int64_t device, int64_t finger, float x, float y, bool synthetic);
  void FingerMove(int64_t device, int64_t finger, float x, float y, bool synthetic);
  void FingerUp(int64_t device, int64_t finger, float x, float y, bool synthetic);
  void FingerCancelAll();
  // A two-finger gesture: `distance_change` in touch units (0..1 of the window's diagonal),
  // centre in touch coordinates.
  void Pinch(float distance_change, float centre_x, float centre_y);
  void Key(KeyCode key, bool down, bool repeat);
  void Text(std::string_view utf8);
  // Releases every pointer and key held (focus lost, application paused).
  void ReleaseAll();

  bool PinchActive() const { return pinch_active_; }
  int MouseId() const { return mouse_id_; }

  // Frames without a wheel step after which an emulated pinch lifts.
  static constexpr int kPinchIdleFrames = 15;
  static constexpr float kPinchStartHalfSpan = 100;  // pixels from the centre to each finger
  static constexpr float kWheelStepScale = 1.1f;     // span factor per wheel step

 private:
  int LowestFreeId() const;
  void StartPinch(Vector2 centre);
  void MovePinch(float new_half_span);
  void EndPinch();
  void EmitPinchMove();

  InputState& input_;
  WindowMetrics metrics_;
  int mouse_id_ = -1;  // -1: the button is up
  std::map<std::pair<int64_t, int64_t>, int> fingers_;
  std::set<KeyCode> held_keys_;
  bool ctrl_held_ = false;
  bool pinch_active_ = false;
  bool pinch_started_this_pump_ = false;
  bool pinch_move_pending_ = false;
  int pinch_ids_[2] = {-1, -1};
  Vector2 pinch_centre_;
  float pinch_half_ = kPinchStartHalfSpan;
  int pinch_idle_ = 0;
};

// The engine's key for a platform key code (SDL's SDLK_* values); NONE for keys it does not name.
// The Android back key (AC_BACK) reads as ESCAPE.
KeyCode KeyFromSdlKeycode(int32_t keycode);

}  // namespace engine
