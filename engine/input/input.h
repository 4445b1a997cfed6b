// Touch, pointer and key input.
//
//   for (const Touch& t : Input::Touches()) if (t.Phase == TouchPhase::BEGAN) Tap(t.Position);
//   if (Input::GetKeyDown(KeyCode::ESCAPE)) Back();        // Escape, and the Android back key
//   float dx = Input::GetAxis("Mouse X");                  // pointer movement this frame
//
// Positions are in pixels from the bottom-left corner of the screen. Each finger is one touch; on
// desktop the mouse's left button is the touch with finger id 0 and a pinch gesture shows as two
// touches. Events arriving between frames are applied at the start of the next frame, in order;
// a touch that begins and ends between two frames is seen as BEGAN, then ENDED a frame later, so no
// tap is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, CANCELED };

struct Touch {
  int FingerId = 0;
  Vector2 Position{};
  Vector2 DeltaPosition{};
  TouchPhase Phase = TouchPhase::BEGAN;
};

enum class KeyCode {
  NONE, ESCAPE, RETURN, SPACE, BACKSPACE, TAB, DELETE, LEFT, RIGHT, UP, DOWN, HOME, END,
  LEFT_CONTROL, RIGHT_CONTROL, LEFT_SHIFT, RIGHT_SHIFT,
  ALPHA0, ALPHA1, ALPHA2, ALPHA3, ALPHA4, ALPHA5, ALPHA6, ALPHA7, ALPHA8, ALPHA9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  COUNT
};
// "ESCAPE", "A", "ALPHA1", ...; NONE when unknown.
KeyCode KeyCodeFromName(std::string_view name);
// The name KeyCodeFromName reads back ("ESCAPE"); "NONE" for a code outside the table.
const char* KeyCodeName(KeyCode key);

enum class PointerEventKind { DOWN, MOVE, UP, CANCEL };

// One raw pointer event of this frame, for the interface's routing.
struct PointerEvent {
  PointerEventKind Kind{};
  int PointerId = 0;
  Vector2 Position{};
};

// The writable side, fed by the platform back end or a script between frames.
class InputState {
 public:
  void PointerDown(int id, Vector2 position);
  void PointerMove(int id, Vector2 position);
  void PointerUp(int id, Vector2 position);
  void PointerCancel(int id);
  // A press and release quicker than a frame, as a test or a bot taps: the next frame gives the
  // interface both (a button's click lands in that frame) and shows the touch BEGAN; the frame
  // after shows it ENDED. The finger can press again from the frame after that.
  void Tap(int id, Vector2 position);
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  // The platform repeated a held key (its auto-repeat); ignored unless the key is held.
  void KeyRepeat(KeyCode key);
  void TextInput(std::string_view utf8);
  void MouseMotion(Vector2 delta_pixels);
  // A wheel's turn; `at`: where the pointer was (pixels), else where the last pointer event was.
  void Scroll(Vector2 delta);
  void Scroll(Vector2 delta, Vector2 at);
  // Applies what arrived since the last frame; called by the frame loop.
  void BeginFrame();
  void Clear();

  const std::vector<Touch>& Touches() const { return touches_; }
  const std::vector<PointerEvent>& FrameEvents() const { return frame_events_; }
  bool Key(KeyCode k) const { return Known(k) && held_[size_t(k)]; }
  bool KeyPressed(KeyCode k) const { return Known(k) && pressed_[size_t(k)]; }
  bool KeyReleased(KeyCode k) const { return Known(k) && released_[size_t(k)]; }
  // How many times the platform repeated the held key since the last frame.
  int KeyRepeats(KeyCode k) const { return Known(k) ? repeats_[size_t(k)] : 0; }
  const std::string& Text() const { return text_; }
  Vector2 PointerDelta() const { return pointer_delta_; }
  Vector2 ScrollDelta() const { return scroll_delta_; }
  Vector2 ScrollPosition() const { return scroll_position_; }  // where the wheel turned last
  Vector2 LastPointerPosition() const { return last_pointer_; }

 private:
  struct Pending {
    // TAP_END: the end of a tap whose release the interface already had.
    enum Kind { DOWN, MOVE, UP, CANCEL, TAP, TAP_END, KEY_DOWN, KEY_UP, KEY_REPEAT, TEXT, MOTION, SCROLL } EventKind;
    int Id = 0;
    Vector2 V = {};
    KeyCode Key = KeyCode::NONE;
    std::string Text = {};
    bool HasAt = false;  // SCROLL: `At` holds where the pointer was
    Vector2 At = {};
  };
  // Codes outside the table (a back end's unmapped key) are ignored rather than indexed.
  static bool Known(KeyCode k) { return int(k) > int(KeyCode::NONE) && int(k) < int(KeyCode::COUNT); }
  std::vector<Pending> pending_;
  std::vector<Pending> held_over_;  // scratch of BeginFrame
  std::vector<Touch> touches_;
  std::vector<PointerEvent> frame_events_;
  bool held_[size_t(KeyCode::COUNT)] = {};
  bool pressed_[size_t(KeyCode::COUNT)] = {};
  bool released_[size_t(KeyCode::COUNT)] = {};
  uint8_t repeats_[size_t(KeyCode::COUNT)] = {};
  std::string text_;
  Vector2 pointer_delta_, scroll_delta_, last_pointer_, scroll_position_;
};

class Input {
 public:
  static int TouchCount();
  static const Touch& GetTouch(int index);
  static const std::vector<Touch>& Touches();
  // Mouse-like reading of the first pointer: button 0 is held while touch 0 is down.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 MousePosition();
  static Vector2 MouseScrollDelta();
  // "Mouse X" and "Mouse Y": pointer movement this frame in pixels times 0.1 (the usual mouse
  // sensitivity); any other name reads 0.
  static float GetAxis(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // The platform's auto-repeat of a held key fired this frame (not the first press): text fields
  // repeat Backspace, Delete and the arrows with it.
  static bool GetKeyRepeat(KeyCode key);
  // Text typed this frame (UTF-8).
  static const std::string& InputString();
  // The input of the running app, which the platform back end or a script feeds.
  static InputState& State();
  // Makes `state` the one read above; the runtime sets its own while it runs and null when it ends.
  static void SetState(InputState* state);
};

}  // namespace engine
