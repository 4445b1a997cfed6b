// Text fields: a single line of UTF-8 text edited with the keyboard's text input.
//
//   auto* field = obj->AddComponent<InputField>();
//   field->TextComponent = label;                     // shows the text (and the caret)
//   field->Placeholder = hint;                        // shown while the field is empty
//   field->SetCharacterLimit(32);
//   field->OnEndEdit.Add([](const std::string& name) { Rename(name); });
//   field->SetText("Player");                         // notifies OnValueChanged
//
// A press on the field focuses it with the caret at the end and switches the platform's text
// entry on (TextInput, the on-screen keyboard on phones) until the edit ends. While focused, typed text (already
// UTF-8 from the platform; malformed bytes become U+FFFD and control characters are dropped) goes
// in at the caret; Backspace and Delete remove one code point; Left, Right, Home and End move the
// caret (held, the first four repeat at the platform's key repeat). Return ends the edit; Escape ends it with the text it had when the edit began. A press
// anywhere else ends it too. OnEndEdit fires at every end with the final text.
//
// The field's text shows one line: it does not wrap, and while the field is focused it scrolls
// sideways to keep the caret inside the field; nothing is drawn past the field's text rectangle.
//
// The character limit counts UTF-16 code units (the length rules of names count them); a
// character that would cross it is not inserted, and no code point is ever split.
#pragma once

#include <string>

#include "engine/event/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;

class InputField : public Selectable {
  BRANNOC_COMPONENT(InputField)

 public:
  Ref<Text> TextComponent;
  Ref<Graphic> Placeholder;
  Event<const std::string&> OnValueChanged;
  Event<const std::string&> OnEndEdit;

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  int CharacterLimit() const { return character_limit_; }
  void SetCharacterLimit(int n);  // 0: no limit
  Color CaretColor() const { return caret_color_; }
  void SetCaretColor(Color c) { caret_color_ = c; }
  float CaretBlinkRate() const { return caret_blink_rate_; }  // blinks per second
  void SetCaretBlinkRate(float r) { caret_blink_rate_ = r; }
  // The caret, in code points from the start.
  size_t CaretPosition() const { return caret_; }
  void SetCaretPosition(size_t p);

  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // The field being edited, if any (one at a time).
  static InputField* Focused();

  void OnPointerDown(PointerEventData& e) override;
  void Update() override;
  void OnDisable() override;

 private:
  void Set(std::string text, bool notify);
  void ShowText();
  // How far the text is scrolled left so that the caret stays inside the field.
  float Scroll(Text& text);
  void Insert(std::string_view typed);

  std::string text_;
  int character_limit_ = 0;
  Color caret_color_{0.2f, 0.2f, 0.2f, 1};
  float caret_blink_rate_ = 0.85f;
  size_t caret_ = 0;  // code points
  float scroll_ = 0;
  bool focused_ = false;
  float blink_start_ = 0;
  std::string original_;
};

}  // namespace engine
