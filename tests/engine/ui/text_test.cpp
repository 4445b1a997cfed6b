// Text: UTF-8 decoding, measuring and laying out with the real font, and the Text component.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf8.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// The decoder puts one U+FFFD for each byte it can't use and goes on with the very next byte. So
// the cut-off E2 82 gives two, and a surrogate encoded in three bytes gives three. The last case
// passes its length because the embedded zero would otherwise end the string.
TEST(Utf8, DecodesWellFormedTextAndReplacesEveryBadByte) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"abc", U"abc"},
      {"\xD0\x96\xD1\x8F", U"Жя"},
      {"\xE2\x82\xAC", U"€"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xFF", U"\uFFFD"},
      {"a\x80z", U"a\uFFFDz"},                      // stray continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                 // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},       // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xD0", U"\uFFFD"},                           // cut short at the end
      {"\xE2\x82", U"\uFFFD\uFFFD"},
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Decode(c.bytes), c.expected) << "bytes of length " << c.bytes.size();
    // Re-encoding what was decoded is always valid UTF-8 and decodes to the same code points.
    EXPECT_EQ(Utf8Decode(Utf8Sanitize(c.bytes)), c.expected);
  }
  // A code point above U+FFFF takes a surrogate pair in UTF-16, so the emoji counts 2 and the
  // letter 1.
  EXPECT_EQ(Utf16Length(std::string("\xF0\x9F\x98\x80Я")), 3u);
}

TEST(Utf8, NoSequenceOfBytesReadsPastTheEnd) {
  // Every two-byte string and a walk over lead bytes with short tails: decoding always ends.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; b += 7) {
      // The second byte goes in steps of 7, which samples 37 values from 0 to 252 and touches
      // ASCII, continuation and lead bytes alike.
      const std::string s{char(a), char(b)};
      size_t pos = 0, steps = 0;
      while (pos < s.size()) {
        // Utf8Next moves pos itself; if it failed to advance on some byte, this loop would never
        // end.
        Utf8Next(s, pos);
        ASSERT_LE(pos, s.size());
        ++steps;
      }
      EXPECT_GE(steps, 1u);
      EXPECT_LE(steps, 2u);
    }
}

// Layout is tested without a runtime or a canvas: a font and a settings struct are enough. Tests
// that need other settings change a copy of s_.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Default();
    // A fatal failure in SetUp keeps the test body from running, so a missing font is reported
    // here and not as a null access later.
    ASSERT_NE(font_, nullptr) << Font::DefaultError();
    s_.Font = font_;
    s_.FontSize = 40;
  }
  std::shared_ptr<Font> font_;
  TextSettings s_;
};

TEST_F(TextLayoutTest, TheDefaultFaceIsASansFaceWithLatinAndCyrillicAndABoldFace) {
  EXPECT_TRUE(font_->HasCodePoint(U'Q'));
  EXPECT_TRUE(font_->HasCodePoint(U'Щ'));
  EXPECT_FALSE(font_->BoldPath().empty());
  const float regular = MeasureText("Bold", s_).x;
  TextSettings bold = s_;
  bold.Style = FontStyle::BOLD;
  EXPECT_GT(MeasureText("Bold", bold).x, regular);
}

TEST_F(TextLayoutTest, WidthsGrowWithTheTextAndTheSize) {
  const float a = MeasureText("Score", s_).x;
  const float b = MeasureText("Score: 100", s_).x;
  EXPECT_GT(a, 40);
  EXPECT_GT(b, a);
  const float ru = MeasureText("Очки", s_).x;
  const float ru_more = MeasureText("Очки: 100", s_).x;
  EXPECT_GT(ru, 40);
  EXPECT_GT(ru_more, ru);
  TextSettings big = s_;
  big.FontSize = 80;
  EXPECT_NEAR(MeasureText("Score", big).x, 2 * a, 0.1f * a);
  // Cyrillic letters have real glyphs: the same count of letters measures like Latin ones, not
  // like a row of missing-glyph boxes or nothing.
  EXPECT_NEAR(MeasureText("ЖЖЖЖ", s_).x, MeasureText("WWWW", s_).x, 0.35f * MeasureText("WWWW", s_).x);
  EXPECT_EQ(MeasureText("", s_).x, 0);
}

TEST_F(TextLayoutTest, MeasuringInCanvasUnitsDividesTheScreenPixelsBack) {
  const float at_one = MeasureText("Привет", s_).x;
  TextSettings half = s_;
  half.Scale = 0.5f;  // the canvas shows 40 units as 20 pixels
  // 40 units at a scale of 0.5 are laid out as 20 pixels, and the result is divided by 0.5 again.
  // Widths at the two pixel sizes needn't match exactly, hence the tolerance of 8 percent.
  EXPECT_NEAR(MeasureText("Привет", half).x, at_one, 0.08f * at_one);
  EXPECT_EQ(LayoutText("Привет", half).PixelSize, 20);
}

