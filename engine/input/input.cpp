/*
 * Turns queued platform input into one consistent picture per frame and answers questions about
 * it. The queueing calls only append to pending_; BeginFrame replays that queue in order into
 * touches, key flags, text, deltas and pointer events. What the same frame cannot show, such as
 * the end of a touch that has just begun, goes back in the queue for the next one. The static
 * readers derive the mouse from the touches of the InputState installed by SetState, which must
 * come before any read.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>


namespace engine {

namespace {
// Indexed by KeyCode, so the names must stand in the order of the enumerators. The assertion below
// checks only the count: two swapped names would still compile.
const char* const kKeyNames[] = {
    "NONE", "ESCAPE", "RETURN", "SPACE", "BACKSPACE", "TAB", "DELETE", "LEFT", "RIGHT", "UP", "DOWN", "HOME", "END",
    "LEFT_CONTROL", "RIGHT_CONTROL", "LEFT_SHIFT", "RIGHT_SHIFT",
    "ALPHA0", "ALPHA1", "ALPHA2", "ALPHA3", "ALPHA4", "ALPHA5", "ALPHA6", "ALPHA7", "ALPHA8", "ALPHA9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == size_t(KeyCode::COUNT));
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  for (size_t i = 0; i < size_t(KeyCode::COUNT); ++i)
    if (name == kKeyNames[i]) return KeyCode(i);
  return KeyCode::NONE;
}

// A value outside the enumeration, negative ones included since they wrap to a large index, reads
// as "NONE".
const char* KeyCodeName(KeyCode key) {
  size_t i = size_t(key);
  return i < size_t(KeyCode::COUNT) ? kKeyNames[i] : kKeyNames[0];
}

void InputState::PointerDown(int id, Vector2 p) { pending_.push_back({Pending::DOWN, id, p}); }
void InputState::PointerMove(int id, Vector2 p) { pending_.push_back({Pending::MOVE, id, p}); }
void InputState::PointerUp(int id, Vector2 p) { pending_.push_back({Pending::UP, id, p}); }
void InputState::PointerCancel(int id) { pending_.push_back({Pending::CANCEL, id, {}}); }
void InputState::Tap(int id, Vector2 p) { pending_.push_back({Pending::TAP, id, p}); }
// BeginFrame indexes the key arrays with the queued key unchecked, so keys are filtered here, and
// likewise in KeyUp and KeyRepeat.
void InputState::KeyDown(KeyCode k) {
  if (Known(k)) pending_.push_back({Pending::KEY_DOWN, 0, {}, k});
}
void InputState::KeyUp(KeyCode k) {
  if (Known(k)) pending_.push_back({Pending::KEY_UP, 0, {}, k});
}
void InputState::KeyRepeat(KeyCode k) {
  if (Known(k)) pending_.push_back({Pending::KEY_REPEAT, 0, {}, k});
}
void InputState::TextInput(std::string_view t) { pending_.push_back({Pending::TEXT, 0, {}, KeyCode::NONE, std::string(t)}); }
void InputState::MouseMotion(Vector2 d) { pending_.push_back({Pending::MOTION, 0, d}); }
void InputState::Scroll(Vector2 d) { pending_.push_back({Pending::SCROLL, 0, d}); }
void InputState::Scroll(Vector2 d, Vector2 at) { pending_.push_back({Pending::SCROLL, 0, d, KeyCode::NONE, {}, true, at}); }

// Held keys and live touches vanish without a release or an end being reported. held_over_ can
// stay as it is, since BeginFrame empties it before use.
void InputState::Clear() {
  pending_.clear();
  touches_.clear();
  frame_events_.clear();
  std::fill(std::begin(held_), std::end(held_), false);
  std::fill(std::begin(pressed_), std::end(pressed_), false);
  std::fill(std::begin(released_), std::end(released_), false);
  std::fill(std::begin(repeats_), std::end(repeats_), uint8_t{0});
  text_.clear();
  pointer_delta_ = scroll_delta_ = {};
}

// Call once per frame, before anything reads the state: a second call wipes the presses, releases,
// text and deltas of the first.
void InputState::BeginFrame() {
  // Touches that ended last frame go; the rest start the frame stationary.
  std::erase_if(touches_, [](const Touch& t) { return t.Phase == TouchPhase::ENDED || t.Phase == TouchPhase::CANCELED; });
  // Must follow the removal above, which recognises finished touches by the phase overwritten
  // here.
  for (Touch& t : touches_) {
    t.Phase = TouchPhase::STATIONARY;
    t.DeltaPosition = {};
  }
  frame_events_.clear();
  std::fill(std::begin(pressed_), std::end(pressed_), false);
  std::fill(std::begin(released_), std::end(released_), false);
  std::fill(std::begin(repeats_), std::end(repeats_), uint8_t{0});
  text_.clear();
  pointer_delta_ = scroll_delta_ = {};
  bool motion_reported = false;

  // A touch that begins and ends in one batch must be seen beginning; its end waits a frame.
  // Events held over for the next frame; the two lists trade places, so neither is allocated
  // again frame after frame.
  std::vector<Pending>& later = held_over_;
  later.clear();
  // The pointer leads into touches_ and may dangle once a touch is added, so each event looks its
  // finger up again.
  auto find = [this](int id) -> Touch* {
    for (Touch& t : touches_)
      if (t.FingerId == id) return &t;
    return nullptr;
  };
  for (size_t i = 0; i < pending_.size(); ++i) {
    Pending& e = pending_[i];
    switch (e.EventKind) {
      case Pending::DOWN:
      case Pending::TAP: {
        Touch* t = find(e.Id);
        if (t && (t->Phase == TouchPhase::ENDED || t->Phase == TouchPhase::CANCELED)) {
          // The finger was lifted earlier in this batch: this frame shows that end, and the new
          // touch (with everything after it, in order) begins on the next frame.
          for (size_t k = i; k < pending_.size(); ++k) later.push_back(pending_[k]);
          // The break leaves only the switch; moving i to the end is what stops the loop.
          i = pending_.size();
          break;
        }
        // Two taps of one finger in a batch take three frames: the first begins the first tap and
        // holds back its TAP_END and the second tap, the next ends the first, and the third begins
        // the second.
        if (t && t->Phase == TouchPhase::BEGAN) {
          later.push_back(e);
          break;
        }
        // A finger that goes down again while still tracked restarts its own entry, so there is
        // one touch per finger id.
        if (t) t->Phase = TouchPhase::BEGAN, t->Position = e.V;
        else touches_.push_back(Touch{e.Id, e.V, {}, TouchPhase::BEGAN});
        frame_events_.push_back({PointerEventKind::DOWN, e.Id, e.V});
        last_pointer_ = e.V;
        if (e.EventKind == Pending::TAP) {
          // The interface has the whole tap now; the touch shows its end next frame.
          frame_events_.push_back({PointerEventKind::UP, e.Id, e.V});
          later.push_back({Pending::TAP_END, e.Id, e.V});
        }
        break;
      }
      // Changes the phase only: the UP pointer event already went out with the tap, and a second
      // one would report the release twice.
      case Pending::TAP_END: {
        Touch* t = find(e.Id);
        if (t) t->Phase = TouchPhase::ENDED;
        break;
      }
      case Pending::MOVE: {
        Touch* t = find(e.Id);
        // Without a touch this is a hover, which only updates the last pointer position.
        if (!t || t->Phase == TouchPhase::ENDED) {
          if (t) later.push_back(e);
          last_pointer_ = e.V;
          break;
        }
        Vector2 d = e.V - t->Position;
        t->DeltaPosition += d;
        t->Position = e.V;
        // BEGAN outranks MOVED, or a touch that moves in its first frame would never be seen
        // beginning.
        if (t->Phase != TouchPhase::BEGAN) t->Phase = TouchPhase::MOVED;
        if (!motion_reported) pointer_delta_ += d;
        frame_events_.push_back({PointerEventKind::MOVE, e.Id, e.V});
        last_pointer_ = e.V;
        break;
      }
      case Pending::UP:
      case Pending::CANCEL: {
        Touch* t = find(e.Id);
        if (!t) break;
        // The end must wait, since a touch has one phase per frame and ENDED would hide BEGAN. Key
        // and text events queued behind it wait too.
        if (t->Phase == TouchPhase::BEGAN) {
          // Keep everything after this event for the next frame too, in order.
          for (size_t k = i; k < pending_.size(); ++k) later.push_back(pending_[k]);
          i = pending_.size();
          break;
        }
        // A cancel is queued without a position, so the touch keeps its last one, and the event
        // below reports that.
        if (e.EventKind == Pending::UP) {
          t->DeltaPosition += e.V - t->Position;
          t->Position = e.V;
        }
        t->Phase = e.EventKind == Pending::UP ? TouchPhase::ENDED : TouchPhase::CANCELED;
        frame_events_.push_back({e.EventKind == Pending::UP ? PointerEventKind::UP : PointerEventKind::CANCEL, e.Id, t->Position});
        break;
      }
      case Pending::KEY_DOWN:
        // Only a change of state counts, so a repeated down is no new press. A key pressed and
        // released in one batch ends up not held, with both pressed and released set.
        if (!held_[size_t(e.Key)]) pressed_[size_t(e.Key)] = true;
        held_[size_t(e.Key)] = true;
        break;
      case Pending::KEY_UP:
        if (held_[size_t(e.Key)]) released_[size_t(e.Key)] = true;
        held_[size_t(e.Key)] = false;
        break;
      case Pending::KEY_REPEAT:
        // Stops at 255, because one more would wrap the 8-bit count to 0 and look like no repeat.
        if (held_[size_t(e.Key)] && repeats_[size_t(e.Key)] < 255) ++repeats_[size_t(e.Key)];
        break;
      case Pending::TEXT:
        text_ += e.Text;
        break;
      case Pending::MOTION:
        // Relative motion from the platform (a mouse without a button held) replaces touch deltas.
        if (!motion_reported) pointer_delta_ = {};
        motion_reported = true;
        pointer_delta_ += e.V;
        break;
      case Pending::SCROLL:
        scroll_delta_ += e.V;
        scroll_position_ = e.HasAt ? e.At : last_pointer_;
        break;
    }
  }
  // Held events now head the queue, so input arriving before the next frame is replayed after
  // them.
  pending_.swap(later);
}

// ---- static readers --------------------------------------------------------------------------

namespace {
InputState* g_state = nullptr;
}  // namespace

InputState& Input::State() {
  assert(g_state && "no input: create an App or a HeadlessRunner first");
  return *g_state;
}
void Input::SetState(InputState* state) { g_state = state; }
int Input::TouchCount() { return int(State().Touches().size()); }
const Touch& Input::GetTouch(int index) {
  static const Touch none{};
  const auto& t = State().Touches();
  return index >= 0 && index < int(t.size()) ? t[size_t(index)] : none;
}
const std::vector<Touch>& Input::Touches() { return State().Touches(); }

namespace {
// Finger 0 stands for the mouse, otherwise the longest-tracked touch. With fingers 3 and 5 down in
// that order, 5 takes over once 3 is gone, without a new button press.
const Touch* Primary() {
  for (const Touch& t : Input::Touches())
    if (t.FingerId == 0) return &t;
  return Input::Touches().empty() ? nullptr : &Input::Touches().front();
}
}  // namespace

bool Input::GetMouseButton(int button) {
  const Touch* t = button == 0 ? Primary() : nullptr;
  return t && t->Phase != TouchPhase::ENDED && t->Phase != TouchPhase::CANCELED;
}
bool Input::GetMouseButtonDown(int button) {
  const Touch* t = button == 0 ? Primary() : nullptr;
  return t && t->Phase == TouchPhase::BEGAN;
}
// A cancelled touch stops counting as held but never reports a button release.
bool Input::GetMouseButtonUp(int button) {
  const Touch* t = button == 0 ? Primary() : nullptr;
  return t && t->Phase == TouchPhase::ENDED;
}
Vector3 Input::MousePosition() {
  const Touch* t = Primary();
  Vector2 p = t ? t->Position : State().LastPointerPosition();
  return {p.x, p.y, 0};
}
Vector2 Input::MouseScrollDelta() { return State().ScrollDelta(); }
// Scales the frame's pointer motion by a tenth, so a delta of 30 reads as about 3; other axis
// names give 0.
float Input::GetAxis(std::string_view name) {
  if (name == "Mouse X") return State().PointerDelta().x * 0.1f;
  if (name == "Mouse Y") return State().PointerDelta().y * 0.1f;
  return 0;
}
bool Input::GetKey(KeyCode k) { return State().Key(k); }
bool Input::GetKeyDown(KeyCode k) { return State().KeyPressed(k); }
bool Input::GetKeyUp(KeyCode k) { return State().KeyReleased(k); }
bool Input::GetKeyRepeat(KeyCode k) { return State().KeyRepeats(k) > 0; }
const std::string& Input::InputString() { return State().Text(); }

}  // namespace engine
