/*
 * Provides ads drawn with the engine's own UI objects and driven by a clock that moves only in
 * Advance(). Calls such as Load(), Show() and Close() change state at once but put their
 * notifications in a queue, which Advance() raises at its end. A load slot goes from empty to
 * loading to ready, and showing its ad empties it again. The full-screen panel and the banner are
 * each built on first use, kept inactive while unused, and reached through references that can
 * expire, so they are tested before use. Both panels share the shapes from MakeShapes() and the
 * list of creatives, with a separate position in that list for each.
 */
#include "engine/ads/house_ads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

constexpr Color kBackdrop{0.035f, 0.04f, 0.065f, 1};
constexpr Color kControl{1, 1, 1, 0.16f};
constexpr Color kMarkColour{1.0f, 0.80f, 0.16f, 1};
constexpr Color kMarkText{0.10f, 0.08f, 0.02f, 1};
constexpr Color kRing{1.0f, 0.80f, 0.16f, 1};
constexpr Color kRingDone{0.36f, 0.86f, 0.45f, 1};
constexpr float kEdge = 36;          // the controls' distance from the safe area's edges
constexpr float kControlSize = 128;  // the close button and the countdown

// A white disc with a soft one-pixel edge, 128 pixels across: drawn whole it is a circle; sliced
// with its radius as the border it is a rounded rectangle.
std::shared_ptr<Texture> DiscTexture() {
  constexpr int n = 128;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Measured from pixel centres: the disc's middle lies between pixels 63 and 64, which keeps
      // it symmetrical.
      const float dx = float(x) + 0.5f - n / 2.0f, dy = float(y) + 0.5f - n / 2.0f;
      // Alpha falls from 1 to 0 over the last pixel before the radius of 64. At x=127, y=63 the
      // distance is about 63.5, so a is about 0.498 and the stored byte 127; in the corners the
      // difference is negative and clamps to 0.
      const float a = std::clamp(n / 2.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &px[(size_t(y) * n + x) * 4];
      // Colour is white even where alpha is 0, so only the alpha shapes the edge and a tint gives
      // the whole disc its colour.
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(a * 255));
    }
  auto t = Texture::Create(n, n, px.data());
  t->SetName("HouseAdDisc");
  return t;
}

// The disc as a sprite whose corners are `radius` canvas units when sliced.
std::shared_ptr<Sprite> RoundSprite(const std::shared_ptr<Texture>& disc, float radius) {
  auto s = std::make_shared<Sprite>(Sprite::FromTexture(disc));
  // Half the texture is the border on every side, so each corner slice is one quarter of the disc.
  const float border = float(disc->Width()) / 2;
  s->Border = {border, border, border, border};
  // The 64-pixel border must come out `radius` units wide at 100 pixels per unit: a radius of 64
  // gives 100, and 56 gives about 114.3, which shrinks the corner. The radius must not be zero.
  s->PixelsPerUnit = 100.0f * border / radius;
  return s;
}

Object* Child(const char* name, Object* parent) { return Object::Create(name, &parent->GetTransform()); }

// A holder fitted to the safe area, filling the canvas otherwise.
Object* SafeAreaOf(Object* root, const char* name) {
  Object* safe = Child(name, root);
  safe->AddComponent<RectTransform>()->Stretch();
  safe->AddComponent<SafeAreaFitter>();
  return safe;
}

// Adds the RectTransform and spans a fraction of the parent with no extra size or offset. The
// card's anchors, 0.07 to 0.93 and 0.13 to 0.85, give it 86% of the width and 72% of the height.
RectTransform* Anchored(Object* o, Vector2 anchor_min, Vector2 anchor_max) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->Set(anchor_min, anchor_max, {0.5f, 0.5f}, {0, 0}, {0, 0});
  return rt;
}

// Both anchors are the same point, so `size` is the real size in canvas units and does not follow
// the parent's.
RectTransform* Placed(Object* o, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->Set(anchor, anchor, pivot, position, size);
  return rt;
}

// A null sprite is accepted for plain rectangles, as the backdrop and the banner strip use it.
// `raycast` decides whether the image takes taps or leaves them to what lies below.
Image* AddImage(Object* o, const std::shared_ptr<Sprite>& sprite, ImageType type, Color colour, bool raycast) {
  auto* img = o->AddComponent<Image>();
  img->SetSprite(sprite);
  img->SetType(type);
  img->SetColor(colour);
  img->SetRaycastTarget(raycast);
  return img;
}