TEST_F(TextLayoutTest, WrappingBreaksAtSpacesAndInsideWordsTooLongForALine) {
  const float word = MeasureText("word", s_).x;
  // The width of a space is taken from the difference, so the cases below follow whatever font is
  // in use. The extra 1 in their widths keeps rounding from forcing a break.
  const float space = MeasureText("word word", s_).x - 2 * word;
  struct Case {
    const char* text;
    float width;
    size_t lines;
  } cases[] = {
      {"word word word", 3 * word + 2 * space + 1, 1},
      {"word word word", 2 * word + space + 1, 2},
      {"word word word", word + 1, 3},
      {"word\nword", 1000, 2},
      {"word\n\nword", 1000, 3},
      {"слово слово", MeasureText("слово", s_).x + 1, 2},
      {"wordwordword", word + 1, 3},  // broken inside the word
      {"word   word", word + 1, 2},   // the spaces stay at the end of the first line
  };
  for (const Case& c : cases) {
    TextSettings s = s_;
    s.Extents = {c.width, 1000};
    const TextLayout layout = LayoutText(c.text, s);
    EXPECT_EQ(layout.Lines.size(), c.lines) << c.text << " in " << c.width;
    // This holds for "word   word" too: the trailing spaces stay on the first line but don't count
    // in its width.
    for (const TextLine& l : layout.Lines) EXPECT_LE(l.Width, c.width) << c.text;
  }
  TextSettings no_wrap = s_;
  no_wrap.Extents = {word + 1, 1000};
  no_wrap.HorizontalOverflow = HorizontalWrapMode::OVERFLOW;
  const TextLayout layout = LayoutText("word word word", no_wrap);
  EXPECT_EQ(layout.Lines.size(), 1u);
  // The single line is wider than the rectangle; overflow avoids the break, but the layout still
  // reports that it doesn't fit.
  EXPECT_FALSE(layout.Fits);
}

TEST_F(TextLayoutTest, LineSpacingAndTruncation) {
  TextSettings s = s_;
  s.Extents = {1000, 1000};
  const TextLayout one = LayoutText("a\nb\nc", s);
  ASSERT_EQ(one.Lines.size(), 3u);
  // Baselines are measured upwards, so the first line has the larger one and the difference is
  // positive.
  const float step = one.Lines[0].Baseline - one.Lines[1].Baseline;
  EXPECT_NEAR(step, one.LineHeight, 1.0f);
  s.LineSpacing = 2;
  const TextLayout two = LayoutText("a\nb\nc", s);
  EXPECT_NEAR(two.Lines[0].Baseline - two.Lines[1].Baseline, 2 * step, 1.5f);
  // Only what fits the height is kept; the first line always shows.
  s.LineSpacing = 1;
  // The first line needs the span from ascender to descender, the descender being negative, and a
  // further line adds one LineHeight. This height therefore holds two lines and not the third.
  s.Extents = {1000, (one.Ascender - one.Descender) + one.LineHeight + 1};
  const TextLayout cut = LayoutText("a\nb\nc", s);
  EXPECT_EQ(cut.Lines.size(), 2u);
  EXPECT_TRUE(cut.Truncated);
  s.Extents = {1000, 5};
  EXPECT_EQ(LayoutText("a\nb\nc", s).Lines.size(), 1u);
  s.VerticalOverflow = VerticalWrapMode::OVERFLOW;
  EXPECT_EQ(LayoutText("a\nb\nc", s).Lines.size(), 3u);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRectangle) {
  const Vector2 box{600, 300};
  struct Case {
    TextAnchor a;
    int h;  // 0 left, 1 centre, 2 right
    int v;  // 0 top, 1 middle, 2 bottom
  } cases[] = {
      {TextAnchor::UPPER_LEFT, 0, 0},   {TextAnchor::UPPER_CENTER, 1, 0}, {TextAnchor::UPPER_RIGHT, 2, 0},
      {TextAnchor::MIDDLE_LEFT, 0, 1},  {TextAnchor::MIDDLE_CENTER, 1, 1}, {TextAnchor::MIDDLE_RIGHT, 2, 1},
      {TextAnchor::LOWER_LEFT, 0, 2},   {TextAnchor::LOWER_CENTER, 1, 2}, {TextAnchor::LOWER_RIGHT, 2, 2},
  };
  for (const Case& c : cases) {
    TextSettings s = s_;
    s.Extents = box;
    s.Alignment = c.a;
    const TextLayout l = LayoutText("Привет", s);
    ASSERT_EQ(l.Lines.size(), 1u);
    // X counts from the rectangle's left and baselines from its bottom, so the left and bottom
    // gaps are read directly, while the right and top gaps are what remains of the box.
    const float left = l.Lines[0].X, right = box.x - (l.Lines[0].X + l.Lines[0].Width);
    const float top = box.y - (l.Lines[0].Baseline + l.Ascender), bottom = l.Lines[0].Baseline + l.Descender;
    SCOPED_TRACE(int(c.a));
    // The gap at the aligned side should be zero; for a centred block the two gaps should be
    // equal. Their difference is twice the offset from the centre, so a horizontal tolerance of 1
    // allows half a unit.
    const float h_error = c.h == 0 ? left : (c.h == 1 ? left - right : right);
    const float v_error = c.v == 0 ? top : (c.v == 1 ? top - bottom : bottom);
    EXPECT_NEAR(h_error, 0, 1.0f);
    EXPECT_NEAR(v_error, 0, 1.5f);
  }
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
  TextSettings s = s_;
  s.BestFit = true;
  s.MinSize = 10;
  s.MaxSize = 80;
  s.Extents = {400, 100};
  const TextLayout wide = LayoutText("Hi", s);
  EXPECT_EQ(wide.FontSize, 80);  // small text: the largest size
  const TextLayout long_text = LayoutText("Нажмите, чтобы начать уровень", s);
  EXPECT_LT(long_text.FontSize, 80);  // shrunk to fit (two lines of about 40)
  EXPECT_GT(long_text.FontSize, 10);
  EXPECT_EQ(long_text.Lines.size(), 2u);
  EXPECT_TRUE(long_text.Fits);
  TextSettings one_more = s;
  one_more.BestFit = false;
  // Tries the next larger size with the search off: that it no longer fits shows the chosen size
  // is the largest, not merely one that fits.
  one_more.FontSize = long_text.FontSize + 1;
  EXPECT_FALSE(LayoutText("Нажмите, чтобы начать уровень", one_more).Fits);
  // Nothing fits: the smallest size, drawn anyway.
  s.Extents = {20, 5};
  EXPECT_EQ(LayoutText("Нажмите, чтобы начать уровень", s).FontSize, 10);
}

