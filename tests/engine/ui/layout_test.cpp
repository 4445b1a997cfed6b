// Rectangle transforms, canvas scaling, row layouts and the safe area.
#include <cmath>
#include <cstdlib>

#include "engine/scene/template.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/safe_area_fitter.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// The four checks are non-fatal, so one bad rectangle reports each wrong component. A failure
// points at this helper and not at the caller, which is why the table-driven loops set a trace
// first.
void ExpectRect(const engine::Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

// Expected numbers rest on a 540 x 960 screen and, unless a scaler is added, one canvas unit per
// pixel. Tests that change the screen size put it back before relying on those numbers again.
class LayoutTest : public UiFixture {};

TEST_F(LayoutTest, AnchorsPivotsAndOffsetsPlaceTheRectangle) {
  Canvas* canvas = MakeCanvas();
  // The parent: 400 x 200 with its bottom-left at (100, 300) on the screen.
  RectTransform* parent = MakeRect("Parent", *canvas, 100, 300, 400, 200);
  struct Case {
    const char* what;
    // The size is added to the span between the anchors, so it equals the real size only when the
    // anchors coincide: across a 400-wide parent, -20 gives 380. The position runs from the anchor
    // reference point to the pivot.
    Vector2 anchor_min, anchor_max, pivot, position, size;
    engine::Rect screen;           // expected screen rectangle
    // Offsets run from the lower anchor to the bottom-left corner and from the upper anchor to the
    // top-right one. For the pivot at (2, -1), the anchor is (300, 400) and the size 10, so the
    // left edge is 300 - 20 = 280 and the bottom 400 + 10 = 410, giving offsets (-20, 10) and
    // (-10, 20).
    Vector2 offset_min, offset_max;
  } cases[] = {
      {"centre, centred pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50},
       {250, 375, 100, 50}, {-50, -25}, {50, 25}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {110, 320, 100, 50}, {10, 20}, {110, 70}},
      {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50},
       {390, 430, 100, 50}, {-110, -70}, {-10, -20}},
      {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 300, 400, 200}, {0, 0}, {0, 0}},
      {"stretched with a margin of 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
       {110, 310, 380, 180}, {10, 10}, {-10, -10}},
      {"stretched across, 40 tall at the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 40},
       {100, 305, 400, 40}, {0, 5}, {0, 45}},
      {"right half, pivot left", {0.5f, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {300, 300, 200, 200}, {0, 0}, {0, 0}},
      {"pivot outside the rectangle", {0.5f, 0.5f}, {0.5f, 0.5f}, {2, -1}, {0, 0}, {10, 10}, {280, 410, 10, 10}, {-20, 10}, {-10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = MakeRect("Child", *parent, 0, 0, 1, 1);
    rt->Set(c.anchor_min, c.anchor_max, c.pivot, c.position, c.size);
    ExpectRect(rt->ScreenRect(), c.screen.x, c.screen.y, c.screen.width, c.screen.height);
    EXPECT_NEAR(rt->OffsetMin().x, c.offset_min.x, 1e-3f);
    EXPECT_NEAR(rt->OffsetMin().y, c.offset_min.y, 1e-3f);
    EXPECT_NEAR(rt->OffsetMax().x, c.offset_max.x, 1e-3f);
    EXPECT_NEAR(rt->OffsetMax().y, c.offset_max.y, 1e-3f);
    // Setting the offsets back reproduces the same placement.
    RectTransform* again = MakeRect("Again", *parent, 0, 0, 1, 1);
    // The position and size start out wrong on purpose: the two offsets alone have to determine
    // both.
    again->Set(c.anchor_min, c.anchor_max, c.pivot, {7, 7}, {3, 3});
    again->SetOffsetMin(c.offset_min);
    again->SetOffsetMax(c.offset_max);
    ExpectRect(again->ScreenRect(), c.screen.x, c.screen.y, c.screen.width, c.screen.height);
    DestroyImmediate(&rt->GetObject());
    DestroyImmediate(&again->GetObject());
  }
}

TEST_F(LayoutTest, ScaleAndRotationTurnAboutThePivot) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect("Box", *canvas, 0, 0, 1, 1);
  rt->Set({0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
  // With the pivot in the bottom-left corner that corner stays at (100, 100), while 200 x 100
  // becomes 100 x 200.
  rt->SetLocalScale({0.5f, 2, 1});
  ExpectRect(rt->ScreenRect(), 100, 100, 100, 200);
  // Scale goes back to one so that the corner distances below come from the rotation alone.
  rt->SetLocalScale({1, 1, 1});
  rt->GetTransform().SetLocalEulerAngles({0, 0, 90});  // a quarter turn about the bottom-left
  Vector2 c[4];
  rt->GetScreenCorners(c);
  // Bottom-right corner (200 along x) swings to 200 along y... to one side or the other.
  EXPECT_NEAR(std::fabs(c[3].x - 100), 0, 1e-3f);
  EXPECT_NEAR(std::fabs(c[3].y - 100), 200, 1e-3f);
  Vector2 local;
  // Corner 2 is the top-right one. Mapping it back must undo the rotation, so the result is the
  // unrotated 200 x 100 whichever way the box turned.
  ASSERT_TRUE(rt->ScreenPointToLocal(c[2], local));
  EXPECT_NEAR(local.x, 200, 1e-3f);
  EXPECT_NEAR(local.y, 100, 1e-3f);
}

TEST_F(LayoutTest, ChildrenFollowAStretchingParent) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeRect("Panel", *canvas, 0, 0, 1, 1);
  panel->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});  // the screen less 20 all round
  RectTransform* bar = MakeRect("Bar", *panel, 0, 0, 1, 1);
  bar->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});         // a 100-tall bar along its top
  // The panel's top is at 960 - 20 = 940 and the bar hangs 100 below it, at 840; its width is 540
  // - 40 = 500.
  ExpectRect(bar->ScreenRect(), 20, 840, 500, 100);
  // No frame is stepped after the resize, so the rectangles must follow the new screen size when
  // they are read: 1920 - 20 - 100 = 1800 and 1080 - 40 = 1040.
  Screen::SetSize(1080, 1920);
  ExpectRect(bar->ScreenRect(), 20, 1800, 1040, 100);
  Screen::SetSize(540, 960);
}