// Text is not a raycast target, so a tap on a label reaches the image or button behind it.
Text* AddText(Object* o, int size, FontStyle style, TextAnchor alignment, Color colour) {
  auto* t = o->AddComponent<Text>();
  t->SetFontSize(size);
  t->SetFontStyle(style);
  t->SetAlignment(alignment);
  t->SetColor(colour);
  t->SetRaycastTarget(false);
  return t;
}

// Portrait screens scale with their width, as the game's canvases do; a landscape window scales
// with its height, so the card and the strip keep their proportions there too.
void FitScaler(Object* root) {
  // Null is normal here: Advance() passes both canvases every frame, whether or not they have been
  // built.
  if (!root) return;
  auto* scaler = root->GetComponent<CanvasScaler>();
  const float match = Screen::Width() > Screen::Height() ? 1.0f : 0.0f;
  // Written only when the orientation changes, although it is checked every frame. A square screen
  // counts as portrait.
  if (scaler && scaler->MatchWidthOrHeight() != match) scaler->SetMatchWidthOrHeight(match);
}

constexpr Color kDarkInk{0.09f, 0.10f, 0.13f, 1};

// White on a dark card, a dark ink on a light one.
Color InkOn(Color card) {
  // A weighted brightness in which green counts most. The fallback card's colour (0x2E, 0x8B,
  // 0xC4) gives about 0.46 and so white ink; the yellow of the mark gives about 0.79 and so dark
  // ink.
  const float luminance = 0.299f * card.r + 0.587f * card.g + 0.114f * card.b;
  return luminance > 0.68f ? kDarkInk : Color::White();
}

// The "AD" pill on a strip of `strip`'s colour: yellow with dark letters, or dark with yellow
// letters where yellow would not stand out (a light or yellowish strip).
std::pair<Color, Color> MarkOn(Color strip) {
  // The sum of the three channel differences, from 0 to 3. A strip of (0.8, 0.6, 0.1) is dark
  // enough for white ink, at about 0.60, but only 0.46 away from the yellow, so it gets the dark
  // pill. The pair holds the pill's colour first, then the letters'.
  const float distance = std::abs(strip.r - kMarkColour.r) + std::abs(strip.g - kMarkColour.g) + std::abs(strip.b - kMarkColour.b);
  if (InkOn(strip) == kDarkInk || distance < 0.5f) return {kDarkInk, kMarkColour};
  return {kMarkColour, kMarkText};
}

Object* MakeRootCanvas(const char* name, int order) {
  Object* root = Object::Create(name);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetSortingOrder(order);
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->SetReferenceResolution({1080, 1920});
  FitScaler(root);
  // Keeps the panel through a scene change, so an ad or banner on the screen outlasts the scene
  // that asked for it. The service's destructor removes it.
  DontDestroyOnLoad(root);
  return root;
}

// The first code point of a UTF-8 string, as a string ("" for an empty one).
std::string FirstLetter(const std::string& s) {
  if (s.empty()) return {};
  // The cast matters where char is signed: a lead byte such as 0xD0 would be negative, pass the
  // test below 0x80 and be cut to one byte.
  const auto c = static_cast<unsigned char>(s[0]);
  // The lead byte's high bits give the length: 0xD0 >> 5 is 6, so a Cyrillic letter takes two
  // bytes. A byte that cannot lead a sequence counts as one, and the min() covers a string cut off
  // inside a character.
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return s.substr(0, std::min(n, s.size()));
}

// Rounds up, so 2.3 seconds left reads "3" and the number reaches zero only at the end. The small
// subtraction keeps a rounding excess from showing one too many: 3.00005 still reads "3", not "4".
std::string CountText(float left) { return std::to_string(int(std::ceil(left - 1e-4f))); }

const char* FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::INTERSTITIAL: return "interstitial";
    case AdFormat::REWARDED: return "rewarded";
    case AdFormat::BANNER: return "banner";
  }
  return "?";
}

}  // namespace

// self_ is a shared cell holding this pointer. Button handlers keep weak references to it instead
// of a raw pointer, and the destructor clears it, so a click that comes later finds nothing to
// call.
HouseAdService::HouseAdService(AdFailureMode mode) : mode_(mode), self_(std::make_shared<HouseAdService*>(this)) {}

HouseAdService::~HouseAdService() {
  *self_ = nullptr;
  // Either reference may be empty, because its panel was never built or was destroyed elsewhere.
  for (Ref<Object>* r : {&canvas_, &banner_canvas_})
    if (Object* o = r->Get()) Destroy(o);
}

