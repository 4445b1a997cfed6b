// What the interface hands the renderer: one batch per canvas in sorting order, no vertices for
// what a canvas group hides, images and texts in the right places.
#include <algorithm>

#include "engine/render/render_system.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class BatchTest : public UiFixture {
 protected:
  // Pairs of sorting order and batch, as left by the last stepped frame. Step first, and fetch the
  // list again after each further step.
  const std::vector<std::pair<int, const UiBatch*>>& Submitted() {
    return run_.GetRuntime().GetSystem<RenderSystem>()->SubmittedUi();
  }
  // Box around the vertices in [from, to), with `to` cut to the vertex count. An empty range gives
  // a negative width and height, since the limits start inside out.
  static engine::Rect Bounds(const UiBatch& b, size_t from = 0, size_t to = SIZE_MAX) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    to = std::min(to, b.Vertices().size());
    for (size_t i = from; i < to; ++i) {
      const Vector2 p = b.Vertices()[i].Position;
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

TEST_F(BatchTest, ACanvasGroupAtAlphaZeroAddsNoVertices) {
  Canvas* canvas = MakeCanvas();
  MakeImage("Backdrop", *canvas, 0, 0, 540, 960, {0, 0, 0, 1});
  Image* panel = MakeImage("Panel", *canvas, 70, 280, 400, 400, {1, 0, 0, 1});
  // The group sits on the panel itself, so it affects the panel's own image as well as the label
  // below it. The backdrop is a sibling and keeps its alpha.
  auto* group = panel->GetObject().AddComponent<CanvasGroup>();
  Text* label = MakeRect("Label", *panel, 0, 0, 400, 100)->GetObject().AddComponent<Text>();
  label->SetText("Привет");
  label->SetFontSize(40);
  group->SetAlpha(0);
  run_.Step();
  ASSERT_EQ(Submitted().size(), 1u);
  const UiBatch& hidden = *Submitted()[0].second;
  EXPECT_EQ(hidden.Vertices().size(), 4u);  // the backdrop only
  EXPECT_EQ(hidden.Commands().size(), 1u);

  group->SetAlpha(0.5f);
  run_.Step();
  const UiBatch& half = *Submitted()[0].second;
  // An image is one quad of 4 vertices: 0-3 are the backdrop, 4-7 the panel, and the glyphs follow
  // from 8.
  ASSERT_GT(half.Vertices().size(), 8u);  // backdrop, panel and six glyphs
  EXPECT_EQ(half.Vertices()[4].Color, (Color{1, 0, 0, 0.5f}));
  for (size_t i = 8; i < half.Vertices().size(); ++i) EXPECT_FLOAT_EQ(half.Vertices()[i].Color.a, 0.5f);
  // The glyphs sample the font's atlas, the images plain white.
  ASSERT_EQ(half.Commands().size(), 2u);
  EXPECT_EQ(half.Commands()[0].Texture, nullptr);
  EXPECT_NE(half.Commands()[1].Texture, nullptr);
}

TEST_F(BatchTest, CanvasesAreSubmittedInSortingOrderAndNestedOverridesGetTheirOwn) {
  // Made in the opposite order to their sorting, so the order of creation cannot pass for the
  // right result.
  Canvas* top = MakeCanvas("Top", 10);
  Canvas* bottom = MakeCanvas("Bottom", -5);
  MakeImage("T", *top, 0, 0, 10, 10);
  MakeImage("B", *bottom, 0, 0, 10, 10);
  Image* holder = MakeImage("Holder", *bottom, 0, 0, 20, 20);
  Canvas* nested = holder->GetObject().AddComponent<Canvas>();
  // The override gives the nested canvas an order of its own. At 20 it is submitted after Top,
  // although its parent canvas comes first of all.
  nested->SetOverrideSorting(true);
  nested->SetSortingOrder(20);
  MakeImage("N", *holder, 0, 0, 5, 5);
  run_.Step();
  const auto& s = Submitted();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].first, -5);
  EXPECT_EQ(s[1].first, 10);
  EXPECT_EQ(s[2].first, 20);
  EXPECT_EQ(s[0].second->Vertices().size(), 4u);  // B (the holder is drawn by the nested canvas)
  EXPECT_EQ(s[2].second->Vertices().size(), 8u);  // Holder and N
}