TEST_F(LayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect("Popup", *canvas, 50, 60, 100, 100);
  run_.Step();
  Transform& t = rt->GetTransform();
  const Vector3 before = t.LocalPosition();
  t.SetLocalPosition(before + Vector3{30, -10, 0});  // as a tween of the local position would
  // Read before the next step: the anchored position must already reflect the move, 50 + 30 and 60
  // - 10. The step that follows must then keep it and not restore the old placement.
  EXPECT_NEAR(rt->AnchoredPosition().x, 80, 1e-3f);
  EXPECT_NEAR(rt->AnchoredPosition().y, 50, 1e-3f);
  run_.Step();
  ExpectRect(rt->ScreenRect(), 80, 50, 100, 100);
  rt->SetAnchoredPosition({0, 0});
  // The link also works the other way. Going from 80 to 0 takes 80 off a local x that was 30 above
  // its start, leaving it 50 below.
  EXPECT_NEAR(t.LocalPosition().x, before.x - 50, 1e-3f);
}

TEST_F(LayoutTest, TemplatesAndCopiesKeepThePlacement) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect("Icon", *canvas, 0, 0, 1, 1);
  rt->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {12, -34}, {250, 250});
  // The copy and the parsed template go under the same canvas, so equal placement data must give
  // this same rectangle: x 270 + 12 - 125 = 157, y 960 - 34 - 250 = 676.
  const engine::Rect expected = rt->ScreenRect();
  Object* copy = Instantiate(rt->GetObject(), &canvas->GetTransform());
  ExpectRect(copy->GetComponent<RectTransform>()->ScreenRect(), expected.x, expected.y, expected.width, expected.height);
  auto t = Template::Parse(ObjectToJson(rt->GetObject()), "icon.json");
  ASSERT_TRUE(t.Ok()) << t.Error();
  Object* loaded = Instantiate(t.Value(), &canvas->GetTransform());
  ExpectRect(loaded->GetComponent<RectTransform>()->ScreenRect(), expected.x, expected.y, expected.width, expected.height);
}