// ---- initialisation and loading ------------------------------------------------------------

void HouseAdService::Initialize(const std::string&) {
  // A repeated call changes nothing, so Initialized is raised at most once. The key is not used.
  if (init_requested_ || mode_ == AdFailureMode::NONE) return;
  init_requested_ = true;
  initialized_at_ = clock_ + kInitializeSeconds;
}

void HouseAdService::Load(AdFormat format, const std::string& ad_unit) {
  // In this mode a load is dropped silently: no LoadFailed notification follows.
  if (mode_ == AdFailureMode::NONE) return;
  Slot& slot = SlotOf(format);
  if (slot.State != SlotState::EMPTY) {
    // One ad per format: a second load while one loads or waits changes nothing.
    if (slot.Unit != ad_unit) Log::Warning(std::string("house ads: a ") + FormatName(format) + " ad is already loaded for another unit", ad_unit);
    return;
  }
  slot.State = SlotState::LOADING;
  slot.Unit = ad_unit;
  // Only the due time is set here; Advance() moves the slot on when the clock reaches it.
  slot.ReadyAt = clock_ + (mode_ == AdFailureMode::SLOW ? kSlowLoadSeconds : kLoadSeconds);
}

bool HouseAdService::IsReady(AdFormat format, const std::string& ad_unit) const {
  // A ready ad counts only for the unit it was loaded for; asking for another unit gives false.
  const Slot& slot = SlotOf(format);
  return slot.State == SlotState::READY && slot.Unit == ad_unit;
}

// ---- showing -------------------------------------------------------------------------------

void HouseAdService::QueueDisplayFailed(const AdInfo& info, int code, std::string message) {
  AdError error{code, std::move(message)};
  // Captures copies, since the caller's values are gone by the time Advance() runs the
  // notification.
  Queue([this, info, error] {
    if (info.Format == AdFormat::REWARDED) RewardedDisplayFailed.Invoke(info, error);
    else InterstitialDisplayFailed.Invoke(info, error);
  });
}

// The order of the checks decides what happens to the loaded ad: the first two failures leave the
// slot alone, while a display failure comes after the slot was emptied and so uses the ad up.
void HouseAdService::Show(AdFormat format, const std::string& ad_unit) {
  const AdInfo info{ad_unit, format};
  if (!IsReady(format, ad_unit)) {
    QueueDisplayFailed(info, kErrorNotReady, "no ad is ready for this unit");
    return;
  }
  if (showing_) {
    // The loaded ad stays for later.
    QueueDisplayFailed(info, kErrorAlreadyShowing, "another full-screen ad is on the screen");
    return;
  }
  Slot& slot = SlotOf(format);
  // Emptied before the ad appears, so the next one can be loaded while this one is still showing.
  slot = Slot{};
  if (mode_ == AdFailureMode::FAIL_DISPLAY) {
    QueueDisplayFailed(info, kErrorDisplayFailed, "the ad could not be displayed");
    return;
  }
  showing_ = Showing{info, format == AdFormat::REWARDED ? kRewardedSeconds : kInterstitialSeconds, false};
  // Must come before FillCard() and RefreshCountdown(), which write through references set while
  // the panel is built.
  EnsureFullScreen();
  const AdCreative creative = NextCreative();
  // NextCreative() does not move the position, so it is moved here; with three creatives the cards
  // run 0, 1, 2, 0.
  if (!creatives_.empty()) next_creative_ = (next_creative_ + 1) % creatives_.size();
  FillCard(creative, format == AdFormat::REWARDED);
  if (Object* countdown = countdown_.Get()) countdown->SetActive(format == AdFormat::REWARDED);
  // Run before the canvas is activated, so the card does not appear with the numbers and button
  // state of the previous ad.
  RefreshCountdown();
  if (Object* canvas = canvas_.Get()) canvas->SetActive(true);
  Queue([this, info] {
    if (info.Format == AdFormat::REWARDED) RewardedDisplayed.Invoke(info);
    else InterstitialDisplayed.Invoke(info);
  });
}

std::optional<AdFormat> HouseAdService::ShowingFormat() const {
  if (!showing_) return std::nullopt;
  return showing_->Info.Format;
}

// A rewarded ad may be closed at any moment, though closing early forfeits the reward; an
// interstitial must first count down to zero.
bool HouseAdService::CanClose() const {
  return showing_ && (showing_->Info.Format == AdFormat::REWARDED || showing_->Left <= 0);
}

void HouseAdService::Close() {
  if (CanClose()) TakeDown();
}

