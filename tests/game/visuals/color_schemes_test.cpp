// Colour texts and the interface's colour scheme: the parser's accepted forms and its answers to
// broken texts (with their log lines), and the dark and bright states following the road on the
// real HUD template (the changer, its main elements fading over 0.8 s, the extra ones at once, the
// inverted element, the loading cover's tint).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/visuals/color_changer.h"
#include "game/visuals/color_from_settings.h"
#include "game/visuals/color_parser.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

struct ColourCase {
  const char* text;
  engine::Color expected;
};

TEST(ColorParserTest, ReadsTheFourHexadecimalFormsWithOrWithoutTheHash) {
  const ColourCase cases[] = {
      {"00AABB", {0, 170 / 255.0f, 187 / 255.0f, 1}},
      {"#00AABB", {0, 170 / 255.0f, 187 / 255.0f, 1}},
      {"fff", {1, 1, 1, 1}},
      {"#F00", {1, 0, 0, 1}},
      {"0F08", {0, 1, 0, 136 / 255.0f}},
      {"FFFFFF80", {1, 1, 1, 128 / 255.0f}},
      {"#2ec4b6ff", {46 / 255.0f, 196 / 255.0f, 182 / 255.0f, 1}},
      {"000000", {0, 0, 0, 1}},
  };
  for (const ColourCase& c : cases) {
    engine::LogCapture log;
    EXPECT_EQ(ColorParser::Parse(c.text), c.expected) << c.text;
    EXPECT_TRUE(log.Lines().empty()) << c.text;
  }
}

TEST(ColorParserTest, AnAbsentOrEmptyTextIsWhiteAndLogged) {
  for (const CommonTypes::Text& text : {CommonTypes::Text(), CommonTypes::Text("")}) {
    engine::LogCapture log;
    EXPECT_EQ(ColorParser::Parse(text), engine::Color::White());
    EXPECT_EQ(log.Lines(engine::LogLevel::ERROR), std::vector<std::string>{"Null String!"});
  }
}

TEST(ColorParserTest, ABrokenTextIsTransparentBlackAndLoggedWithTheText) {
  const char* broken[] = {"#", "12", "12345", "1234567", "123456789", "GG0000", "00AA B", "#-12", "##FFF", "red", "0xFFFFFF"};
  for (const char* text : broken) {
    engine::LogCapture log;
    EXPECT_EQ(ColorParser::Parse(text), engine::Color::Clear()) << text;
    EXPECT_EQ(log.Lines(engine::LogLevel::ERROR), std::vector<std::string>{std::string("[ERROR] Not a colour: ") + text});
    engine::Color c = engine::Color::Red();
    EXPECT_FALSE(ColorParser::TryParse(text, c)) << text;
    EXPECT_EQ(c, engine::Color::Clear());
  }
}

class ColorSchemeTest : public UiTest {
 protected:
  void SetUp() override {
    ColorFromSettings::ResetShared();
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    changer_ = hud_->ColorChanger.Get();
    ASSERT_NE(changer_, nullptr);
    ASSERT_FALSE(changer_->ColoredMainObjects.empty());
    Step();
  }
  engine::Color MainColour() const { return changer_->ColoredMainObjects[0]->GetComponent<engine::Text>()->GetColor(); }
  static engine::Color Rgb(engine::Color c) { return {c.r, c.g, c.b, 1}; }

  GameUI* hud_ = nullptr;
  ColorChanger* changer_ = nullptr;
};

TEST_F(ColorSchemeTest, TheBasicColourComesFromTheSettingsOnceAndDarkensTheInterfaceOnABrightRoad) {
  EXPECT_TRUE(ColorFromSettings::IsInitalised);
  EXPECT_EQ(ColorFromSettings::BasicUIColor, ColorParser::Parse("2EC4B6")) << "the packaged settings' BasicUIColor";
  EXPECT_EQ(changer_->DarkColor, ColorFromSettings::BasicUIColor);
  EXPECT_EQ(Rgb(MainColour()), engine::Color::White()) << "the interface starts bright";

  hud_->ChangeUIColors(ColorParser::Parse("FFFFFF"), true);
  EXPECT_TRUE(changer_->IsDark);
  EXPECT_TRUE(ColorFromSettings::IsDarkUI);
  EXPECT_EQ(Rgb(MainColour()), Rgb(ColorFromSettings::BasicUIColor));
  // A second bright road changes nothing; a value of exactly 0.5 counts as dark road -> bright UI.
  hud_->ChangeUIColors(ColorParser::Parse("EEEEEE"), true);
  EXPECT_TRUE(changer_->IsDark);
  hud_->ChangeUIColors(engine::Color(0.5f, 0.2f, 0.1f, 1), true);
  EXPECT_FALSE(changer_->IsDark);
  EXPECT_EQ(Rgb(MainColour()), engine::Color::White());
}

