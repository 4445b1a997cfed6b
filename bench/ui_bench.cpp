// Cost of laying out text: 1,000 glyphs of mixed English and Russian wrapped in a rectangle, as
// a layout alone (glyph metrics cached, as they are after the first frame), as the Text
// component's quads, and with best fit searching for the size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/allocation_counter.h"
#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf8.h"

namespace {

using namespace engine;
using namespace engine::testing;

// Exactly 1,000 code points: words of both alphabets, spaces and punctuation.
std::string ThousandGlyphs() {
  const std::string words = "Jump over the bars, прыгай через барьеры, collect points и набирай очки! ";
  std::string out;
  while (Utf8CodePointCount(out) < 1000) out += words;
  std::u32string cps = Utf8Decode(out);
  cps.resize(1000);
  return Utf8Encode(cps);
}

TextSettings Settings() {
  TextSettings s;
  s.Font = Font::Default();
  s.FontSize = 40;
  s.Scale = 0.5f;
  s.Extents = {1000, 4000};
  s.Alignment = TextAnchor::UPPER_CENTER;
  return s;
}

void BM_LayoutThousandGlyphs(benchmark::State& state) {
  const std::string text = ThousandGlyphs();
  const TextSettings s = Settings();
  LayoutText(text, s);  // metrics of every glyph cached, as after the first frame
  for (auto _ : state) benchmark::DoNotOptimize(LayoutText(text, s).Lines.size());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LayoutThousandGlyphs);

void BM_LayoutThousandGlyphsBestFit(benchmark::State& state) {
  const std::string text = ThousandGlyphs();
  TextSettings s = Settings();
  s.BestFit = true;
  s.MinSize = 10;
  s.MaxSize = 80;
  s.Extents = {1000, 1200};
  LayoutText(text, s);
  for (auto _ : state) benchmark::DoNotOptimize(LayoutText(text, s).FontSize);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LayoutThousandGlyphsBestFit);

// The Text component's quads for 1,000 glyphs (a layout change every time, so nothing is reused).
void BM_TextMeshThousandGlyphs(benchmark::State& state) {
  HeadlessRunner run;
  Object* root = Object::Create("Canvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>();
  Object* o = Object::Create("Text", &root->GetTransform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetSizeDelta({1000, 4000});
  auto* text = o->AddComponent<Text>();
  text->SetFontSize(40);
  const std::string a = ThousandGlyphs();
  std::string b = a;
  b.back() = '?';
  UiMesh mesh;
  bool flip = false;
  for (auto _ : state) {
    text->SetText((flip = !flip) ? a : b);
    mesh.Clear();
    text->PopulateMesh(mesh, rt->GetRect());
    benchmark::DoNotOptimize(mesh.Vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextMeshThousandGlyphs);

// One headless frame of a canvas of 100 buttons with labels (200 graphics) in 10 panels: layout,
// batch building and submission to the null renderer ("allocs_per_frame": heap allocations).
void BM_FrameHundredButtons(benchmark::State& state) {
  HeadlessRunner run;
  Object* root = Object::Create("Canvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>();
  for (int p = 0; p < 10; ++p) {
    Object* panel = Object::Create("Panel", &root->GetTransform());
    panel->AddComponent<RectTransform>()->Set({0, float(p) / 10}, {1, float(p + 1) / 10}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->AddComponent<Image>();
    for (int b = 0; b < 10; ++b) {
      Object* button = Object::Create("Button", &panel->GetTransform());
      button->AddComponent<RectTransform>()->Set({float(b) / 10, 0}, {float(b + 1) / 10, 1}, {0.5f, 0.5f}, {0, 0}, {-8, -8});
      button->AddComponent<Image>();
      button->AddComponent<Button>();
      Object* label = Object::Create("Label", &button->GetTransform());
      label->AddComponent<RectTransform>()->Stretch();
      auto* t = label->AddComponent<Text>();
      t->SetText("Кнопка " + std::to_string(p * 10 + b));
      t->SetFontSize(28);
    }
  }
  run.Step();
  engine::testing::MeasureFrames(state, [&] { run.Step(); });
}
BENCHMARK(BM_FrameHundredButtons);

}  // namespace

BENCHMARK_MAIN();