// Needs showing_ to be set, as it reads it unchecked. It does not ask CanClose(): Close() does
// that, while Advance() also calls it for a panel that was destroyed, whatever time is left.
void HouseAdService::TakeDown() {
  const AdInfo info = showing_->Info;
  showing_.reset();
  // Set until just before the hidden notification is raised; it is cleared ahead of the call, so
  // listeners already find it false.
  hide_pending_ = true;
  if (Object* canvas = canvas_.Get()) canvas->SetActive(false);
  Queue([this, info] {
    hide_pending_ = false;
    if (info.Format == AdFormat::REWARDED) RewardedHidden.Invoke(info);
    else InterstitialHidden.Invoke(info);
  });
}

// Gives a rectangle only while a tap on the button would close the ad.
std::optional<Rect> HouseAdService::CloseButtonScreenRect() const {
  const Button* b = close_button_.Get();
  if (!CanClose() || !b || !b->IsInteractable()) return std::nullopt;
  return b->GetObject().GetComponent<RectTransform>()->ScreenRect();
}

std::optional<Rect> HouseAdService::BannerScreenRect() const {
  const Object* o = banner_strip_.Get();
  // The flag alone is not enough: the strip may have been destroyed, or an object above it made
  // inactive.
  if (!banner_shown_ || !o || !o->ActiveInHierarchy()) return std::nullopt;
  return o->GetComponent<RectTransform>()->ScreenRect();
}

// Queues a notification for each click and leaves the ad on the screen. The format is tested here
// as well as through the button's interactable state.
void HouseAdService::OnCardClicked() {
  if (!showing_ || showing_->Info.Format != AdFormat::REWARDED) return;
  const AdInfo info = showing_->Info;
  Queue([this, info] { RewardedClicked.Invoke(info); });
}

// ---- the clock -----------------------------------------------------------------------------

void HouseAdService::Advance(float unscaled_seconds) {
  // A negative step counts as zero, so the clock never runs backwards.
  const float dt = std::max(0.0f, unscaled_seconds);
  clock_ += dt;

  // The tiny tolerance absorbs rounding in the summed clock, which could otherwise put a due
  // moment off by a frame. The same holds for the loads below.
  if (init_requested_ && !initialized_ && clock_ + 1e-9 >= initialized_at_) {
    initialized_ = true;
    Queue([this] { Initialized.Invoke(); });
  }
  for (AdFormat format : {AdFormat::INTERSTITIAL, AdFormat::REWARDED}) {
    Slot& slot = SlotOf(format);
    if (slot.State != SlotState::LOADING || clock_ + 1e-9 < slot.ReadyAt) continue;
    // Copied first, because resetting the slot on failure clears its unit.
    const std::string unit = slot.Unit;
    if (mode_ == AdFailureMode::FAIL_LOAD) {
      // Empty before the failure is raised, so a listener can ask for the load again at once; a
      // slot still in LOADING would ignore it.
      slot = Slot{};
      const AdError error{kErrorNoFill, "no fill: no ad available for this unit"};
      Queue([this, format, unit, error] {
        if (format == AdFormat::REWARDED) RewardedLoadFailed.Invoke(unit, error);
        else InterstitialLoadFailed.Invoke(unit, error);
      });
    } else {
      slot.State = SlotState::READY;
      const AdInfo info{unit, format};
      Queue([this, info] {
        if (info.Format == AdFormat::REWARDED) RewardedLoaded.Invoke(info);
        else InterstitialLoaded.Invoke(info);
      });
    }
  }

  if (showing_ && canvas_.Expired()) {
    // Something destroyed the panel under the ad: it is gone from the screen, so the game hears
    // that it was closed rather than waiting for it forever.
    TakeDown();
  }
  // Tested again because TakeDown() above clears showing_.
  if (showing_) {
    const bool was_running = showing_->Left > 0;
    showing_->Left = std::max(0.0f, showing_->Left - dt);
    // The reward belongs to the one step that crosses zero: with 0.01 seconds left, a step of 1/60
    // clamps to 0 and queues it, and on the next frame was_running is false. It is queued ahead of
    // the back key's Close(), so in that frame the reward still comes before the hidden
    // notification.
    if (was_running && showing_->Left <= 0 && showing_->Info.Format == AdFormat::REWARDED && !showing_->Rewarded) {
      showing_->Rewarded = true;
      const AdInfo info = showing_->Info;
      Queue([this, info] { RewardReceived.Invoke(info); });
    }
    // The back key: closes the ad once it may be closed; before that it is swallowed (the game's
    // own back handler sees IsShowingFullScreenAd() and leaves it alone).
    if (Input::GetKeyDown(KeyCode::ESCAPE)) Close();
    // Does nothing if the back key has just closed the ad.
    RefreshCountdown();
  }

  // With fewer than two creatives there is nothing to rotate.
  if (banner_shown_ && creatives_.size() > 1) {
    banner_rotate_left_ -= dt;
    if (banner_rotate_left_ <= 0) {
      // Starts a full period again without carrying over the excess, so even a very long frame
      // moves on by one creative.
      banner_rotate_left_ = kBannerRotateSeconds;
      banner_creative_ = (banner_creative_ + 1) % creatives_.size();
      RefreshBanner();
    }
  }
  FitScaler(canvas_.Get());
  FitScaler(banner_canvas_.Get());

  // Raised last, from a list of their own: a listener that loads or shows again queues what that
  // brings for the next frame, never inside its own call.
  std::vector<std::function<void()>> due;
  // The swap leaves queued_ empty, so adding to it from a listener cannot disturb the list being
  // walked.
  due.swap(queued_);
  for (auto& notify : due) notify();
}