TEST_F(ColorSchemeTest, LaterRoadsFadeTheMainElementsOverPointEightSecondsAndTheExtraOnesAtOnce) {
  // An extra element (changes at once), made like the template's elements.
  engine::Object* extra_object = engine::Object::Create("Extra", &hud_->GetTransform());
  extra_object->AddComponent<engine::RectTransform>();
  auto* extra_image = extra_object->AddComponent<engine::Image>();
  extra_image->SetColor({1, 1, 1, 0.5f});
  auto* extra = extra_object->AddComponent<ColorFromSettings>();
  changer_->ColoredExtraObjects.emplace_back(extra);
  Step();

  hud_->ChangeUIColors(ColorParser::Parse("F0F0F0"), false);
  EXPECT_EQ(extra_image->GetColor(), (engine::Color{changer_->DarkColor.r, changer_->DarkColor.g, changer_->DarkColor.b, 0.5f}))
      << "at once, keeping the element's own alpha";
  Step(12);  // 0.2 s: on the way, and past the linear point (each step starts where the last ended)
  const engine::Color mid = Rgb(MainColour());
  EXPECT_NE(mid, Rgb(changer_->DarkColor));
  EXPECT_NE(mid, engine::Color::White());
  const float linear_r = 1 + (changer_->DarkColor.r - 1) * 0.25f;
  EXPECT_LT(mid.r, linear_r) << "the fade is quick at first";
  Seconds(0.6f);
  Step(2);
  EXPECT_EQ(Rgb(MainColour()), Rgb(changer_->DarkColor)) << "after 0.8 s the target exactly";
}

TEST_F(ColorSchemeTest, AnInvertedElementShowsTheBasicColourWhileBrightAndWhiteWhileDark) {
  engine::Object* o = engine::Object::Create("Inverted", &hud_->GetTransform());
  o->AddComponent<engine::RectTransform>();
  auto* image = o->AddComponent<engine::Image>();
  auto* element = o->AddComponent<ColorFromSettings>();
  element->IsInversed = true;
  Step();
  EXPECT_EQ(Rgb(image->GetColor()), Rgb(ColorFromSettings::BasicUIColor));
  element->SetColor(true);
  EXPECT_EQ(Rgb(image->GetColor()), engine::Color::White());
  // Disabled while the state changes, it catches up when enabled again.
  o->SetActive(false);
  hud_->ChangeUIColors(engine::Color::White(), true);
  o->SetActive(true);
  EXPECT_EQ(Rgb(image->GetColor()), engine::Color::White());
  EXPECT_TRUE(element->IsDarkSet);
}

TEST_F(ColorSchemeTest, TheLoadingCoverTakesTheRoadColourWithoutLosingItsOpacity) {
  engine::Image* cover = changer_->LoaderImage.Get();
  ASSERT_NE(cover, nullptr);
  LoaderBetween* loader = ui_->LoaderBetween.Get();
  ASSERT_NE(loader, nullptr);
  // Up, as while a level is set up: the road's colour, still opaque, and it then fades out.
  hud_->StartRoutine(loader->Show());
  Seconds(0.55f);
  ASSERT_EQ(cover->GetColor().a, 1);
  hud_->ChangeUIColors(ColorParser::Parse("6BCB77"), true);
  EXPECT_EQ(cover->GetColor(), (engine::Color{0x6B / 255.0f, 0xCB / 255.0f, 0x77 / 255.0f, 1}));
  hud_->StartRoutine(loader->Hide());
  Seconds(0.25f);
  EXPECT_GT(cover->GetColor().a, 0.2f) << "half way through the fade-out";
  EXPECT_LT(cover->GetColor().a, 0.8f);
}

}  // namespace
}  // namespace Brannoc
