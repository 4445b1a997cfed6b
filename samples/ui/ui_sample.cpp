/*
 * Builds a whole interface in code and wires its controls to a shared status line and the log.
 * BuildUiSample creates the canvas and a safe area inside it, then fills that with headings, a
 * panel of controls and a scrolling strip of icons, using small helpers that each make a rectangle
 * or add one graphic to it. The handlers added along the way carry the later behaviour, and tweens
 * drive the panel's fade and the ring. IconSnapper takes over the strip after each drag, easing
 * the nearest icon to the middle by moving the scroll content itself.
 */
#include "samples/ui/ui_sample.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace brannoc_samples {

using namespace engine;

// Brings the strip to rest with the icon nearest the middle exactly in the middle, once the
// finger is up and the strip has slowed down; icons shrink with their distance from the middle.
class IconSnapper : public Component {
  BRANNOC_COMPONENT(IconSnapper)

 public:
  Ref<ScrollRect> Strip;
  float SnapBelowSpeed = 300;  // canvas units per second

  // Each frame measures the icons, rescales them, and then moves through three states: dragging,
  // waiting for the strip to slow down, and easing to the chosen icon. The scaling comes before
  // the early returns, so it also follows the strip during a drag.
  void LateUpdate() override {
    ScrollRect* strip = Strip.Get();
    RectTransform* content = strip ? strip->Content.Get() : nullptr;
    RectTransform* view = strip ? strip->GetComponent<RectTransform>() : nullptr;
    if (!content || !view) return;
    const engine::Rect vr = view->GetRect();
    // The middle is measured in the view's own space, the same space the icon centres are
    // converted to below, so the two can be subtracted directly.
    const float middle = vr.x + vr.width * 0.5f;
    // Where each icon's centre is, along the strip, in the view's space.
    std::vector<std::pair<RectTransform*, float>> icons;
    for (Transform* child : content->GetTransform().Children()) {
      auto* icon = child->GetObject().GetComponent<RectTransform>();
      if (!icon) continue;
      const engine::Rect r = icon->ScreenRect();
      Vector2 local;
      if (!view->ScreenPointToLocal({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, local)) continue;
      icons.push_back({icon, local.x});
      // d is 0 in the middle of the view and 1 at its edge. The scale falls from 1 to 0.55 over
      // that distance, for example 0.775 halfway out, and the clamp holds it at 0.55 beyond the
      // edge.
      const float d = std::fabs(local.x - middle) / (vr.width * 0.5f);
      const float s = Mathf::Clamp(1.0f - 0.45f * d, 0.55f, 1.0f);
      icon->SetLocalScale({s, s, 1});
    }
    if (icons.empty()) return;
    // A finger on the strip cancels a snap in progress. Clearing settled_ as well is what allows a
    // new snap once the finger is up.
    if (strip->IsDragging()) {
      snapping_ = false;
      settled_ = false;
      return;
    }
    // Waits for the fling to slow down before picking a target, so a fast swipe can still travel
    // past several icons. The target is picked once per snap, and on a tie the earlier icon wins.
    if (!snapping_ && !settled_ && std::fabs(strip->Velocity().x) < SnapBelowSpeed) {
      float best = 1e9f;
      for (size_t i = 0; i < icons.size(); ++i)
        if (std::fabs(icons[i].second - middle) < best) best = std::fabs(icons[i].second - middle), target_ = int(i);
      // Drops the speed left over from the fling, which would otherwise go on moving the content
      // while the easing below does the same.
      strip->StopMovement();
      snapping_ = true;
    }
    // The index is checked again each frame because `icons` is rebuilt each frame and may have
    // become shorter since the target was chosen.
    if (!snapping_ || target_ < 0 || target_ >= int(icons.size())) return;
    // Positive when the icon lies left of the middle, so adding it to the content's x moves the
    // icon towards the middle.
    const float offset = middle - icons[size_t(target_)].second;
    Vector2 p = content->AnchoredPosition();
    // Within half a unit the rest is covered in one step, since the easing alone would only creep
    // closer. Setting settled_ then keeps the snap from starting again, and the log line from
    // repeating, until the next drag.
    if (std::fabs(offset) < 0.5f) {
      p.x += offset;
      snapping_ = false;
      settled_ = true;
      Log::Info("UI sample: the strip rests on icon " + std::to_string(target_ + 1));
    } else {
      // Exponential easing with a time constant of 0.08 s: a frame of 1/60 s covers about 19% of
      // the remaining distance. Using exp makes the motion independent of frame rate, and the step
      // never overshoots.
      p.x += offset * (1.0f - std::exp(-Time::UnscaledDeltaTime() / 0.08f));
    }
    content->SetAnchoredPosition(p);
  }

 private:
  bool snapping_ = false;
  // Starts true, so the strip stays where the layout puts it until the first drag.
  bool settled_ = true;
  // An index into the frame's `icons` list, or -1 before the first snap.
  int target_ = -1;
};

BRANNOC_REGISTER_COMPONENT(IconSnapper) {
  r.Field("Strip", &IconSnapper::Strip);
  r.Field("SnapBelowSpeed", &IconSnapper::SnapBelowSpeed);
}

namespace {

// A white disc with a soft edge, for round icons, knobs and the ring.
std::shared_ptr<Sprite> DiscSprite() {
  constexpr int kSize = 128;
  std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Distances run from pixel centres, hence the half-pixel shift, so the disc is symmetrical
      // about the middle of the texture.
      const float dx = float(x) + 0.5f - kSize * 0.5f, dy = float(y) + 0.5f - kSize * 0.5f;
      // How far the pixel lies inside the circle of radius 64. Clamped to 0..1 it becomes the
      // alpha, so the edge fades over one pixel: 0.25 inside gives 63, and the corners, about 26
      // outside, give 0.
      const float edge = kSize * 0.5f - std::sqrt(dx * dx + dy * dy);
      uint8_t* p = &px[(size_t(y) * kSize + size_t(x)) * 4];
      // Colour stays white even where alpha is 0, so blending neighbouring pixels at the rim
      // brings in no dark fringe.
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(Mathf::Clamp01(edge) * 255.0f);
    }
  auto tex = Texture::Create(kSize, kSize, px.data());
  tex->SetName("SampleDisc");
  return std::make_shared<Sprite>(Sprite::FromTexture(tex));
}

RectTransform* Rect(const std::string& name, Transform* parent, Vector2 anchor_min, Vector2 anchor_max, Vector2 pivot,
                    Vector2 position, Vector2 size) {
  Object* o = Object::Create(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->Set(anchor_min, anchor_max, pivot, position, size);
  return rt;
}

// A rectangle at `position` from the parent's centre.
RectTransform* Centred(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

Image* Fill(RectTransform* rt, Color c, std::shared_ptr<Sprite> sprite = nullptr) {
  auto* img = rt->GetObject().AddComponent<Image>();
  img->SetColor(c);
  img->SetSprite(std::move(sprite));
  return img;
}

Text* Label(RectTransform* rt, const std::string& text, int size, Color c, TextAnchor a = TextAnchor::MIDDLE_CENTER,
            FontStyle style = FontStyle::NORMAL) {
  auto* t = rt->GetObject().AddComponent<Text>();
  t->SetText(text);
  t->SetFontSize(size);
  t->SetColor(c);
  t->SetAlignment(a);
  t->SetFontStyle(style);
  // Text does not catch pointer hits, so a press on a caption reaches the button or field beneath
  // it.
  t->SetRaycastTarget(false);
  return t;
}

// The background image is added before the button, and the caption is a child stretched over the
// whole button, 20 units narrower to leave a margin.
Button* MakeButton(const std::string& name, Transform* parent, Vector2 position, const std::string& caption, Color c) {
  RectTransform* rt = Centred(name, parent, position, {380, 140});
  Fill(rt, c);
  auto* b = rt->GetObject().AddComponent<Button>();
  RectTransform* text = Rect("Label", &rt->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, 0});
  Text* t = Label(text, caption, 52, Color::White(), TextAnchor::MIDDLE_CENTER, FontStyle::BOLD);
  // The two-language captions vary in length, so the size may shrink from 52 down to 24 to fit.
  t->SetBestFit(true, 24, 52);
  return b;
}

}  // namespace

void BuildUiSample() {
  const auto disc = DiscSprite();
  const Color ink{0.93f, 0.95f, 1.0f, 1};

  Object* root = Object::Create("MainCanvas");
  root->SetTag("MainCanvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
  Transform* canvas = &root->GetTransform();
  Fill(Rect("Backdrop", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), {0.07f, 0.09f, 0.16f, 1});
  RectTransform* safe = Rect("SafeArea", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  safe->GetObject().AddComponent<SafeAreaFitter>();
  Transform* s = &safe->GetTransform();

  // English and Russian headings.
  Label(Rect("Title", s, {0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-80, 120}), "Brannoc interface", 80, ink,
        TextAnchor::MIDDLE_CENTER, FontStyle::BOLD);
  Label(Rect("Subtitle", s, {0, 1}, {1, 1}, {0.5f, 1}, {0, -180}, {-80, 90}), "Привет! Это интерфейс Браннока", 52,
        {0.75f, 0.82f, 1.0f, 1});

  // The panel: fades in over 0.6 s, taking input only once it is fully shown.
  RectTransform* panel = Centred("Panel", s, {0, 150}, {900, 900});
  Fill(panel, {0.16f, 0.2f, 0.32f, 1});
  auto* group = panel->GetObject().AddComponent<CanvasGroup>();
  group->SetAlpha(0);
  group->SetInteractable(false);
  // Input is enabled from the fade's completion handler rather than after a fixed delay, so
  // changing the 0.6 s needs no second edit.
  Tweens::Fade(*group, 1, 0.6f).OnComplete([group] { group->SetInteractable(true); });
  Transform* p = &panel->GetTransform();

  Text* status = Label(Centred("Status", p, {0, 150}, {820, 80}), "Tap a button — нажмите кнопку", 40, ink);
  Button* play = MakeButton("Play", p, {-200, 300}, "Play · Играть", {0.95f, 0.45f, 0.2f, 1});
  Button* reset = MakeButton("Reset", p, {200, 300}, "Reset · Сброс", {0.3f, 0.55f, 0.95f, 1});
  // The count is shared by both handlers, which keep it alive after this function returns; a local
  // int would be gone by the first press.
  auto presses = std::make_shared<int>(0);
  play->OnClick.Add([status, presses] {
    ++*presses;
    status->SetText("Play × " + std::to_string(*presses));
    Log::Info("UI sample: play pressed " + std::to_string(*presses));
  });
  reset->OnClick.Add([status, presses] {
    *presses = 0;
    status->SetText("Сброшено — reset");
    Log::Info("UI sample: reset");
  });

  // A slider with its value shown above it.
  Text* volume = Label(Centred("VolumeLabel", p, {0, 70}, {700, 60}), "Volume · Громкость: 50", 40, ink);
  RectTransform* track = Centred("Slider", p, {0, 0}, {700, 40});
  Fill(track, {0.08f, 0.1f, 0.18f, 1});
  auto* slider = track->GetObject().AddComponent<Slider>();
  RectTransform* fill_area = Rect("FillArea", &track->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* fill = Rect("Fill", &fill_area->GetTransform(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Fill(fill, {0.95f, 0.7f, 0.2f, 1});
  // Narrower than the track by the handle's own width of 60, so the handle's centre travels
  // between points 30 in from each end and the handle does not stick out.
  RectTransform* handle_area = Rect("HandleArea", &track->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-60, 0});
  RectTransform* handle = Rect("Handle", &handle_area->GetTransform(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {60, 40});
  Fill(handle, Color::White(), disc);
  slider->FillRect = fill;
  slider->HandleRect = handle;
  slider->TargetGraphic = handle->GetObject().GetComponent<Image>();
  slider->SetMaxValue(100);
  slider->SetWholeNumbers(true);
  // The maximum is set first so that 50 lies within the range. No notification is needed, as the
  // label above was created already showing 50.
  slider->SetValueWithoutNotify(50);
  slider->OnValueChanged.Add([volume](float v) { volume->SetText("Volume · Громкость: " + std::to_string(int(v))); });

  // A name field with a placeholder.
  RectTransform* field_box = Centred("NameField", p, {0, -250}, {700, 110});
  Fill(field_box, {0.96f, 0.97f, 1.0f, 1});
  auto* field = field_box->GetObject().AddComponent<InputField>();
  RectTransform* field_text = Rect("Text", &field_box->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0});
  field->TextComponent = Label(field_text, "", 48, {0.1f, 0.12f, 0.2f, 1}, TextAnchor::MIDDLE_LEFT);
  RectTransform* hint = Rect("Placeholder", &field_box->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0});
  field->Placeholder = Label(hint, "Имя · Name", 48, {0.55f, 0.58f, 0.65f, 1}, TextAnchor::MIDDLE_LEFT);
  field->SetCharacterLimit(24);
  // An empty entry leaves the status line as it was.
  field->OnEndEdit.Add([status](const std::string& name) {
    if (name.empty()) return;
    status->SetText("Привет, " + name + "!");
    Log::Info("UI sample: name " + name);
  });

  // A ring that fills round and round.
  RectTransform* ring = Centred("Ring", p, {330, -380}, {110, 110});
  Image* ring_image = Fill(ring, {0.4f, 0.9f, 0.6f, 1}, disc);
  ring_image->SetType(ImageType::FILLED);
  ring_image->SetFillMethod(FillMethod::RADIAL_360);
  ring_image->SetFillOrigin(int(Origin360::TOP));
  ring_image->SetFillAmount(0);
  ring_image->SetRaycastTarget(false);
  // Runs from empty to full in 2 s at a constant rate, then starts again from empty; -1 means no
  // end to the loops.
  Tweens::FillAmount(*ring_image, 1, 2.0f).SetEase(Ease::LINEAR).SetLoops(-1, LoopType::RESTART);

  // The strip of icons: a masked window onto a row of discs that snaps to the nearest one.
  RectTransform* view = Rect("Strip", s, {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 300});
  Fill(view, {0.11f, 0.13f, 0.22f, 1});
  view->GetObject().AddComponent<RectMask>();
  auto* strip = view->GetObject().AddComponent<ScrollRect>();
  strip->SetMovementType(ScrollMovement::ELASTIC);
  // The content starts with no width of its own. The layout group works out the preferred width
  // from icons, gaps and padding, and the size fitter applies it.
  RectTransform* content = Rect("Content", &view->GetTransform(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  auto* row = content->GetObject().AddComponent<HorizontalLayoutGroup>();
  const float icon = 220, view_width = root->GetComponent<Canvas>()->Size().x;
  row->SetSpacing(30);
  // Padding of half the leftover width lets the first and last icons reach the middle too. With a
  // width of 1080 each side gets (1080 - 220) / 2 = 430.
  row->SetPadding({(view_width - icon) / 2, (view_width - icon) / 2, 0, 0});
  row->SetChildAlignment(TextAnchor::MIDDLE_LEFT);
  content->GetObject().AddComponent<ContentSizeFitter>()->SetHorizontalFit(FitMode::PREFERRED_SIZE);
  strip->Content = content;
  for (int i = 0; i < 12; ++i) {
    RectTransform* rt = Rect("Icon" + std::to_string(i + 1), &content->GetTransform(), {0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0},
                             {icon, icon});
    const float hue = float(i) / 12.0f;
    // Three cosines about a third of a turn apart give a colour wheel, each channel staying
    // between 0.05 and 0.95. Icon 1 has hue 0: red 0.95, green and blue about 0.28.
    const Color c{0.5f + 0.45f * std::cos(6.2832f * hue), 0.5f + 0.45f * std::cos(6.2832f * (hue - 0.33f)),
                  0.5f + 0.45f * std::cos(6.2832f * (hue - 0.67f)), 1};
    Fill(rt, c, disc);
    auto* b = rt->GetObject().AddComponent<Button>();
    // `i` is captured by value, so each button keeps its own number after the loop has moved on.
    b->OnClick.Add([i, status] {
      status->SetText("Icon " + std::to_string(i + 1) + " · значок " + std::to_string(i + 1));
      Log::Info("UI sample: icon " + std::to_string(i + 1));
    });
    Label(Rect("Number", &rt->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), std::to_string(i + 1), 80,
          {0.07f, 0.09f, 0.16f, 1}, TextAnchor::MIDDLE_CENTER, FontStyle::BOLD);
  }
  view->GetObject().AddComponent<IconSnapper>()->Strip = strip;
}

}  // namespace brannoc_samples