// ---- creatives -----------------------------------------------------------------------------

void HouseAdService::SetCreatives(std::vector<AdCreative> creatives) {
  creatives_ = std::move(creatives);
  // Both positions restart, since the old ones need not fit the new list. The banner changes at
  // once, while a full-screen card already showing keeps its content.
  next_creative_ = 0;
  banner_creative_ = 0;
  RefreshBanner();
}

AdCreative HouseAdService::NextCreative() const {
  if (!creatives_.empty()) return creatives_[next_creative_ % creatives_.size()];
  // Without creatives the card promotes the application itself: "com.brannoc.game" is "Brannoc".
  std::string id = Application::Identifier(), name = id;
  // For the example above the dots are at 3 and 11, so the name is the 7 characters from position
  // 4. Without a first dot the search stops there, because npos + 1 would wrap to 0. With fewer
  // than two dots the whole identifier is the name.
  const size_t first = id.find('.'), second = first == std::string::npos ? first : id.find('.', first + 1);
  if (second != std::string::npos) name = id.substr(first + 1, second - first - 1);
  // Only a plain a to z is raised; any other first character stays as it is.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
  return AdCreative{name, std::string("v") + Application::Version(), Color::FromBytes(0x2E, 0x8B, 0xC4)};
}

// ---- the full-screen panel -----------------------------------------------------------------

void HouseAdService::MakeShapes() {
  // round_ stands for all three shapes, which are made together once and shared by the card and
  // the banner.
  if (round_) return;
  auto disc = DiscTexture();
  round_ = std::make_shared<Sprite>(Sprite::FromTexture(disc));
  card_shape_ = RoundSprite(disc, 56);
  pill_ = RoundSprite(disc, 36);
}

