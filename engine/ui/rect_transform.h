// Rectangle transforms: where an interface element sits inside its parent's rectangle.
//
//   auto* rt = button->AddComponent<RectTransform>();
//   rt->SetAnchorMin({0.5f, 0});  rt->SetAnchorMax({0.5f, 0});   // bottom centre of the parent
//   rt->SetPivot({0.5f, 0});
//   rt->SetAnchoredPosition({0, 120});                             // pivot 120 units above the anchor
//   rt->SetSizeDelta({400, 140});                                  // 400 x 140 units
//   Rect on_screen = rt->ScreenRect();                             // pixels, bottom-left origin
//
// The anchors are fractions of the parent's rectangle; when they differ, the element stretches
// with the parent and SizeDelta is what it has beyond the anchored span. The pivot is the point of
// the element's own rectangle that sits at the anchored position, and the point it scales and
// turns about. The offsets are the distances of the element's corners from its anchors (OffsetMin:
// bottom-left, OffsetMax: top-right); setting them changes the anchored position and size delta.
//
// A RectTransform sits alongside the object's Transform, which keeps the local scale and rotation
// (tween them there) and, after every layout, the pivot's position in the parent's space: moving
// the Transform's local position moves the anchored position by as much. Values are in the
// canvas's units (see Canvas): the root canvas's rectangle is the screen divided by the canvas's
// scale factor. Outside any canvas the parent rectangle is the screen in pixels.
#pragma once

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/scene/component.h"

namespace engine {

class Canvas;

enum class RectAxis { HORIZONTAL = 0, VERTICAL = 1 };
enum class RectEdge { LEFT, RIGHT, TOP, BOTTOM };

class RectTransform final : public Component {
  BRANNOC_COMPONENT(RectTransform)

 public:
  Vector2 AnchorMin() const { return anchor_min_; }
  void SetAnchorMin(Vector2 v);
  Vector2 AnchorMax() const { return anchor_max_; }
  void SetAnchorMax(Vector2 v);
  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector2 SizeDelta() const { return size_delta_; }
  void SetSizeDelta(Vector2 v);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 OffsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 OffsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Both anchors at once; and the whole placement at once.
  void SetAnchors(Vector2 min, Vector2 max);
  void Set(Vector2 anchor_min, Vector2 anchor_max, Vector2 pivot, Vector2 anchored_position, Vector2 size_delta);
  // Makes the rectangle `size` long on the axis, keeping the anchors (the size delta changes).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors to one edge of the parent, `inset` from it, `size` long (as row layouts do).
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
  // Fills the parent: anchors (0,0)-(1,1), no offsets.
  void Stretch();

  // The rectangle in its own space: the pivot at (0, 0), so x = -pivot.x × width.
  engine::Rect GetRect() const;
  Vector2 Size() const;
  float Width() const { return Size().x; }
  float Height() const { return Size().y; }
  // Where the pivot sits in the parent's space (the parent's pivot at the origin).
  Vector2 LocalPosition2D() const;
  Vector3 LocalScale() const;
  void SetLocalScale(Vector3 s);

  RectTransform* ParentRect() const;
  // The canvas this element is drawn by (the nearest one up the tree), or null.
  Canvas* GetCanvas() const;

  // From this element's space (pivot at the origin, canvas units) to screen pixels.
  Matrix4x4 LocalToScreenMatrix() const;
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vector2 out[4]) const;
  // The screen-pixel bounds of the corners.
  engine::Rect ScreenRect() const;
  // Converts a screen point into this element's space; false when the element is turned edge-on.
  bool ScreenPointToLocal(Vector2 screen, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen) const;

  void Awake() override;
  void OnDestroy() override;

  // Writes the pivot position into the Transform (done by every layout pass; adopts a move made
  // through the Transform first).
  void SyncTransform();

 private:
  friend class Canvas;
  // The parent rectangle in the parent's space, and whether this is a root canvas's rectangle.
  engine::Rect ParentLocalRect() const;
  Canvas* DrivingCanvas() const;
  void AdoptTransformMove() const;
  void Changed();
  void SizeChanged();
  // Brings the cached size and driving canvas up to date (see UiLayoutEpoch).
  void Refresh() const;

  Vector2 anchor_min_{0.5f, 0.5f}, anchor_max_{0.5f, 0.5f};
  mutable Vector2 anchored_position_;
  Vector2 size_delta_{100, 100};
  Vector2 pivot_{0.5f, 0.5f};
  // The local position last written to the Transform; a different one there was set by someone else.
  mutable Vector2 written_local_;
  mutable bool written_ = false;
  // Sizes depend on every parent up to the canvas: cached until the layout epoch or this
  // transform's version (which follows reparenting) changes.
  mutable uint64_t cache_epoch_ = 0, cache_version_ = 0;
  mutable Vector2 cache_size_;
  mutable Canvas* cache_driving_ = nullptr;
};

// Grows whenever some rectangle's size may have changed: anchors, size deltas, canvases and their
// scalers, the screen size, rectangle transforms added or removed. Cached sizes older than it are
// recomputed.
uint64_t UiLayoutEpoch();
void InvalidateUiLayout();

// The object's RectTransform, added when missing (the components that need one call it).
RectTransform& RequireRectTransform(Component& c);

}  // namespace engine