TEST_F(BatchTest, FilledImagesCoverTheirShare) {
  Canvas* canvas = MakeCanvas();
  Image* bar = MakeImage("Bar", *canvas, 100, 100, 200, 50);
  bar->SetType(ImageType::FILLED);
  bar->SetFillMethod(FillMethod::HORIZONTAL);
  // A quarter of the 200 units: the bar keeps its left edge at 100 and is 50 wide.
  bar->SetFillAmount(0.25f);
  Image* clock = MakeImage("Clock", *canvas, 300, 300, 100, 100);
  clock->SetType(ImageType::FILLED);
  clock->SetFillMethod(FillMethod::RADIAL_360);
  clock->SetFillOrigin(int(Origin360::TOP));
  clock->SetFillAmount(0.25f);
  run_.Step();
  const UiBatch& b = *Submitted()[0].second;
  // The bar was made first and takes vertices 0-3. The rest of the batch belongs to the clock.
  const engine::Rect bar_box = Bounds(b, 0, 4);
  EXPECT_NEAR(bar_box.x, 100, 1e-3f);
  EXPECT_NEAR(bar_box.width, 50, 1e-3f);
  // A quarter clockwise from the top is the top-right quadrant.
  const engine::Rect quarter = Bounds(b, 4);
  // The clock's centre is at (350, 350) and y grows upwards, so the top-right quadrant starts
  // there and is 50 by 50.
  EXPECT_NEAR(quarter.x, 350, 1e-3f);
  EXPECT_NEAR(quarter.y, 350, 1e-3f);
  EXPECT_NEAR(quarter.width, 50, 1e-3f);
  EXPECT_NEAR(quarter.height, 50, 1e-3f);
  // Triangle areas add up to a quarter of the square.
  float area = 0;
  const auto& v = b.Vertices();
  const auto& idx = b.Indices();
  // The first 6 indices are the bar's two triangles. Each triangle's area is half the cross
  // product of two edges, made positive so that the winding does not matter.
  for (size_t i = 6; i + 2 < idx.size(); i += 3) {
    const Vector2 p = v[idx[i]].Position, q = v[idx[i + 1]].Position, r = v[idx[i + 2]].Position;
    area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  EXPECT_NEAR(area, 2500, 1);
  // Five eighths is 225 degrees, so the shape passes the half and ends on a diagonal: 0.625 *
  // 10000 = 6250.
  clock->SetFillAmount(0.625f);
  run_.Step();
  area = 0;
  const UiBatch& b2 = *Submitted()[0].second;
  for (size_t i = 6; i + 2 < b2.Indices().size(); i += 3) {
    const Vector2 p = b2.Vertices()[b2.Indices()[i]].Position, q = b2.Vertices()[b2.Indices()[i + 1]].Position,
                  r = b2.Vertices()[b2.Indices()[i + 2]].Position;
    area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  EXPECT_NEAR(area, 6250, 1);
  clock->SetFillAmount(0);
  bar->SetFillAmount(0);
  run_.Step();
  // With nothing to draw, either no batch at all or one without vertices is accepted.
  EXPECT_TRUE(Submitted().empty() || Submitted()[0].second->Vertices().empty());
}

TEST_F(BatchTest, TextQuadsStayInsideTheirRectangleAndMasksClip) {
  Canvas* canvas = MakeCanvas();
  // The scaler makes a unit half a pixel here, which is why the limits below are in pixels and
  // half the size set on the box.
  canvas->GetObject().AddComponent<CanvasScaler>();
  // 600 x 120 units at the canvas's centre: 300 x 60 pixels at (120, 450).
  RectTransform* box = MakeRect("Box", *canvas, 0, 0, 1, 1);
  box->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
  Text* t = box->GetObject().AddComponent<Text>();
  t->SetText("Жёлтый мяч");
  t->SetFontSize(60);
  t->SetAlignment(TextAnchor::MIDDLE_CENTER);
  box->GetObject().AddComponent<RectMask>();
  run_.Step();
  const UiBatch& b = *Submitted()[0].second;
  // Nine letters at four vertices each. The space is not counted on to add a quad.
  ASSERT_GE(b.Vertices().size(), 9u * 4);
  const engine::Rect ink = Bounds(b);
  EXPECT_GE(ink.x, 120);
  // The box ends at 120 + 300 = 420 across and 450 + 60 = 510 up.
  EXPECT_LE(ink.x + ink.width, 420);
  EXPECT_GE(ink.y, 450);
  EXPECT_LE(ink.y + ink.height, 510);
  // Keeps the limits above from passing on text that has shrunk to almost nothing.
  EXPECT_GT(ink.width, 100);
  ASSERT_EQ(b.Commands().size(), 1u);
  // The mask reaches the renderer as a clip rectangle on the command, equal to the box in pixels.
  EXPECT_TRUE(b.Commands()[0].Clipped);
  EXPECT_NEAR(b.Commands()[0].Clip.x, 120, 1e-3f);
  EXPECT_NEAR(b.Commands()[0].Clip.width, 300, 1e-3f);
}

}  // namespace
}  // namespace engine::testing