void HouseAdService::EnsureFullScreen() {
  // Also false once the panel has been destroyed, so the next ad builds a new one and sets every
  // reference again.
  if (canvas_) return;
  MakeShapes();
  Object* root = MakeRootCanvas(kCanvas, kFullScreenSortingOrder);
  canvas_ = root;
  // Hangs from the root and not from the safe area, so the opaque backdrop also covers the margins
  // outside it.
  Object* backdrop = Child("HouseAdBackdrop", root);
  backdrop->AddComponent<RectTransform>()->Stretch();
  AddImage(backdrop, nullptr, ImageType::SIMPLE, kBackdrop, true);  // takes every tap

  Object* safe = SafeAreaOf(root, "HouseAdSafeArea");

  Object* card = Child(kCard, safe);
  Anchored(card, {0.07f, 0.13f}, {0.93f, 0.85f});
  card_image_ = AddImage(card, card_shape_, ImageType::SLICED, Color::White(), true);
  auto* card_button = card->AddComponent<Button>();
  card_button_ = card_button;
  // Only a rewarded ad's card takes clicks; an interstitial's must not look greyed for it.
  ColorBlock card_colours = card_button->Colors();
  card_colours.Disabled = Color::White();
  card_button->SetColors(card_colours);
  // The weak reference does not keep the service alive; both the lock and the pointer inside are
  // tested, so the click is dropped once the service is gone.
  card_button->OnClick.Add([self = std::weak_ptr<HouseAdService*>(self_)] {
    if (auto s = self.lock(); s && *s) (*s)->OnCardClicked();
  });

  // A light disc near the top with the title's first letter: the card's emblem.
  Object* emblem = Child("HouseAdEmblem", card);
  Placed(emblem, {0.5f, 0.72f}, {0.5f, 0.5f}, {0, 0}, {340, 340});
  AddImage(emblem, round_, ImageType::SIMPLE, Color(1, 1, 1, 0.22f), false);
  Object* letter = Child("HouseAdEmblemLetter", emblem);
  letter->AddComponent<RectTransform>()->Stretch();
  AddText(letter, 200, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, Color::White());

  Object* title = Child(kTitle, card);
  Anchored(title, {0.06f, 0.39f}, {0.94f, 0.55f});
  title_ = AddText(title, 110, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, Color::White());
  title_->SetBestFit(true, 48, 110);

  Object* body = Child(kBody, card);
  Anchored(body, {0.08f, 0.22f}, {0.92f, 0.38f});
  body_ = AddText(body, 54, FontStyle::NORMAL, TextAnchor::UPPER_CENTER, Color(1, 1, 1, 0.92f));
  body_->SetBestFit(true, 30, 54);

  // A white "play" pill at the foot of the card, its triangle in the card's colour.
  Object* play = Child("HouseAdPlay", card);
  Placed(play, {0.5f, 0}, {0.5f, 0}, {0, 90}, {320, 128});
  // The radius of 64 is half the pill's height of 128, which makes its ends half circles. It
  // reuses the disc's texture.
  AddImage(play, RoundSprite(round_->Texture, 64), ImageType::SLICED, Color::White(), false);
  Object* play_mark = Child("HouseAdPlayMark", play);
  play_mark->AddComponent<RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {6, 0}, {0, 0});
  play_mark_ = AddText(play_mark, 64, FontStyle::NORMAL, TextAnchor::MIDDLE_CENTER, Color::White());
  play_mark_->SetText("\xE2\x96\xB6");

  Object* mark = Child(kMark, safe);
  // The top is 36 + 28 = 64 units down and the height 72, so the middle is at 100, level with that
  // of the close button (36 + 64).
  Placed(mark, {0, 1}, {0, 1}, {kEdge, -kEdge - 28}, {128, 72});
  AddImage(mark, pill_, ImageType::SLICED, kMarkColour, false);
  Object* mark_text = Child("HouseAdMarkText", mark);
  mark_text->AddComponent<RectTransform>()->Stretch();
  AddText(mark_text, 42, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, kMarkText)->SetText("AD");

  Object* close = Child(kCloseButton, safe);
  Placed(close, {1, 1}, {1, 1}, {-kEdge, -kEdge}, {kControlSize, kControlSize});
  close_image_ = AddImage(close, round_, ImageType::SIMPLE, kControl, true);
  auto* close_button = close->AddComponent<Button>();
  close_button_ = close_button;
  close_button->OnClick.Add([self = std::weak_ptr<HouseAdService*>(self_)] {
    if (auto s = self.lock(); s && *s) (*s)->Close();
  });
  Object* close_label = Child("HouseAdCloseLabel", close);
  close_label->AddComponent<RectTransform>()->Stretch();
  close_text_ = AddText(close_label, 84, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, Color::White());

  // The rewarded ad's countdown: a ring that fills as the seconds run, the number inside.
  Object* countdown = Child(kCountdown, safe);
  countdown_ = countdown;
  // The right edge lies 36 + 128 + 28 = 192 units in from the safe area's edge, which leaves a gap
  // of 28 beside the close button.
  Placed(countdown, {1, 1}, {1, 1}, {-kEdge - kControlSize - 28, -kEdge}, {kControlSize, kControlSize});
  AddImage(countdown, round_, ImageType::SIMPLE, kControl, false);
  Object* ring = Child("HouseAdCountdownRing", countdown);
  ring->AddComponent<RectTransform>()->Stretch();
  auto* ring_image = AddImage(ring, round_, ImageType::FILLED, kRing, false);
  ring_image->SetFillMethod(FillMethod::RADIAL_360);
  ring_image->SetFillOrigin(int(Origin360::TOP));
  countdown_ring_ = ring_image;
  Object* hole = Child("HouseAdCountdownHole", countdown);
  // An opaque disc 20 units smaller covers the middle of the filled one, leaving a ring 10 units
  // wide.
  Placed(hole, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kControlSize - 20, kControlSize - 20});
  AddImage(hole, round_, ImageType::SIMPLE, Color(0.09f, 0.10f, 0.14f, 1), false);
  Object* number = Child("HouseAdCountdownText", countdown);
  number->AddComponent<RectTransform>()->Stretch();
  countdown_text_ = AddText(number, 56, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, Color::White());

  // Stays inactive until Show() has filled the card.
  root->SetActive(false);
}