TEST_F(TextLayoutTest, CaretPositionsFollowTheGlyphs) {
  TextSettings s = s_;
  s.Extents = {1000, 100};
  const TextLayout l = LayoutText("Имя", s);
  // Indices count characters, not bytes: the three letters take six bytes in UTF-8, yet 3 is the
  // end of the text. An index past the end, such as 99, is held there.
  const float x0 = CaretPosition(l, 0).x, x1 = CaretPosition(l, 1).x, x3 = CaretPosition(l, 3).x;
  EXPECT_NEAR(x0, 0, 0.5f);
  EXPECT_GT(x1, x0);
  EXPECT_NEAR(x3, l.Lines[0].Width, 2.0f);
  EXPECT_EQ(CaretPosition(l, 99).x, x3);
  EXPECT_EQ(CaretPosition(LayoutText("", s), 0).x, 0);
}

TEST_F(TextLayoutTest, InvalidBytesLayOutAsReplacementCharacters) {
  const TextLayout l = LayoutText("ok\xFF\xC3", s_);
  // The letters o and k, then one replacement for each bad byte; C3 is a lead byte with nothing
  // after it.
  ASSERT_EQ(l.Glyphs.size(), 4u);
  EXPECT_EQ(l.Glyphs[2].CodePoint, kReplacementCharacter);
  EXPECT_GT(l.Glyphs[2].Advance, 0);
}

TEST_F(TextLayoutTest, GlyphsAreRasterisedIntoTheAtlasWithTheirInk) {
  const Glyph& g = font_->RasterizeGlyph(U'Ж', 48, FontStyle::NORMAL);
  ASSERT_GT(g.Width, 10);
  ASSERT_GT(g.Height, 10);
  const GlyphAtlas& atlas = font_->Atlas();
  int inked = 0;
  // Alpha above 128 counts as ink. An eighth of the glyph's box is a loose floor that an empty
  // bitmap wouldn't reach.
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x) inked += atlas.AlphaAt(g.Region.X + x, g.Region.Y + y) > 128;
  EXPECT_GT(inked, g.Width * g.Height / 8);
  // Asking again places nothing new.
  const Glyph& again = font_->RasterizeGlyph(U'Ж', 48, FontStyle::NORMAL);
  EXPECT_EQ(again.Region.X, g.Region.X);
  EXPECT_EQ(again.Region.Y, g.Region.Y);
}

