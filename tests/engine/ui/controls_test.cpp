// Sliders, text fields, and the tweens of interface targets.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/text_input.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_tweens.h"
#include "engine/ui/utf8.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class SliderTest : public UiFixture {
 protected:
  void SetUp() override {
    Canvas* canvas = MakeCanvas();
    // A 400-wide track at x 70..470; the fill and the handle live in 380-wide areas inside it.
    Image* track = MakeImage("Track", *canvas, 70, 100, 400, 40);
    slider_ = track->GetObject().AddComponent<Slider>();
    RectTransform* fill_area = MakeRect("FillArea", *track, 10, 0, 380, 40);
    fill_ = MakeImage("Fill", *fill_area, 0, 0, 0, 0)->GetComponent<RectTransform>();
    fill_->Set({0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* handle_area = MakeRect("HandleArea", *track, 10, 0, 380, 40);
    handle_ = MakeImage("Handle", *handle_area, 0, 0, 0, 0)->GetComponent<RectTransform>();
    handle_->Set({0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0});
    slider_->FillRect = fill_;
    slider_->HandleRect = handle_;
    slider_->OnValueChanged.Add([this](float v) { values_.push_back(v); });
  }
  Slider* slider_ = nullptr;
  RectTransform *fill_ = nullptr, *handle_ = nullptr;
  std::vector<float> values_;
};

TEST_F(SliderTest, ValuesClampRoundAndMoveTheFillAndHandle) {
  slider_->SetMinValue(0);
  slider_->SetMaxValue(10);
  slider_->SetValue(2.5f);
  EXPECT_EQ(slider_->Value(), 2.5f);
  EXPECT_NEAR(fill_->ScreenRect().width, 95, 1e-3f);  // a quarter of 380
  EXPECT_NEAR(handle_->ScreenRect().x + 10, 80 + 95, 1e-3f);
  slider_->SetValue(25);
  EXPECT_EQ(slider_->Value(), 10);
  slider_->SetValue(-3);
  EXPECT_EQ(slider_->Value(), 0);
  slider_->SetWholeNumbers(true);
  slider_->SetValue(6.6f);
  EXPECT_EQ(slider_->Value(), 7);
  slider_->SetValue(7.2f);  // rounds to the same value: no event
  EXPECT_EQ(values_, (std::vector<float>{2.5f, 10, 0, 7}));
  slider_->SetValueWithoutNotify(3);
  EXPECT_EQ(values_.size(), 4u);
  EXPECT_NEAR(slider_->NormalizedValue(), 0.3f, 1e-6f);
}

TEST_F(SliderTest, PressingAndDraggingSetTheValue) {
  slider_->SetMaxValue(100);
  run_.PointerDown({80 + 380 * 0.75f, 120});  // three quarters along the area
  run_.Step();
  EXPECT_NEAR(slider_->Value(), 75, 0.01f);
  // Dragging follows from the first pixel (no threshold for sliders), and clamps at the ends.
  run_.PointerMove({80 + 380 * 0.75f - 3, 120});
  run_.Step();
  EXPECT_NEAR(slider_->Value(), 75 - 300.0f / 380, 0.01f);
  run_.PointerMove({10, 500});
  run_.Step();
  EXPECT_EQ(slider_->Value(), 0);
  run_.PointerUp({10, 500});
  run_.Step();
  slider_->SetInteractable(false);
  Tap({80 + 190, 120});
  EXPECT_EQ(slider_->Value(), 0);
}

class InputFieldTest : public UiFixture {
 protected:
  void SetUp() override {
    Canvas* canvas = MakeCanvas();
    Image* box = MakeImage("NameField", *canvas, 20, 400, 500, 80);
    field_ = box->GetObject().AddComponent<InputField>();
    label_ = MakeRect("Text", *box, 10, 0, 480, 80)->GetObject().AddComponent<Text>();
    hint_ = MakeRect("Hint", *box, 10, 0, 480, 80)->GetObject().AddComponent<Text>();
    hint_->SetText("Имя");
    field_->TextComponent = label_;
    field_->Placeholder = hint_;
    field_->OnValueChanged.Add([this](const std::string& s) { changed_.push_back(s); });
    field_->OnEndEdit.Add([this](const std::string& s) { ended_.push_back(s); });
    run_.Step();
  }
  // The field may end its edit while the runtime tears the scene down, after these lists are gone.
  void TearDown() override {
    field_->OnValueChanged.Clear();
    field_->OnEndEdit.Clear();
  }
  void Type(std::string_view text) {
    run_.GetRuntime().GetInput().TextInput(text);
    run_.Step();
  }
  void Press(KeyCode k) {
    run_.PressKey(k);
    run_.Step();
  }
  InputField* field_ = nullptr;
  Text *label_ = nullptr, *hint_ = nullptr;
  std::vector<std::string> changed_, ended_;
};

TEST_F(InputFieldTest, TypingEditsAtTheCaretInCodePoints) {
  EXPECT_TRUE(hint_->Enabled());
  EXPECT_FALSE(TextInput::Active());
  Tap({100, 440});
  ASSERT_TRUE(field_->IsFocused());
  EXPECT_TRUE(TextInput::Active());  // the keyboard is asked for while the field has focus
  Type("Иван");
  EXPECT_EQ(field_->GetText(), "Иван");
  EXPECT_EQ(label_->GetText(), "Иван");
  EXPECT_FALSE(hint_->Enabled());
  Press(KeyCode::BACKSPACE);  // one Cyrillic letter is two bytes, one code point
  EXPECT_EQ(field_->GetText(), "Ива");
  Press(KeyCode::LEFT);
  Press(KeyCode::LEFT);
  Type("ы");
  EXPECT_EQ(field_->GetText(), "Иыва");
  EXPECT_EQ(field_->CaretPosition(), 2u);
  Press(KeyCode::HOME);
  Press(KeyCode::DELETE);
  EXPECT_EQ(field_->GetText(), "ыва");
  Press(KeyCode::END);
  Type("x\n\t\x01y");  // control characters are dropped
  EXPECT_EQ(field_->GetText(), "ываxy");
  Type("\xFF");  // a malformed byte arrives as U+FFFD, never as a broken string
  EXPECT_EQ(Utf8Sanitize(field_->GetText()), field_->GetText());
  EXPECT_EQ(changed_.size(), 6u);
  EXPECT_TRUE(ended_.empty());
  Press(KeyCode::RETURN);
  EXPECT_FALSE(field_->IsFocused());
  EXPECT_FALSE(TextInput::Active());
  EXPECT_EQ(ended_, std::vector<std::string>{field_->GetText()});
}

TEST_F(InputFieldTest, HeldKeysRepeatAtThePlatformsKeyRepeat) {
  Tap({100, 440});
  Type("abcdefgh");
  InputState& input = run_.GetRuntime().GetInput();
  input.KeyDown(KeyCode::BACKSPACE);
  run_.Step();
  EXPECT_EQ(field_->GetText(), "abcdefg");
  input.KeyRepeat(KeyCode::BACKSPACE);
  input.KeyRepeat(KeyCode::BACKSPACE);  // two repeats before the next frame
  run_.Step();
  EXPECT_EQ(field_->GetText(), "abcde");
  input.KeyUp(KeyCode::BACKSPACE);
  input.KeyRepeat(KeyCode::BACKSPACE);  // after the release: nothing
  run_.Step();
  EXPECT_EQ(field_->GetText(), "abcde");
  input.KeyDown(KeyCode::LEFT);
  input.KeyRepeat(KeyCode::LEFT);
  run_.Step();
  input.KeyUp(KeyCode::LEFT);
  run_.Step();
  EXPECT_EQ(field_->CaretPosition(), 3u);
}

TEST_F(InputFieldTest, TheLimitCountsUtf16UnitsAndNeverSplitsACharacter) {
  field_->SetCharacterLimit(5);
  Tap({100, 440});
  Type("Пётр");
  Type("\xF0\x9F\x98\x80");  // two units would make six: refused
  Type("!");
  EXPECT_EQ(field_->GetText(), "Пётр!");
  Type("?");
  EXPECT_EQ(field_->GetText(), "Пётр!");
  field_->SetText("abcdefgh");
  EXPECT_EQ(field_->GetText(), "abcde");
}

TEST_F(InputFieldTest, EscapeRestoresTheTextTheEditBeganWith) {
  field_->SetText("Anna");
  Tap({100, 440});
  Type("bel");
  EXPECT_EQ(field_->GetText(), "Annabel");
  Press(KeyCode::ESCAPE);
  EXPECT_FALSE(field_->IsFocused());
  EXPECT_EQ(field_->GetText(), "Anna");
  EXPECT_EQ(ended_, std::vector<std::string>{"Anna"});
  // A field that is not interactable does not focus.
  field_->SetInteractable(false);
  Tap({100, 440});
  EXPECT_FALSE(field_->IsFocused());
}

TEST_F(InputFieldTest, TheCaretBlinksOnlyWhileFocused) {
  label_->SetFontSize(30);
  Tap({100, 440});
  Type("ab");
  int shown = 0, hidden = 0;
  for (int i = 0; i < 60; ++i) {
    run_.Step();
    UiMesh mesh;
    label_->PopulateMesh(mesh, label_->GetRectTransform().GetRect());
    (mesh.Vertices.size() == 3 * 4 ? shown : hidden) += 1;  // two glyphs and a caret, or not
  }
  EXPECT_GT(shown, 10);
  EXPECT_GT(hidden, 10);
  Press(KeyCode::RETURN);
  UiMesh mesh;
  label_->PopulateMesh(mesh, label_->GetRectTransform().GetRect());
  EXPECT_EQ(mesh.Vertices.size(), 2u * 4);
}

TEST_F(InputFieldTest, ALongTextScrollsToKeepTheCaretInsideTheField) {
  label_->SetFontSize(30);
  const engine::Rect area = label_->GetRectTransform().GetRect();
  // Every quad of the text (glyphs and caret) lies inside the field; returns the leftmost x.
  auto drawnInside = [&] {
    UiMesh mesh;
    label_->PopulateMesh(mesh, area);
    float leftmost = area.x + area.width;
    for (const auto& v : mesh.Vertices) {
      EXPECT_GE(v.Position.x, area.x - 0.01f);
      EXPECT_LE(v.Position.x, area.x + area.width + 0.01f);
      leftmost = std::min(leftmost, v.Position.x);
    }
    return leftmost;
  };
  Tap({100, 440});
  Type(std::string(60, 'W'));  // far wider than the field
  EXPECT_EQ(label_->Layout().Lines.size(), 1u);  // one line, not wrapped away
  EXPECT_GT(label_->ScrollX(), 0);
  drawnInside();
  // The caret is drawn at the right edge, where the text is typed.
  UiMesh mesh;
  label_->PopulateMesh(mesh, area);
  ASSERT_GE(mesh.Vertices.size(), 4u);
  EXPECT_GT(mesh.Vertices.back().Position.x, area.x + area.width - 10);

  Press(KeyCode::HOME);  // back to the start of the text
  EXPECT_EQ(label_->ScrollX(), 0);
  EXPECT_LT(drawnInside(), area.x + 5);
  Press(KeyCode::END);
  for (int i = 0; i < 57; ++i) run_.PressKey(KeyCode::BACKSPACE), run_.Step();
  EXPECT_EQ(field_->GetText(), "WWW");
  EXPECT_EQ(label_->ScrollX(), 0);  // the text fits again and shows from its start
  Type(std::string(60, 'W'));
  Press(KeyCode::RETURN);  // an ended edit shows the start of the text, still cut at the edge
  EXPECT_EQ(label_->ScrollX(), 0);
  EXPECT_LT(drawnInside(), area.x + 5);
}

class UiTweenTest : public UiFixture {};

TEST_F(UiTweenTest, GroupsFadeImagesFillAndGraphicsChangeColour) {
  Canvas* canvas = MakeCanvas();
  Image* img = MakeImage("Gauge", *canvas, 0, 0, 100, 100, {1, 1, 1, 1});
  auto* group = img->GetObject().AddComponent<CanvasGroup>();
  group->SetAlpha(0);
  img->SetFillAmount(0);
  bool faded = false;
  Tweens::Fade(*group, 1, 0.3f).SetEase(Ease::LINEAR).OnComplete([&] { faded = true; });
  Tweens::FillAmount(*img, 1, 1.0f).SetEase(Ease::LINEAR);
  Tweens::ToColor(*img, {0, 0, 1, 1}, 0.5f);
  run_.AdvanceSeconds(0.15f);
  EXPECT_NEAR(group->Alpha(), 0.5f, 0.06f);
  run_.AdvanceSeconds(0.2f);
  EXPECT_TRUE(faded);
  EXPECT_EQ(group->Alpha(), 1);
  EXPECT_NEAR(img->FillAmount(), 0.35f, 0.05f);
  run_.AdvanceSeconds(0.7f);
  EXPECT_EQ(img->FillAmount(), 1);
  EXPECT_EQ(img->GetColor(), (Color{0, 0, 1, 1}));
  Tweens::Fade(*img, 0, 0.2f);
  EXPECT_TRUE(Tweens::IsTweening(img));
  DestroyImmediate(&img->GetObject());  // the tween ends with its target
  run_.Step(20);
  EXPECT_FALSE(Tweens::IsTweening(img));
}

}  // namespace
}  // namespace engine::testing