void HouseAdService::FillCard(const AdCreative& creative, bool clickable) {
  // The creative's alpha is ignored: the card is always opaque.
  const Color colour(creative.Colour.r, creative.Colour.g, creative.Colour.b, 1), ink = InkOn(colour);
  if (Image* img = card_image_.Get()) img->SetColor(colour);
  if (Text* t = title_.Get()) {
    t->SetText(creative.Title);
    t->SetColor(ink);
  }
  if (Text* t = body_.Get()) {
    t->SetText(creative.Text);
    t->SetColor(Color(ink.r, ink.g, ink.b, 0.92f));
  }
  // The pill is white on a dark card and the ink's colour on a light one; its triangle is the card's.
  if (Text* t = play_mark_.Get()) {
    // Under white ink the triangle takes the card's colour on a white pill; under dark ink it is
    // white on a dark pill.
    t->SetColor(ink == Color::White() ? colour : Color::White());
    // The pill is found as the parent of the triangle's object, so this depends on the nesting set
    // up in EnsureFullScreen().
    if (auto* pill = t->GetObject().GetTransform().Parent()->GetObject().GetComponent<Image>()) pill->SetColor(ink);
  }
  // The emblem's letter is looked up by path, not held by a reference. The names given in
  // EnsureFullScreen() must match the path, or the letter keeps its old text and colour.
  if (Object* canvas = canvas_.Get())
    if (Transform* letter = canvas->GetTransform().Find("HouseAdSafeArea/HouseAdCard/HouseAdEmblem/HouseAdEmblemLetter"))
      if (auto* t = letter->GetObject().GetComponent<Text>()) {
        t->SetText(FirstLetter(creative.Title));
        t->SetColor(ink);
      }
  if (Button* b = card_button_.Get()) b->SetInteractable(clickable);
}

void HouseAdService::RefreshCountdown() {
  if (!showing_) return;
  const bool rewarded = showing_->Info.Format == AdFormat::REWARDED;
  // Must be the same duration Show() put in Left, or the ring would not start empty.
  const float total = rewarded ? kRewardedSeconds : kInterstitialSeconds;
  const bool can_close = CanClose();
  if (Button* b = close_button_.Get()) b->SetInteractable(can_close);
  if (Text* t = close_text_.Get()) {
    // Before an interstitial may be closed its button counts down instead of showing the cross.
    t->SetText(can_close ? "\xC3\x97" : CountText(showing_->Left));
    // The cross is drawn larger than the digits. A rewarded ad can be closed from the start, so
    // its button shows the cross throughout and the time appears in the separate ring.
    t->SetFontSize(can_close ? 84 : 56);
  }
  if (Image* ring = countdown_ring_.Get()) {
    // Runs from 0 at the start to 1 at the end: with a quarter of the time left the ring is three
    // quarters full.
    ring->SetFillAmount(1 - showing_->Left / total);
    ring->SetColor(showing_->Left <= 0 ? kRingDone : kRing);
  }
  if (Text* t = countdown_text_.Get()) t->SetText(showing_->Left <= 0 ? "\xE2\x9C\x93" : CountText(showing_->Left));
}

// ---- the banner ----------------------------------------------------------------------------

void HouseAdService::CreateBanner(const std::string& ad_unit, BannerPosition position) {
  if (mode_ == AdFailureMode::NONE) return;
  // There is a single banner, so creating one for another unit replaces it, and calls for the
  // earlier unit no longer match.
  banner_.Unit = ad_unit;
  banner_.Position = position;
  banner_.Created = true;
  // Moves a banner that is already built; otherwise the position waits for ShowBanner().
  if (banner_canvas_) PlaceBanner();
}

void HouseAdService::SetBannerBackgroundColor(const std::string& ad_unit, Color colour) {
  if (!banner_.Created || ad_unit != banner_.Unit) return;
  // Kept even before the strip exists, because EnsureBanner() builds it with this colour.
  banner_.Background = colour;
  if (Image* img = banner_background_.Get()) img->SetColor(colour);
}

