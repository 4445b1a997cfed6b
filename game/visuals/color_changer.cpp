#include "game/visuals/color_changer.h"

#include "engine/scene/field_codec.h"
#include "engine/time/time.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ColorChanger) {
  r.Field("BrightColor", &ColorChanger::BrightColor);
  r.Field("ColoredMainObjects", &ColorChanger::ColoredMainObjects);
  r.Field("ColoredExtraObjects", &ColorChanger::ColoredExtraObjects);
  r.Field("LoaderImage", &ColorChanger::LoaderImage);
}

namespace {
void Paint(const std::vector<engine::Ref<ColorFromSettings>>& elements, engine::Color c) {
  for (const auto& e : elements)
    if (ColorFromSettings* element = e.Get()) element->SetColor(c);
}
}  // namespace

void ColorChanger::Start() {
  // The settings' basic colour is read here too, so the dark state never shows the default when
  // this starts before any coloured element.
  ColorFromSettings::InitFromSettings();
  DarkColor = ColorFromSettings::BasicUIColor;
}

void ColorChanger::ChangeColors(engine::Color RoadColor, bool InstantChange) {
  ColorFromSettings::InitFromSettings();  // before the shared state changes (it may be a new run's)
  // The cover takes the road's colour but keeps its opacity: made transparent here, a cover that
  // is up while the level is set up would vanish at once instead of fading out.
  if (engine::Image* loader = LoaderImage.Get()) loader->SetColor({RoadColor.r, RoadColor.g, RoadColor.b, loader->GetColor().a});
  const bool dark = engine::Color::RgbToHsv(RoadColor).v > 0.5f;
  if (dark == IsDark) return;
  IsDark = dark;
  if (fade_) StopRoutine(fade_);
  fade_ = {};
  ColorFromSettings::IsDarkUI = dark;
  const engine::Color target = dark ? DarkColor : BrightColor;
  if (InstantChange) Paint(ColoredMainObjects, target);
  else fade_ = StartRoutine(Fade(dark ? BrightColor : DarkColor, target));
  Paint(ColoredExtraObjects, target);
}

engine::Routine ColorChanger::Fade(engine::Color from, engine::Color to) {
  float elapsed = 0;
  engine::Color current = from;
  while (elapsed < FADE_TIME) {
    elapsed += engine::Time::DeltaTime();
    // Each step starts where the last one ended: quick at first, slow at the end, and the last
    // step (t = 1) lands on the target exactly.
    current = engine::Color::Lerp(current, to, elapsed / FADE_TIME);
    Paint(ColoredMainObjects, current);
    co_await engine::NextFrame();
  }
}

}  // namespace Brannoc
