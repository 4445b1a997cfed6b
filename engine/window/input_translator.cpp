/*
 * Maps mouse, touch, wheel and key events to calls on one shared input state, giving the mouse,
 * the fingers and an emulated two-finger pinch ids from a single pool. A pinch is started by its
 * first step, widened or narrowed by later ones, and lifted by the per-pump idle count, a ctrl
 * release or a real press. Real pointers take precedence: a press ends the pinch before taking an
 * id, and no pinch step is accepted while one is down. Presses are remembered, so a repeated press
 * or an unmatched release is dropped.
 */
#include "engine/window/input_translator.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>

namespace engine {

// Sizes are raised to at least 1 so that the scale divisions in WindowToPixels and MouseMove
// cannot divide by zero, for instance when a window reports no area.
void InputTranslator::SetMetrics(const WindowMetrics& m) {
  metrics_ = m;
  metrics_.WindowWidth = std::max(m.WindowWidth, 1);
  metrics_.WindowHeight = std::max(m.WindowHeight, 1);
  metrics_.DrawableWidth = std::max(m.DrawableWidth, 1);
  metrics_.DrawableHeight = std::max(m.DrawableHeight, 1);
}

// With an 800x600 window on a 1600x1200 drawable both scales are 2, so the point (100, 50) becomes
// (200, 1100): y is scaled first and then flipped.
Vector2 InputTranslator::WindowToPixels(float x, float y) const {
  const float sx = float(metrics_.DrawableWidth) / float(metrics_.WindowWidth);
  const float sy = float(metrics_.DrawableHeight) / float(metrics_.WindowHeight);
  return {x * sx, float(metrics_.DrawableHeight) - y * sy};
}

Vector2 InputTranslator::NormalizedToPixels(float x, float y) const {
  return {x * float(metrics_.DrawableWidth), (1.0f - y) * float(metrics_.DrawableHeight)};
}

// Idle holders store -1, which never matches a candidate. With the mouse on 0 and a finger on 1
// the result is 2; the search ends because only finitely many ids are held.
int InputTranslator::LowestFreeId() const {
  for (int id = 0;; ++id) {
    bool used = id == mouse_id_ || id == pinch_ids_[0] || id == pinch_ids_[1];
    for (const auto& [key, finger_id] : fingers_) used = used || finger_id == id;
    if (!used) return id;
  }
}

void InputTranslator::BeginPump() {
  // Cleared before anything else, so pinch steps arriving in this pump are sent at once instead of
  // being held back.
  pinch_started_this_pump_ = false;
  if (!pinch_active_) return;
  // A pinch's first step moves the fingers one frame after they went down, so the game sees them
  // begin before they move.
  if (pinch_move_pending_) EmitPinchMove();
  // Each step resets the count to 0, so with a limit of 15 the pinch lifts on the 16th pump after
  // the last step.
  if (++pinch_idle_ > kPinchIdleFrames) EndPinch();
}

void InputTranslator::MouseButton(bool down, float x, float y, bool synthetic) {
  if (synthetic) return;
  Vector2 p = WindowToPixels(x, y);
  if (down) {
    if (mouse_id_ >= 0) return;
    // Ending the pinch first returns its two ids, so the mouse can take 0 again.
    if (pinch_active_) EndPinch();
    mouse_id_ = LowestFreeId();  // 0 unless a finger holds it
    const int id = mouse_id_;
    input_.PointerDown(id, p);
  } else {
    if (mouse_id_ < 0) return;
    input_.PointerUp(mouse_id_, p);
    mouse_id_ = -1;
  }
}

void InputTranslator::MouseMove(float x, float y, float dx, float dy, bool synthetic) {
  if (synthetic) return;
  const float sx = float(metrics_.DrawableWidth) / float(metrics_.WindowWidth);
  const float sy = float(metrics_.DrawableHeight) / float(metrics_.WindowHeight);
  // Motion is reported even with the button up; only the pointer move below needs a press. The y
  // delta changes sign because window y grows downwards.
  input_.MouseMotion({dx * sx, -dy * sy});
  if (mouse_id_ >= 0) input_.PointerMove(mouse_id_, WindowToPixels(x, y));
}

void InputTranslator::Wheel(float dx, float dy, bool ctrl_held, float mouse_x, float mouse_y, bool synthetic) {
  if (synthetic) return;
  // Either source of the modifier is enough: the state passed with the event or the one tracked by
  // Key.
  if (!(ctrl_held || ctrl_held_)) {
    input_.Scroll({dx, dy}, WindowToPixels(mouse_x, mouse_y));
    return;
  }
  if (dy == 0) return;
  if (mouse_id_ >= 0 || !fingers_.empty()) return;  // real touches already make their own gestures
  if (!pinch_active_) StartPinch(WindowToPixels(mouse_x, mouse_y));
  // Scaling by a power makes steps multiply: from 100, one step up gives 110 and two give 121,
  // while one step down gives about 90.9. Fractional steps work too.
  MovePinch(pinch_half_ * std::pow(kWheelStepScale, dy));
}

void InputTranslator::Pinch(float distance_change, float centre_x, float centre_y) {
  if (mouse_id_ >= 0 || !fingers_.empty()) return;
  if (!pinch_active_) StartPinch(NormalizedToPixels(centre_x, centre_y));
  const float diagonal = std::hypot(float(metrics_.DrawableWidth), float(metrics_.DrawableHeight));
  // The change covers the whole distance between the fingers, so each side takes half. On a
  // 1600x1200 drawable the diagonal is 2000, and a change of 0.1 adds 100 pixels to the half span.
  MovePinch(pinch_half_ + distance_change * diagonal * 0.5f);
}

void InputTranslator::StartPinch(Vector2 centre) {
  pinch_active_ = true;
  pinch_started_this_pump_ = true;
  pinch_centre_ = centre;
  pinch_half_ = kPinchStartHalfSpan;
  // The first id must be stored before the second is requested, or LowestFreeId would return the
  // same one twice.
  pinch_ids_[0] = LowestFreeId();
  input_.PointerDown(pinch_ids_[0], centre - Vector2{pinch_half_, 0});
  pinch_ids_[1] = LowestFreeId();
  input_.PointerDown(pinch_ids_[1], centre + Vector2{pinch_half_, 0});
}

void InputTranslator::MovePinch(float new_half_span) {
  // The lower bound keeps the two fingers from meeting or crossing, however many steps inward
  // arrive.
  pinch_half_ = Mathf::Clamp(new_half_span, 8.0f, 4096.0f);
  pinch_idle_ = 0;
  // Several steps in the starting pump merge into one pending move, as only the latest half span
  // is kept for BeginPump to send.
  if (pinch_started_this_pump_) {
    pinch_move_pending_ = true;
    return;
  }
  EmitPinchMove();
}

void InputTranslator::EmitPinchMove() {
  pinch_move_pending_ = false;
  input_.PointerMove(pinch_ids_[0], pinch_centre_ - Vector2{pinch_half_, 0});
  input_.PointerMove(pinch_ids_[1], pinch_centre_ + Vector2{pinch_half_, 0});
}

// Safe to call with no pinch active. The fingers lift at the latest span, even if its move was
// still pending.
void InputTranslator::EndPinch() {
  if (!pinch_active_) return;
  input_.PointerUp(pinch_ids_[0], pinch_centre_ - Vector2{pinch_half_, 0});
  input_.PointerUp(pinch_ids_[1], pinch_centre_ + Vector2{pinch_half_, 0});
  pinch_ids_[0] = pinch_ids_[1] = -1;
  pinch_active_ = false;
  pinch_move_pending_ = false;
}

void InputTranslator::FingerDown(int64_t device, int64_t finger, float x, float y, bool synthetic) {
  if (synthetic) return;
  // Finger numbers are paired with their device, so equal numbers on two devices stay separate.
  auto key = std::make_pair(device, finger);
  if (fingers_.count(key)) return;
  if (pinch_active_) EndPinch();
  int id = LowestFreeId();
  fingers_[key] = id;
  input_.PointerDown(id, NormalizedToPixels(x, y));
}

void InputTranslator::FingerMove(int64_t device, int64_t finger, float x, float y, bool synthetic) {
  if (synthetic) return;
  auto it = fingers_.find({device, finger});
  if (it == fingers_.end()) return;
  input_.PointerMove(it->second, NormalizedToPixels(x, y));
}

void InputTranslator::FingerUp(int64_t device, int64_t finger, float x, float y, bool synthetic) {
  if (synthetic) return;
  auto it = fingers_.find({device, finger});
  if (it == fingers_.end()) return;
  input_.PointerUp(it->second, NormalizedToPixels(x, y));
  // Erasing the entry frees the id for the next pointer that goes down.
  fingers_.erase(it);
}

void InputTranslator::FingerCancelAll() {
  for (const auto& [key, id] : fingers_) input_.PointerCancel(id);
  fingers_.clear();
}

void InputTranslator::Key(KeyCode key, bool down, bool repeat) {
  if (key == KeyCode::LEFT_CONTROL || key == KeyCode::RIGHT_CONTROL) {
    ctrl_held_ = down;
    if (!down) EndPinch();
  }
  if (key == KeyCode::NONE) return;
  if (repeat) {
    // A repeat counts only for a key whose press was recorded, so repeats after ReleaseAll are
    // dropped.
    if (down && held_keys_.count(key)) input_.KeyRepeat(key);
    return;
  }
  if (down) {
    // The set's insert fails for a key already held, which drops a second press.
    if (!held_keys_.insert(key).second) return;
    input_.KeyDown(key);
  } else {
    if (!held_keys_.erase(key)) return;
    input_.KeyUp(key);
  }
}

void InputTranslator::Text(std::string_view utf8) {
  if (!utf8.empty()) input_.TextInput(utf8);
}

// Mouse and fingers are cancelled rather than lifted, while the emulated pinch ends with ordinary
// ups. Forgetting what was held also means that the real releases arriving later are ignored.
void InputTranslator::ReleaseAll() {
  if (mouse_id_ >= 0) input_.PointerCancel(mouse_id_);
  mouse_id_ = -1;
  FingerCancelAll();
  EndPinch();
  for (KeyCode k : held_keys_) input_.KeyUp(k);
  held_keys_.clear();
  ctrl_held_ = false;
}

KeyCode KeyFromSdlKeycode(int32_t keycode) {
  // Relies on both enumerations listing these keys consecutively: SDLK_c is two past SDLK_a and so
  // maps to two past KeyCode::A.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return KeyCode(int(KeyCode::A) + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return KeyCode(int(KeyCode::ALPHA0) + (keycode - SDLK_0));
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (keycode - SDLK_F1));
  switch (keycode) {
    case SDLK_ESCAPE: return KeyCode::ESCAPE;
    case SDLK_AC_BACK: return KeyCode::ESCAPE;  // Android's back key
    case SDLK_RETURN: return KeyCode::RETURN;
    case SDLK_KP_ENTER: return KeyCode::RETURN;
    case SDLK_SPACE: return KeyCode::SPACE;
    case SDLK_BACKSPACE: return KeyCode::BACKSPACE;
    case SDLK_TAB: return KeyCode::TAB;
    case SDLK_DELETE: return KeyCode::DELETE;
    case SDLK_LEFT: return KeyCode::LEFT;
    case SDLK_RIGHT: return KeyCode::RIGHT;
    case SDLK_UP: return KeyCode::UP;
    case SDLK_DOWN: return KeyCode::DOWN;
    case SDLK_HOME: return KeyCode::HOME;
    case SDLK_END: return KeyCode::END;
    case SDLK_LCTRL: return KeyCode::LEFT_CONTROL;
    case SDLK_RCTRL: return KeyCode::RIGHT_CONTROL;
    case SDLK_LSHIFT: return KeyCode::LEFT_SHIFT;
    case SDLK_RSHIFT: return KeyCode::RIGHT_SHIFT;
    default: return KeyCode::NONE;
  }
}

}  // namespace engine