void HouseAdService::ShowBanner(const std::string& ad_unit) {
  if (!banner_.Created || ad_unit != banner_.Unit) {
    if (mode_ != AdFailureMode::NONE) Log::Warning("house ads: ShowBanner for a unit with no banner created", ad_unit);
    return;
  }
  // Builds first, since the refresh and the placement work on the built objects, and activates
  // last so the strip appears complete.
  EnsureBanner();
  banner_shown_ = true;
  // Showing the banner again while it is visible also restarts the current creative's time.
  banner_rotate_left_ = kBannerRotateSeconds;
  RefreshBanner();
  PlaceBanner();
  if (Object* o = banner_canvas_.Get()) o->SetActive(true);
}

void HouseAdService::HideBanner(const std::string& ad_unit) {
  if (!banner_.Created || ad_unit != banner_.Unit) return;
  banner_shown_ = false;
  // Only deactivates the canvas; the objects stay for the next ShowBanner().
  if (Object* o = banner_canvas_.Get()) o->SetActive(false);
}

void HouseAdService::EnsureBanner() {
  if (banner_canvas_) return;
  MakeShapes();
  Object* root = MakeRootCanvas(kBannerCanvas, kBannerSortingOrder);
  banner_canvas_ = root;
  Object* safe = SafeAreaOf(root, "HouseAdBannerSafeArea");

  Object* banner = Child(kBanner, safe);
  banner_strip_ = banner;
  // Left without a layout here; PlaceBanner() sets the anchors, which depend on the chosen
  // position.
  banner->AddComponent<RectTransform>();
  // The strip takes the taps that land on it, as a vendor's banner view would.
  banner_background_ = AddImage(banner, nullptr, ImageType::SIMPLE, banner_.Background, true);

  Object* strip = Child("HouseAdBannerCard", banner);
  // The negative size insets the card by 12 units at the left and right and by 10 at the top and
  // bottom, so the background shows as a frame.
  Anchored(strip, {0, 0}, {1, 1})->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, -20});
  banner_card_ = AddImage(strip, pill_, ImageType::SLICED, Color::White(), false);

  Object* mark = Child("HouseAdBannerMark", strip);
  Placed(mark, {0, 0.5f}, {0, 0.5f}, {18, 0}, {84, 52});
  banner_mark_ = AddImage(mark, pill_, ImageType::SLICED, kMarkColour, false);
  Object* mark_text = Child("HouseAdBannerMarkText", mark);
  mark_text->AddComponent<RectTransform>()->Stretch();
  banner_mark_text_ = AddText(mark_text, 30, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, kMarkText);
  banner_mark_text_->SetText("AD");

  Object* text = Child(kBannerText, strip);
  // The width shrinks by 160 and the centre moves 40 to the right, so the insets are 120 on the
  // left and 40 on the right. The mark ends at 18 + 84 = 102, which leaves 18 units before the
  // text.
  Anchored(text, {0, 0}, {1, 1})->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 0}, {-160, -16});
  banner_text_ = AddText(text, 46, FontStyle::BOLD, TextAnchor::MIDDLE_CENTER, Color::White());
  banner_text_->SetBestFit(true, 24, 46);
  banner_text_->SetHorizontalOverflow(HorizontalWrapMode::OVERFLOW);

  root->SetActive(false);
}

void HouseAdService::RefreshBanner() {
  if (!banner_canvas_) return;
  // Uses the banner's own position, so full-screen ads do not disturb its rotation. Without
  // creatives it falls back to the application's card.
  const AdCreative c = creatives_.empty() ? NextCreative() : creatives_[banner_creative_ % creatives_.size()];
  const Color colour(c.Colour.r, c.Colour.g, c.Colour.b, 1);
  if (Image* img = banner_card_.Get()) img->SetColor(colour);
  const auto [pill, letters] = MarkOn(colour);
  if (Image* img = banner_mark_.Get()) img->SetColor(pill);
  if (Text* t = banner_mark_text_.Get()) t->SetColor(letters);
  if (Text* t = banner_text_.Get()) {
    // The separator is added only when there is a text to follow the title.
    t->SetText(c.Text.empty() ? c.Title : c.Title + "  \xC2\xB7  " + c.Text);
    t->SetColor(InkOn(colour));
  }
}

void HouseAdService::PlaceBanner() {
  Object* banner = banner_strip_.Get();
  if (!banner) return;
  auto* rt = banner->GetComponent<RectTransform>();
  const bool top = banner_.Position == BannerPosition::TOP_CENTER;
  const float y = top ? 1.0f : 0.0f;
  // One value serves as anchor and pivot, so the strip spans the safe area's width and grows
  // inward from its edge: upward from 0 at the bottom, downward from 1 at the top.
  rt->Set({0, y}, {1, y}, {0.5f, y}, {0, 0}, {0, kBannerHeight});
}

}  // namespace engine
