/*
 * Edits text_ as UTF-8, counting the caret in code points and converting it to byte offsets where
 * the string is cut. One shared reference names the focused field, so focusing a field ends the
 * edit in another. While focused, Update applies typed text, then deletions, caret moves, and
 * finally Return or Escape. ShowText passes the result to the label, with caret and scroll, and
 * switches the placeholder.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "engine/input/input.h"
#include "engine/input/text_input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(InputField) {
  r.Property("Interactable", &InputField::Interactable, &InputField::SetInteractable);
  r.Property("Transition", &InputField::Transition, &InputField::SetTransition);
  r.Field("TargetGraphic", &InputField::TargetGraphic);
  r.Field("TextComponent", &InputField::TextComponent);
  r.Field("Placeholder", &InputField::Placeholder);
  // Uses the silent setter, so loading this property does not fire OnValueChanged.
  r.Property("Text", &InputField::GetText, &InputField::SetTextWithoutNotify);
  r.Property("CharacterLimit", &InputField::CharacterLimit, &InputField::SetCharacterLimit);
  r.Property("CaretColor", &InputField::CaretColor, &InputField::SetCaretColor);
  r.Property("CaretBlinkRate", &InputField::CaretBlinkRate, &InputField::SetCaretBlinkRate);
}

namespace {
Ref<InputField> g_focused;

// Rejects the two control ranges and DEL. Line feed and tab are among them, which keeps pasted
// text on one line.
bool Editable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

// Byte offset of code point `index` in valid UTF-8.
size_t ByteOffset(const std::string& s, size_t index) {
  // Steps over whole code points, so a cut can not land inside one. An index past the end gives
  // the string's size.
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) Utf8Next(s, pos);
  return pos;
}

// The text with control characters removed and cut at the limit (in UTF-16 units).
std::string Clean(std::string_view in, int limit) {
  std::string out;
  size_t units = 0;
  for (size_t pos = 0; pos < in.size();) {
    const char32_t c = Utf8Next(in, pos);
    if (!Editable(c)) continue;
    const size_t n = c > 0xFFFF ? 2 : 1;
    // Skips the character but keeps scanning, so a shorter one may still fit: with one unit left,
    // an emoji (two units) is dropped and a following letter kept.
    if (limit > 0 && units + n > size_t(limit)) continue;
    units += n;
    Utf8Append(out, c);
  }
  return out;
}
}  // namespace

InputField* InputField::Focused() { return g_focused.Get(); }

void InputField::Set(std::string text, bool notify) {
  text = Clean(text, character_limit_);
  // Shorter text pulls the caret back to its end.
  caret_ = std::min(caret_, Utf8CodePointCount(text));
  if (text == text_) return;
  text_ = std::move(text);
  ShowText();
  if (notify) OnValueChanged.Invoke(text_);
}

void InputField::SetText(std::string text) { Set(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

void InputField::SetCharacterLimit(int n) {
  character_limit_ = n < 0 ? 0 : n;
  // Applies the new limit to the text already held; listeners hear of it only if something was
  // cut.
  Set(text_, true);
}

void InputField::SetCaretPosition(size_t p) {
  caret_ = std::min(p, Utf8CodePointCount(text_));
  // Restarting the blink puts the caret in its lit half, so it is visible right after each move.
  blink_start_ = Host::Exists() ? Time::UnscaledTime() : 0.0f;
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  // The other field must end first: its deactivation stops the platform's text entry, which would
  // otherwise switch off the entry started below.
  if (InputField* other = g_focused.Get(); other && other != this) other->DeactivateInputField();
  focused_ = true;
  g_focused = this;
  original_ = text_;
  SetCaretPosition(Utf8CodePointCount(text_));
  // The platform's text entry (the on-screen keyboard on phones) is on while a field has focus;
  // it is told where the field is so the keyboard can keep it in view.
  if (auto* rt = GetComponent<RectTransform>()) {
    const engine::Rect area = rt->ScreenRect();
    TextInput::Start(&area);
  } else {
    TextInput::Start(nullptr);
  }
  ShowText();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before OnEndEdit is raised, so a handler that calls this again returns at once and the
  // event is not repeated.
  focused_ = false;
  if (g_focused.Get() == this) g_focused.Reset();
  TextInput::Stop();
  ShowText();
  OnEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) ActivateInputField();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Insert(std::string_view typed) {
  // Cleaned without a limit here, because the limit has to count the text already in the field, as
  // the loop below does.
  const std::string clean = Clean(typed, 0);
  if (clean.empty()) return;
  size_t units = Utf16Length(text_);
  std::string accepted;
  for (size_t pos = 0; pos < clean.size();) {
    const char32_t c = Utf8Next(clean, pos);
    const size_t n = c > 0xFFFF ? 2 : 1;
    if (character_limit_ > 0 && units + n > size_t(character_limit_)) continue;
    units += n;
    Utf8Append(accepted, c);
  }
  if (accepted.empty()) return;
  std::string next = text_;
  next.insert(ByteOffset(next, caret_), accepted);
  const size_t caret = caret_ + Utf8CodePointCount(accepted);
  // The text is replaced before the caret moves, since SetCaretPosition clamps to the length of
  // text_.
  text_ = std::move(next);
  SetCaretPosition(caret);
  OnValueChanged.Invoke(text_);
}

void InputField::Update() {
  if (focused_) {
    if (!IsInteractable()) {
      DeactivateInputField();
    } else {
      Insert(Input::InputString());
      bool changed = false;
      // A held key acts again at each of the platform's repeats.
      auto times = [](KeyCode k) { return (Input::GetKeyDown(k) ? 1 : 0) + Input::State().KeyRepeats(k); };
      for (int n = times(KeyCode::BACKSPACE); n > 0 && caret_ > 0; --n) {
        // The byte range of the code point before the caret: one byte for "a", two for "é".
        const size_t from = ByteOffset(text_, caret_ - 1), to = ByteOffset(text_, caret_);
        text_.erase(from, to - from);
        SetCaretPosition(caret_ - 1);
        changed = true;
      }
      for (int n = times(KeyCode::DELETE); n > 0 && caret_ < Utf8CodePointCount(text_); --n) {
        const size_t from = ByteOffset(text_, caret_), to = ByteOffset(text_, caret_ + 1);
        text_.erase(from, to - from);
        // The caret keeps its index, but the call restarts its blink.
        SetCaretPosition(caret_);
        changed = true;
      }
      for (int n = times(KeyCode::LEFT); n > 0 && caret_ > 0; --n) SetCaretPosition(caret_ - 1);
      for (int n = times(KeyCode::RIGHT); n > 0 && caret_ < Utf8CodePointCount(text_); --n) SetCaretPosition(caret_ + 1);
      if (Input::GetKeyDown(KeyCode::HOME)) SetCaretPosition(0);
      if (Input::GetKeyDown(KeyCode::END)) SetCaretPosition(Utf8CodePointCount(text_));
      // One event covers all of this update's deletions, raised before Return or Escape can end
      // the edit.
      if (changed) OnValueChanged.Invoke(text_);
      if (Input::GetKeyDown(KeyCode::RETURN)) {
        DeactivateInputField();
      } else if (Input::GetKeyDown(KeyCode::ESCAPE)) {
        // Restored before deactivating, so OnEndEdit reports the original text.
        Set(original_, true);
        DeactivateInputField();
      }
    }
  }
  // Runs on each update, focused or not, because the blink changes with time even when the text
  // does not.
  ShowText();
}

namespace {
constexpr float kCaretWidth = 3;
}  // namespace

float InputField::Scroll(Text& text) {
  if (!focused_) return scroll_ = 0;
  const TextLayout& layout = text.Layout();
  const float width = text.GetRectTransform().GetRect().width;
  if (layout.Lines.empty() || width <= kCaretWidth) return scroll_ = 0;
  const TextLine& line = layout.Lines.front();
  const float caret = engine::CaretPosition(layout, caret_).x;
  float s = scroll_;
  // Scrolls just enough to show the whole caret: in a field 100 wide, a caret at 120 gives 23,
  // which puts it at 97 to 100.
  if (caret - s > width - kCaretWidth) s = caret - (width - kCaretWidth);
  if (caret < s) s = caret;
  // Never further than the text needs: a line that fits again shows from its start.
  const float lo = std::min(0.0f, line.X);
  const float hi = std::max(lo, std::max(line.X + line.Width, caret) + kCaretWidth - width);
  return scroll_ = std::clamp(s, lo, hi);
}

void InputField::ShowText() {
  if (GetObject().IsTemplate()) return;
  if (Text* t = TextComponent.Get()) {
    if (t->HorizontalOverflow() != HorizontalWrapMode::OVERFLOW) t->SetHorizontalOverflow(HorizontalWrapMode::OVERFLOW);
    if (t->GetText() != text_) t->SetText(text_);
    bool caret_on = false;
    if (focused_) {
      const float now = Host::Exists() ? Time::UnscaledTime() : 0.0f;
      // Lit for the first half of each period: at 0.85 blinks per second, about 0.59 of 1.18
      // seconds. A rate of zero or less gives a steady caret and skips the division.
      caret_on = caret_blink_rate_ <= 0 || std::fmod(now - blink_start_, 1.0f / caret_blink_rate_) < 0.5f / caret_blink_rate_;
    }
    t->SetCaret(caret_on, caret_, caret_color_, kCaretWidth);
    // Scroll measures the label's layout, so it comes after the text is set.
    t->SetScrollX(Scroll(*t));
  }
  if (Graphic* p = Placeholder.Get()) {
    const bool show = text_.empty();
    if (p->Enabled() != show) p->SetEnabled(show);
  }
}

}  // namespace engine
