/*
 * Works out how many pixels a canvas unit covers and keeps the root canvas's Transform matching
 * the screen. The factor comes from the outermost enabled canvas: from its enabled CanvasScaler if
 * there is one, else from its own setting. Canvas caches the result, and setters that affect it
 * call InvalidateUiLayout().
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/screen.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_lookup.h"
#include "engine/ui/ui_registry.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Canvas) {
  r.Property("SortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder);
  r.Property("OverrideSorting", &Canvas::OverrideSorting, &Canvas::SetOverrideSorting);
}

BRANNOC_REGISTER_COMPONENT(CanvasScaler) {
  r.Property("ScaleMode", &CanvasScaler::ScaleMode, &CanvasScaler::SetScaleMode);
  r.Property("ReferenceResolution", &CanvasScaler::ReferenceResolution, &CanvasScaler::SetReferenceResolution);
  r.Property("MatchWidthOrHeight", &CanvasScaler::MatchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight);
  r.Property("ConstantScaleFactor", &CanvasScaler::ConstantScaleFactor, &CanvasScaler::SetConstantScaleFactor);
}

void Canvas::Awake() {
  RequireRectTransform(*this);
  UpdateRootPlacement();
}

void Canvas::OnEnable() {
  UiRegistry::Add(this);
  InvalidateUiLayout();
}
void Canvas::OnDisable() {
  UiRegistry::Remove(this);
  InvalidateUiLayout();
}
void Canvas::SetScaleFactor(float f) {
  // Zero, negative and NaN become 1, since Size() divides by the factor.
  own_scale_factor_ = f > 0 ? f : 1.0f;
  InvalidateUiLayout();
}

void CanvasScaler::OnEnable() { InvalidateUiLayout(); }
void CanvasScaler::OnDisable() { InvalidateUiLayout(); }
void CanvasScaler::SetScaleMode(CanvasScaleMode m) {
  scale_mode_ = m;
  InvalidateUiLayout();
}
void CanvasScaler::SetReferenceResolution(Vector2 r) {
  reference_resolution_ = r;
  InvalidateUiLayout();
}
void CanvasScaler::SetMatchWidthOrHeight(float m) {
  match_ = Mathf::Clamp01(m);
  InvalidateUiLayout();
}
void CanvasScaler::SetConstantScaleFactor(float f) {
  constant_factor_ = f > 0 ? f : 1.0f;
  InvalidateUiLayout();
}

bool Canvas::IsRootCanvas() const {
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
    if (const Canvas* c = FindExact<Canvas>(t->GetObject()); c && c->Enabled()) return false;
  return true;
}

// The walk goes on to the top, so the outermost enabled canvas wins. Disabled ones are skipped,
// and without an enabled ancestor the result is this canvas, never null.
Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
    if (Canvas* c = FindExact<Canvas>(t->GetObject()); c && c->Enabled()) root = c;
  return root;
}

float Canvas::ScaleFactor() const {
  // The cached factor holds only while both the layout epoch and this Transform's version are
  // unchanged.
  const uint64_t epoch = UiLayoutEpoch(), version = GetTransform().Version();
  if (epoch == cache_epoch_ && version == cache_version_) return cache_factor_;
  if (!IsRootCanvas()) {
    // The root has no enabled canvas above it, so this call goes one level deep.
    cache_factor_ = const_cast<Canvas*>(this)->RootCanvas()->ScaleFactor();
  } else if (const CanvasScaler* s = FindExact<CanvasScaler>(GetObject()); s && s->Enabled()) {
    cache_factor_ = s->ComputeScaleFactor({float(Screen::Width()), float(Screen::Height())});
  } else {
    cache_factor_ = own_scale_factor_;
  }
  cache_epoch_ = epoch;
  cache_version_ = version;
  return cache_factor_;
}

Vector2 Canvas::Size() const {
  if (!IsRootCanvas()) {
    const RectTransform* rt = FindExact<RectTransform>(GetObject());
    return rt ? rt->Size() : Vector2{};
  }
  const float f = ScaleFactor();
  return {float(Screen::Width()) / f, float(Screen::Height()) / f};
}

void Canvas::UpdateRootPlacement() {
  // A nested canvas keeps the placement its own RectTransform gives it.
  if (GetObject().IsTemplate() || !IsRootCanvas()) return;
  Transform& t = GetTransform();
  const float f = ScaleFactor();
  const Vector3 centre{float(Screen::Width()) * 0.5f, float(Screen::Height()) * 0.5f, 0};
  // Writes only what differs, so a canvas already in place leaves its Transform untouched.
  if (!(t.LocalPosition() == centre)) t.SetLocalPosition(centre);
  if (!(t.LocalScale() == Vector3{f, f, 1})) t.SetLocalScale({f, f, 1});
  if (!(t.LocalRotation() == Quaternion::Identity())) t.SetLocalRotation(Quaternion::Identity());
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  if (scale_mode_ == CanvasScaleMode::CONSTANT_PIXEL_SIZE) return constant_factor_;
  // A ratio of zero or less has no usable logarithm, so such sizes fall back to a factor of 1.
  if (reference_resolution_.x <= 0 || reference_resolution_.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float log_w = std::log2(screen.x / reference_resolution_.x);
  const float log_h = std::log2(screen.y / reference_resolution_.y);
  // With a 1080 x 1920 reference, a 2160 x 1920 screen and a match of 0.5, the logs are 1 and 0,
  // the blend is 0.5 and the factor is about 1.41. A plain average of the ratios would give 1.5.
  return std::exp2(Mathf::LerpUnclamped(log_w, log_h, match_));
}

}  // namespace engine