TEST_F(LayoutTest, CanvasScalerBlendsWidthAndHeightFromThePortraitReference) {
  struct Case {
    int w, h;
    float match;
    // Match 0 takes width / 1080 and match 1 takes height / 1920. Between them the blend is
    // geometric: for 1080 x 1080 at 0.5, the ratios 1 and 0.5625 give sqrt(0.5625) = 0.75, where a
    // plain average would give 0.78125.
    float factor;
  } cases[] = {
      {540, 960, 0, 0.5f},      {540, 960, 1, 0.5f},       {1080, 1920, 0.3f, 1},
      {1080, 1080, 0, 1},       {1080, 1080, 1, 0.5625f},  {1080, 1080, 0.5f, 0.75f},
      {720, 1280, 0, 2.0f / 3}, {1440, 2560, 0, 4.0f / 3}, {960, 540, 0, 0.8888889f},
  };
  Canvas* canvas = MakeCanvas();
  CanvasScaler* scaler = canvas->GetObject().AddComponent<CanvasScaler>();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " match " << c.match);
    Screen::SetSize(c.w, c.h);
    scaler->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4f);
    EXPECT_NEAR(canvas->Size().x, float(c.w) / c.factor, 1e-2f);
    EXPECT_NEAR(canvas->Size().y, float(c.h) / c.factor, 1e-2f);
    // An element at the top-right of a 1080-wide design keeps its place in the corner.
    RectTransform* corner = MakeRect("Corner", *canvas, 0, 0, 1, 1);
    corner->Set({1, 1}, {1, 1}, {1, 1}, {0, 0}, {200, 100});
    const engine::Rect r = corner->ScreenRect();
    EXPECT_NEAR(r.x + r.width, float(c.w), 1e-2f);
    EXPECT_NEAR(r.y + r.height, float(c.h), 1e-2f);
    EXPECT_NEAR(r.width, 200 * c.factor, 1e-2f);
    DestroyImmediate(&corner->GetObject());
  }
  // Both ratios are 0.5 at this size, so the match value left by the last case has no effect.
  Screen::SetSize(540, 960);
  run_.Step();
  // The canvas's Transform carries the factor, as code measuring in pixels expects.
  EXPECT_NEAR(canvas->GetTransform().LocalScale().y, 0.5f, 1e-6f);
  scaler->SetScaleMode(CanvasScaleMode::CONSTANT_PIXEL_SIZE);
  scaler->SetConstantScaleFactor(2);
  EXPECT_EQ(canvas->ScaleFactor(), 2);
}

TEST_F(LayoutTest, ARowPlacesChildrenBySizeWithSpacingAndPadding) {
  Canvas* canvas = MakeCanvas();
  RectTransform* row = MakeRect("Row", *canvas, 0, 400, 540, 300);
  auto* group = row->GetObject().AddComponent<HorizontalLayoutGroup>();
  group->SetSpacing(20);
  group->SetPadding({10, 10, 5, 5});
  group->SetChildAlignment(TextAnchor::MIDDLE_LEFT);
  RectTransform* a = MakeRect("A", *row, 0, 0, 250, 250);
  RectTransform* b = MakeRect("B", *row, 0, 0, 50, 50);
  RectTransform* off = MakeRect("Off", *row, 0, 0, 999, 50);
  off->GetObject().SetActive(false);  // inactive children take no room
  RectTransform* c = MakeRect("C", *row, 0, 0, 122.85f, 122.85f);
  run_.Step();
  // Padding leaves y 405 to 695, centred on 550, so a 250-tall child starts at 425. Along x, each
  // active child adds its width and a gap of 20: 10, then 280, then 350.
  ExpectRect(a->ScreenRect(), 10, 425, 250, 250);
  ExpectRect(b->ScreenRect(), 280, 525, 50, 50);
  ExpectRect(c->ScreenRect(), 350, 488.575f, 122.85f, 122.85f);
  // A child's size drives the row: resize one and the ones after it move.
  b->SetSizeDelta({100, 100});
  run_.Step();
  ExpectRect(c->ScreenRect(), 400, 488.575f, 122.85f, 122.85f);
  EXPECT_NEAR(group->PreferredSize().x, 10 + 250 + 20 + 100 + 20 + 122.85f + 10, 1e-3f);
  // A fitter makes the row exactly as wide as its children need.
  auto* fit = row->GetObject().AddComponent<ContentSizeFitter>();
  fit->SetHorizontalFit(FitMode::PREFERRED_SIZE);
  run_.Step();
  EXPECT_NEAR(row->Width(), group->PreferredSize().x, 1e-3f);
  // Centred alignment shares the free room on both sides.
  fit->SetHorizontalFit(FitMode::UNCONSTRAINED);
  // The fitter had to be released first, or the next layout could set this width back to the
  // preferred one.
  row->SetSizeDelta({1000, 300});
  group->SetChildAlignment(TextAnchor::MIDDLE_CENTER);
  // Rebuilding directly applies the layout without stepping a frame.
  RebuildLayout(row->GetObject());
  const float used = 250 + 20 + 100 + 20 + 122.85f;
  // Padding leaves 980 of the 1000, and the children with their gaps use 512.85. Half of the
  // remaining 467.15 goes before the first child, which starts at 243.575.
  EXPECT_NEAR(a->ScreenRect().x, 10 + (980 - used) / 2, 1e-3f);
  // Controlled widths share the row equally.
  group->SetChildControlWidth(true);
  RebuildLayout(row->GetObject());
  // Three active children and two gaps of 20 share 980, about 313.33 each, whatever their own
  // widths were.
  EXPECT_NEAR(a->Width(), (980 - 40) / 3.0f, 1e-3f);
  EXPECT_NEAR(c->Width(), (980 - 40) / 3.0f, 1e-3f);
}