TEST(GlyphAtlasTest, GrowsKeepingPlacedGlyphsThenStartsOverWhenFull) {
  GlyphAtlas atlas;
  std::vector<uint8_t> ink(100 * 100, 200);
  AtlasRegion first;
  ASSERT_EQ(atlas.Place(100, 100, ink.data(), 100, first), GlyphAtlas::PlaceResult::PLACED);
  EXPECT_EQ(atlas.AlphaAt(first.X + 5, first.Y + 5), 200);
  const uint32_t generation = atlas.Generation();
  AtlasRegion r;
  int placed = 1;
  // Places glyphs until both sides reach the maximum. Growth mustn't move what is already placed,
  // since regions handed out earlier hold atlas coordinates.
  while (atlas.Width() < GlyphAtlas::kMaxSize || atlas.Height() < GlyphAtlas::kMaxSize) {
    ASSERT_EQ(atlas.Place(100, 100, ink.data(), 100, r), GlyphAtlas::PlaceResult::PLACED);
    ++placed;
  }
  EXPECT_EQ(atlas.AlphaAt(first.X + 5, first.Y + 5), 200) << "growing moved the first glyph";
  EXPECT_EQ(atlas.Generation(), generation);
  GlyphAtlas::PlaceResult result = GlyphAtlas::PlaceResult::PLACED;
  // Fills what is left at full size; the limit of 1000 ends the loop if the atlas never reports a
  // restart.
  for (int i = 0; i < 1000 && result == GlyphAtlas::PlaceResult::PLACED; ++i) result = atlas.Place(100, 100, ink.data(), 100, r);
  EXPECT_EQ(result, GlyphAtlas::PlaceResult::RESTARTED);
  // A restart gives up the earlier regions, and the changed generation is how their holders can
  // tell.
  EXPECT_NE(atlas.Generation(), generation);
  std::vector<uint8_t> huge(size_t(GlyphAtlas::kMaxSize + 1) * 4, 1);
  // One pixel wider than the atlas can get: starting over wouldn't make room, so the glyph is
  // refused and the atlas isn't restarted.
  EXPECT_EQ(atlas.Place(GlyphAtlas::kMaxSize + 1, 4, huge.data(), GlyphAtlas::kMaxSize + 1, r), GlyphAtlas::PlaceResult::TOO_LARGE);
}

TEST(FontLoading, AMissingOrBrokenFontFileIsAnErrorThatNamesThePackage) {
  auto missing = Font::Load("/nonexistent/font.ttf");
  ASSERT_FALSE(missing.Ok());
  const std::string source = std::string(BRANNOC_SOURCE_DIR) + "/tests/engine/ui/text_test.cpp";
  ASSERT_FALSE(Font::Load(source).Ok());  // not a font
  setenv("BRANNOC_FONT", source.c_str(), 1);
  auto r = Font::LoadDefault();
  // Unset before the checks, because a failed ASSERT returns from the test and would leave the
  // variable set for later ones.
  unsetenv("BRANNOC_FONT");
  ASSERT_FALSE(r.Ok());
  EXPECT_NE(r.Error().find("fonts-dejavu-core"), std::string::npos) << r.Error();
  EXPECT_NE(r.Error().find("No usable font"), std::string::npos) << r.Error();
}

// ---- the Text component ----------------------------------------------------------------------

class TextComponentTest : public UiFixture {};

TEST_F(TextComponentTest, MeasuresHeadlessAndFollowsTheCanvasScale) {
  Canvas* canvas = MakeCanvas();
  canvas->GetObject().AddComponent<CanvasScaler>();  // 540 x 960 against 1080 x 1920: factor 0.5
  Text* t = MakeRect("Label", *canvas, 0, 0, 800, 200)->GetObject().AddComponent<Text>();
  t->SetFontSize(60);
  t->SetText("Уровень 12");
  EXPECT_EQ(t->Layout().PixelSize, 30);  // sixty canvas units are thirty pixels here
  const float w = t->PreferredWidth();
  EXPECT_GT(w, 200);
  EXPECT_LT(w, 800);
  t->SetText("Уровень 12 из 20");
  EXPECT_GT(t->PreferredWidth(), w);
  t->SetBestFit(true, 20, 200);
  EXPECT_LE(t->ShownFontSize(), 200);
  EXPECT_GT(t->ShownFontSize(), 60);  // grows into the free room
  // No frame runs before the next check: the size is worked out again when asked for, now for 200
  // x 60 instead of 800 x 200.
  t->GetRectTransform().SetSizeDelta({200, 60});
  EXPECT_LT(t->ShownFontSize(), 60);  // and shrinks when the rectangle does
}

}  // namespace
}  // namespace engine::testing
