// Text elements: a UTF-8 string drawn with the interface's font.
//
//   auto* label = obj->AddComponent<Text>();
//   label->SetText("Уровень 3");
//   label->SetFontSize(60);                            // canvas units
//   label->SetFontStyle(FontStyle::BOLD);
//   label->SetAlignment(TextAnchor::MIDDLE_CENTER);
//   label->SetBestFit(true, 24, 60);                   // shrinks to fit the rectangle
//   float w = label->PreferredWidth();                 // unwrapped width, measured headless too
//
// Glyphs are rasterised at the size they appear on screen (font size × the canvas's scale
// factor), so text stays sharp on every screen. Invalid UTF-8 shows as U+FFFD.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Text : public Graphic {
  BRANNOC_COMPONENT(Text)

 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  // The face (the interface's default face when unset).
  const std::shared_ptr<engine::Font>& GetFont() const { return font_; }
  void SetFont(std::shared_ptr<engine::Font> f) { font_ = std::move(f); }
  int FontSize() const { return font_size_; }
  void SetFontSize(int s) { font_size_ = s < 1 ? 1 : s; }
  engine::FontStyle GetFontStyle() const { return style_; }
  void SetFontStyle(engine::FontStyle s) { style_ = s; }
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  HorizontalWrapMode HorizontalOverflow() const { return horizontal_; }
  void SetHorizontalOverflow(HorizontalWrapMode m) { horizontal_ = m; }
  VerticalWrapMode VerticalOverflow() const { return vertical_; }
  void SetVerticalOverflow(VerticalWrapMode m) { vertical_ = m; }
  float LineSpacing() const { return line_spacing_; }
  void SetLineSpacing(float s) { line_spacing_ = s; }
  bool BestFit() const { return best_fit_; }
  void SetBestFit(bool on) { best_fit_ = on; }
  void SetBestFit(bool on, int min_size, int max_size) {
    best_fit_ = on;
    SetBestFitMinSize(min_size);
    SetBestFitMaxSize(max_size);
  }
  int BestFitMinSize() const { return min_size_; }
  void SetBestFitMinSize(int s) { min_size_ = s < 1 ? 1 : s; }
  int BestFitMaxSize() const { return max_size_; }
  void SetBestFitMaxSize(int s) { max_size_ = s < 1 ? 1 : s; }

  // The layout for the current rectangle and settings (recomputed when they change).
  const TextLayout& Layout();
  // The size best fit chose, or the font size.
  float ShownFontSize() { return Layout().FontSize; }
  // The text's natural size: unwrapped width, and the height of its lines.
  float PreferredWidth();
  float PreferredHeight();
  TextSettings Settings(Vector2 extents) const;

  // A caret before code point `index` (for text fields): drawn `width` units wide in `color`.
  void SetCaret(bool visible, size_t index, engine::Color color, float width = 2);
  // For text fields: the text is drawn `x` units further left and cut at the rectangle's left and
  // right edges, so a line longer than the field shows the part around the caret. Once set, the
  // text is always cut at those edges.
  void SetScrollX(float x) {
    scroll_x_ = x;
    clip_x_ = true;
  }
  float ScrollX() const { return scroll_x_; }

  Texture* MainTexture() override;
  void PopulateMesh(UiMesh& mesh, const engine::Rect& rect) override;
  // Places every glyph the current layout shows in the atlas (before any mesh samples it).
  void PrepareGlyphs();

 private:
  float CanvasScale() const;

  std::string text_;
  std::shared_ptr<engine::Font> font_;
  int font_size_ = 14;
  engine::FontStyle style_ = engine::FontStyle::NORMAL;
  TextAnchor alignment_ = TextAnchor::UPPER_LEFT;
  HorizontalWrapMode horizontal_ = HorizontalWrapMode::WRAP;
  VerticalWrapMode vertical_ = VerticalWrapMode::TRUNCATE;
  float line_spacing_ = 1;
  bool best_fit_ = false;
  int min_size_ = 10, max_size_ = 40;

  bool caret_visible_ = false;
  size_t caret_index_ = 0;
  engine::Color caret_color_;
  float caret_width_ = 2;
  float scroll_x_ = 0;
  bool clip_x_ = false;

  // The cached layout and what it was made from.
  TextLayout layout_;
  bool layout_valid_ = false;
  std::string layout_text_;
  TextSettings layout_settings_;
  const Font* layout_font_ = nullptr;
};

}  // namespace engine