TEST_F(LayoutTest, AColumnStacksChildrenFromTheTop) {
  Canvas* canvas = MakeCanvas();
  RectTransform* column = MakeRect("Table", *canvas, 20, 100, 500, 800);
  auto* group = column->GetObject().AddComponent<VerticalLayoutGroup>();
  group->SetSpacing(10);
  // The first two values are the sides and the third is the top, as the expected rectangles show:
  // 500 - 5 - 5 = 490 wide, starting 20 below the top edge.
  group->SetPadding({5, 5, 20, 0});
  group->SetChildAlignment(TextAnchor::UPPER_CENTER);
  group->SetChildControlWidth(true);  // rows as wide as the table
  RectTransform* first = MakeRect("Row1", *column, 0, 0, 100, 60);
  RectTransform* second = MakeRect("Row2", *column, 0, 0, 100, 90);
  run_.Step();
  // The column's top is 100 + 800 = 900 and y grows upwards, so later rows get smaller y values:
  // 820, then 720.
  ExpectRect(first->ScreenRect(), 25, 900 - 20 - 60, 490, 60);
  ExpectRect(second->ScreenRect(), 25, 900 - 20 - 60 - 10 - 90, 490, 90);
  EXPECT_NEAR(group->PreferredSize().y, 20 + 60 + 10 + 90, 1e-3f);
  auto* fit = column->GetObject().AddComponent<ContentSizeFitter>();
  fit->SetVerticalFit(FitMode::PREFERRED_SIZE);
  run_.Step();
  EXPECT_NEAR(column->Height(), 180, 1e-3f);
}

TEST_F(LayoutTest, SafeAreaFitterFollowsTheScreensSafeArea) {
  Canvas* canvas = MakeCanvas();
  RectTransform* holder = MakeRect("SafeArea", *canvas, 0, 0, 1, 1);
  auto* fitter = holder->GetObject().AddComponent<SafeAreaFitter>();
  run_.Step();
  EXPECT_EQ(holder->AnchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(holder->AnchorMax(), (Vector2{1, 1}));
  // With no override set, the safe area is the whole screen.
  ExpectRect(holder->ScreenRect(), 0, 0, 540, 960);
  // The value is x, y, width and height from the bottom-left: 48 + 852 = 900, which leaves 60 at
  // the top. It takes effect on the next step.
  setenv("BRANNOC_SAFE_AREA", "0,48,540,852", 1);  // a notch of 60 at the top, a bar of 48 below
  run_.Step();
  ExpectRect(holder->ScreenRect(), 0, 48, 540, 852);
  // Only the vertical fit is dropped. The safe area already spans the full width, so the holder
  // covers the whole screen again.
  fitter->SetConformY(false);
  run_.Step();
  ExpectRect(holder->ScreenRect(), 0, 0, 540, 960);
  // The variable belongs to the whole process, so leaving it set would shift the safe area for
  // later tests.
  unsetenv("BRANNOC_SAFE_AREA");
}

}  // namespace
}  // namespace engine::testing
