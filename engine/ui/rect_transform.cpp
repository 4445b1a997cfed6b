/*
 * Works out a rectangle's size, pivot position and screen matrix from its anchors, pivot, size
 * delta and parent. Sizes are pulled on demand: a change that can alter one bumps a global epoch,
 * and Refresh recomputes a cached size once the epoch or the transform's version differs from the
 * stored one. Positions go both ways: SyncTransform writes the pivot position into the Transform,
 * and AdoptTransformMove folds a move made there back into the anchored position.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_lookup.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(RectTransform) {
  r.Property("AnchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin);
  r.Property("AnchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax);
  r.Property("Pivot", &RectTransform::Pivot, &RectTransform::SetPivot);
  r.Property("SizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta);
  r.Property("AnchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition);
}

RectTransform& RequireRectTransform(Component& c) {
  if (auto* rt = FindExact<RectTransform>(c.GetObject())) return *rt;
  return *c.GetObject().AddComponent<RectTransform>();
}

namespace {
uint64_t g_epoch = 1;
int g_screen_w = -1, g_screen_h = -1;
}  // namespace

uint64_t UiLayoutEpoch() {
  // The screen size is polled here, so a resize makes sizes stale at the next query; the initial
  // -1 forces a bump on the first call.
  if (Screen::Width() != g_screen_w || Screen::Height() != g_screen_h) {
    g_screen_w = Screen::Width();
    g_screen_h = Screen::Height();
    ++g_epoch;
  }
  return g_epoch;
}

void InvalidateUiLayout() { ++g_epoch; }

// Children of this object measure against its rectangle, or against the screen when it has none,
// so adding or removing one changes their sizes.
void RectTransform::Awake() { InvalidateUiLayout(); }
void RectTransform::OnDestroy() { InvalidateUiLayout(); }

void RectTransform::SizeChanged() {
  InvalidateUiLayout();
  Changed();
}

void RectTransform::Refresh() const {
  const uint64_t epoch = UiLayoutEpoch(), version = GetTransform().Version();
  if (epoch == cache_epoch_ && version == cache_version_) return;
  Canvas* c = FindExact<Canvas>(GetObject());
  cache_driving_ = c && c->Enabled() && c->IsRootCanvas() ? c : nullptr;
  if (cache_driving_) {
    cache_size_ = cache_driving_->Size();
  } else {
    // Asking for the parent's rectangle refreshes the parent first, and so on up the tree. Anchors
    // 0 and 1 in an 800-wide parent with size delta -40 give 760; equal anchors give the size
    // delta itself.
    const engine::Rect pr = ParentLocalRect();
    cache_size_ = {(anchor_max_.x - anchor_min_.x) * pr.width + size_delta_.x,
                   (anchor_max_.y - anchor_min_.y) * pr.height + size_delta_.y};
  }
  cache_epoch_ = epoch;
  cache_version_ = version;
}

void RectTransform::Changed() {
  if (!GetObject().IsTemplate() && !IsDestroyed()) SyncTransform();
}

void RectTransform::SetAnchorMin(Vector2 v) {
  if (v == anchor_min_) return;
  AdoptTransformMove();
  anchor_min_ = v;
  SizeChanged();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (v == anchor_max_) return;
  AdoptTransformMove();
  anchor_max_ = v;
  SizeChanged();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  if (min == anchor_min_ && max == anchor_max_) return;
  AdoptTransformMove();
  anchor_min_ = min;
  anchor_max_ = max;
  SizeChanged();
}
Vector2 RectTransform::AnchoredPosition() const {
  AdoptTransformMove();
  return anchored_position_;
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  // Absorbs a pending Transform move before the overwrite; left for SyncTransform, it would be
  // added on top of v.
  AdoptTransformMove();
  anchored_position_ = v;
  Changed();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (v == size_delta_) return;
  size_delta_ = v;
  SizeChanged();
}
// The size does not depend on the pivot, so the epoch stays as it is and cached sizes remain
// valid.
void RectTransform::SetPivot(Vector2 v) {
  AdoptTransformMove();
  pivot_ = v;
  Changed();
}
void RectTransform::Set(Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 pos, Vector2 size) {
  AdoptTransformMove();
  const bool sized = !(amin == anchor_min_ && amax == anchor_max_ && size == size_delta_);
  anchor_min_ = amin;
  anchor_max_ = amax;
  pivot_ = pivot;
  anchored_position_ = pos;
  size_delta_ = size;
  if (sized) InvalidateUiLayout();
  Changed();
}

// With position 10, size delta 100 and pivot 0.25, the near offset is 10 - 25 = -15 and the far
// one 10 + 75 = 85.
Vector2 RectTransform::OffsetMin() const {
  return AnchoredPosition() - Vector2::Scale(size_delta_, pivot_);
}
Vector2 RectTransform::OffsetMax() const {
  return AnchoredPosition() + Vector2::Scale(size_delta_, Vector2{1, 1} - pivot_);
}
void RectTransform::SetOffsetMin(Vector2 v) {
  // Reading the offset also adopts a Transform move. Raising -15 to 5 in that example cuts the
  // size delta to 80 and moves the position by 20 * 0.75 to 25, which keeps the far offset at 85.
  const Vector2 offset = v - OffsetMin();
  if (offset == Vector2{}) return;
  size_delta_ -= offset;
  anchored_position_ += Vector2::Scale(offset, Vector2{1, 1} - pivot_);
  SizeChanged();
}
void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - OffsetMax();
  if (offset == Vector2{}) return;
  size_delta_ += offset;
  anchored_position_ += Vector2::Scale(offset, pivot_);
  SizeChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  const int a = int(axis);
  const engine::Rect pr = ParentLocalRect();
  const float parent_len = a == 0 ? pr.width : pr.height;
  const float span = a == 0 ? (anchor_max_.x - anchor_min_.x) : (anchor_max_.y - anchor_min_.y);
  float& delta = a == 0 ? size_delta_.x : size_delta_.y;
  // A 300-long result in an 800-long parent with anchors half of it apart needs a size delta of
  // 300 - 400 = -100. The pivot stays where it is.
  if (delta == size - parent_len * span) return;
  delta = size - parent_len * span;
  SizeChanged();
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  AdoptTransformMove();
  const bool horizontal = edge == RectEdge::LEFT || edge == RectEdge::RIGHT;
  const bool far_edge = edge == RectEdge::RIGHT || edge == RectEdge::TOP;
  const float anchor = far_edge ? 1.0f : 0.0f;
  const Vector2 old_min = anchor_min_, old_max = anchor_max_, old_size = size_delta_, old_pos = anchored_position_;
  if (horizontal) {
    anchor_min_.x = anchor_max_.x = anchor;
    size_delta_.x = size;
    // The position is measured to the pivot, from the edge inwards: right edge, inset 10, size
    // 100, pivot 0.5 gives -10 - 50 = -60.
    anchored_position_.x = far_edge ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
  } else {
    anchor_min_.y = anchor_max_.y = anchor;
    size_delta_.y = size;
    anchored_position_.y = far_edge ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
  }
  if (old_min == anchor_min_ && old_max == anchor_max_ && old_size == size_delta_) {
    if (!(old_pos == anchored_position_)) Changed();
    return;
  }
  SizeChanged();
}

void RectTransform::Stretch() { Set({0, 0}, {1, 1}, pivot_, {0, 0}, {0, 0}); }

Canvas* RectTransform::DrivingCanvas() const {
  Refresh();
  return cache_driving_;
}

// Looks at the direct parent only: an object without a RectTransform in between cuts the chain,
// and the screen becomes the parent rectangle.
RectTransform* RectTransform::ParentRect() const {
  const Transform* p = GetTransform().Parent();
  return p ? FindExact<RectTransform>(p->GetObject()) : nullptr;
}

Canvas* RectTransform::GetCanvas() const {
  for (const Transform* t = &GetTransform(); t; t = t->Parent())
    if (Canvas* c = FindExact<Canvas>(t->GetObject())) return c;
  return nullptr;
}

engine::Rect RectTransform::ParentLocalRect() const {
  if (const RectTransform* p = ParentRect()) return p->GetRect();
  return {0, 0, float(Screen::Width()), float(Screen::Height())};
}

Vector2 RectTransform::Size() const {
  Refresh();
  return cache_size_;
}

engine::Rect RectTransform::GetRect() const {
  const Vector2 s = Size();
  // A root canvas is treated as centred whatever its pivot says, matching the screen centre that
  // LocalPosition2D returns for it.
  const Vector2 p = DrivingCanvas() ? Vector2{0.5f, 0.5f} : pivot_;
  return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

Vector2 RectTransform::LocalPosition2D() const {
  if (DrivingCanvas()) return {float(Screen::Width()) * 0.5f, float(Screen::Height()) * 0.5f};
  AdoptTransformMove();
  const engine::Rect pr = ParentLocalRect();
  // An 800-wide parent with pivot 0.5 starts at -400, so both anchors at 1 lie at 400 and a
  // position of -60 puts the pivot at 340. When the anchors differ, the pivot fraction picks the
  // point between them.
  const Vector2 amin{pr.x + anchor_min_.x * pr.width, pr.y + anchor_min_.y * pr.height};
  const Vector2 amax{pr.x + anchor_max_.x * pr.width, pr.y + anchor_max_.y * pr.height};
  return amin + Vector2::Scale(amax - amin, pivot_) + anchored_position_;
}

Vector3 RectTransform::LocalScale() const { return GetTransform().LocalScale(); }
void RectTransform::SetLocalScale(Vector3 s) { GetTransform().SetLocalScale(s); }

Matrix4x4 RectTransform::LocalToScreenMatrix() const {
  if (const Canvas* c = DrivingCanvas()) {
    // The recursion ends here: canvas units become pixels through the scale factor, and the canvas
    // object's own rotation and scale are left out.
    const float f = c->ScaleFactor();
    const Vector2 centre = LocalPosition2D();
    return Matrix4x4::TRS({centre.x, centre.y, 0}, Quaternion::Identity(), {f, f, 1});
  }
  const Vector2 lp = LocalPosition2D();
  const Transform& t = GetTransform();
  Matrix4x4 local = Matrix4x4::TRS({lp.x, lp.y, 0}, t.LocalRotation(), t.LocalScale());
  if (const RectTransform* p = ParentRect()) return p->LocalToScreenMatrix() * local;
  return local;
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
  const engine::Rect r = GetRect();
  const Matrix4x4 m = LocalToScreenMatrix();
  const Vector3 corners[4] = {{r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = m.MultiplyPoint3x4(corners[i]);
    out[i] = {p.x, p.y};
  }
}

engine::Rect RectTransform::ScreenRect() const {
  Vector2 c[4];
  GetScreenCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ScreenPointToLocal(Vector2 screen, Vector2& local) const {
  const Matrix4x4 m = LocalToScreenMatrix();
  // The element's plane is z = 0 in its own space; the screen looks straight down z.
  const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(1, 0), d = m.At(1, 1);
  const float det = a * d - b * c;
  // A determinant near 0 means the element is scaled flat or seen edge-on, so the 2 x 2 part has
  // no usable inverse; local is left unwritten.
  if (std::fabs(det) < 1e-12f) return false;
  const float x = screen.x - m.At(0, 3), y = screen.y - m.At(1, 3);
  local = {(d * x - b * y) / det, (a * y - c * x) / det};
  return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  Vector2 local;
  if (!ScreenPointToLocal(screen, local)) return false;
  const engine::Rect r = GetRect();
  return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

void RectTransform::AdoptTransformMove() const {
  // Before the first sync there is no written position to compare with, so whatever the Transform
  // holds is not taken for a move.
  if (!written_ || IsDestroyed()) return;
  const Vector3 lp = GetTransform().LocalPosition();
  const Vector2 now{lp.x, lp.y};
  if (now == written_local_) return;
  // Written at y 50 and found at 70, the anchored y rises by 20. Updating written_local_ keeps the
  // next call from adding the same move again.
  anchored_position_ += now - written_local_;
  written_local_ = now;
}

void RectTransform::SyncTransform() {
  if (GetObject().IsTemplate() || IsDestroyed()) return;
  if (Canvas* c = DrivingCanvas()) {
    c->UpdateRootPlacement();
    return;
  }
  AdoptTransformMove();
  const Vector2 lp = LocalPosition2D();
  Transform& t = GetTransform();
  const Vector3 cur = t.LocalPosition();
  if (cur.x != lp.x || cur.y != lp.y) t.SetLocalPosition({lp.x, lp.y, cur.z});
  written_local_ = lp;
  written_ = true;
}

}  // namespace engine
