// Row and column layouts: the active children side by side (HorizontalLayoutGroup, left to right)
// or stacked (VerticalLayoutGroup, top to bottom), with padding and spacing; and the fitter that
// sizes a rectangle to what it holds.
//
//   auto* row = content->AddComponent<HorizontalLayoutGroup>();
//   row->SetSpacing(20);
//   row->SetPadding({10, 10, 0, 0});                 // left, right, top, bottom
//   row->SetChildAlignment(TextAnchor::MIDDLE_LEFT);
//   auto* fit = content->AddComponent<ContentSizeFitter>();
//   fit->SetHorizontalFit(FitMode::PREFERRED_SIZE);  // the row is as wide as its children
//
// By default each child keeps its own size (the children's sizes drive the layout) and is anchored
// to the group's top-left corner; the group only moves it. With ChildControlWidth /
// ChildControlHeight the group also sizes the children: along the layout the room left after
// padding and spacing is shared equally, across it each child gets the group's inner size. Child
// alignment places the whole line of children inside the padded rectangle when they do not fill
// it, and each child across the line.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_layout.h"

namespace engine {

struct RectOffset {
  float Left = 0, Right = 0, Top = 0, Bottom = 0;
};

class LayoutGroup : public Component, public ILayoutController {
 public:
  float Spacing() const { return spacing_; }
  void SetSpacing(float s) { spacing_ = s; }
  RectOffset Padding() const { return padding_; }
  void SetPadding(RectOffset p) { padding_ = p; }
  TextAnchor ChildAlignment() const { return alignment_; }
  void SetChildAlignment(TextAnchor a) { alignment_ = a; }
  bool ChildControlWidth() const { return control_width_; }
  void SetChildControlWidth(bool v) { control_width_ = v; }
  bool ChildControlHeight() const { return control_height_; }
  void SetChildControlHeight(bool v) { control_height_ = v; }

  // Padding as a vector (left, right, top, bottom), the form templates store.
  Vector4 PaddingVector() const { return {padding_.Left, padding_.Right, padding_.Top, padding_.Bottom}; }
  void SetPaddingVector(Vector4 v) { padding_ = {v.x, v.y, v.z, v.w}; }

  // Along the layout: the children with spacing and padding; across it: the largest child plus
  // padding.
  Vector2 PreferredSize() const;

  void SetLayoutChildren() override;

 protected:
  explicit LayoutGroup(int axis) : axis_(axis) {}

 private:
  int axis_;  // 0: a row, 1: a column
  float spacing_ = 0;
  RectOffset padding_;
  TextAnchor alignment_ = TextAnchor::UPPER_LEFT;
  bool control_width_ = false, control_height_ = false;
};

class HorizontalLayoutGroup final : public LayoutGroup {
  BRANNOC_COMPONENT(HorizontalLayoutGroup)

 public:
  HorizontalLayoutGroup() : LayoutGroup(0) {}
};

class VerticalLayoutGroup final : public LayoutGroup {
  BRANNOC_COMPONENT(VerticalLayoutGroup)

 public:
  VerticalLayoutGroup() : LayoutGroup(1) {}
};

enum class FitMode { UNCONSTRAINED = 0, PREFERRED_SIZE = 1 };

// Sizes its rectangle to what it holds: a layout group's children, or else a text's natural size.
class ContentSizeFitter final : public Component, public ILayoutController {
  BRANNOC_COMPONENT(ContentSizeFitter)

 public:
  FitMode HorizontalFit() const { return horizontal_; }
  void SetHorizontalFit(FitMode m) { horizontal_ = m; }
  FitMode VerticalFit() const { return vertical_; }
  void SetVerticalFit(FitMode m) { vertical_ = m; }

  void SetLayoutSize() override;

 private:
  FitMode horizontal_ = FitMode::UNCONSTRAINED, vertical_ = FitMode::UNCONSTRAINED;
};

}  // namespace engine
