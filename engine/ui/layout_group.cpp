/*
 * Places children in a row or column and fits a rectangle to its contents. One implementation
 * serves both directions: axis_ picks the component along the run (0 is x, otherwise y) and 1 -
 * axis_ the one across it. The fitter measures a group or text on its own object during the sizing
 * step, so the group's placing step works with the fitted size.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <vector>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_lookup.h"

namespace engine {

#define BRANNOC_LAYOUT_GROUP_FIELDS(T)                                             \
  r.Property("Spacing", &T::Spacing, &T::SetSpacing);                              \
  r.Property("Padding", &T::PaddingVector, &T::SetPaddingVector);                  \
  r.Property("ChildAlignment", &T::ChildAlignment, &T::SetChildAlignment);         \
  r.Property("ChildControlWidth", &T::ChildControlWidth, &T::SetChildControlWidth); \
  r.Property("ChildControlHeight", &T::ChildControlHeight, &T::SetChildControlHeight)

BRANNOC_REGISTER_COMPONENT(HorizontalLayoutGroup) { BRANNOC_LAYOUT_GROUP_FIELDS(HorizontalLayoutGroup); }
BRANNOC_REGISTER_COMPONENT(VerticalLayoutGroup) { BRANNOC_LAYOUT_GROUP_FIELDS(VerticalLayoutGroup); }
#undef BRANNOC_LAYOUT_GROUP_FIELDS

BRANNOC_REGISTER_COMPONENT(ContentSizeFitter) {
  r.Property("HorizontalFit", &ContentSizeFitter::HorizontalFit, &ContentSizeFitter::SetHorizontalFit);
  r.Property("VerticalFit", &ContentSizeFitter::VerticalFit, &ContentSizeFitter::SetVerticalFit);
}

namespace {
std::vector<RectTransform*> LaidOutChildren(const Component& group) {
  std::vector<RectTransform*> out;
  for (Transform* child : group.GetTransform().Children()) {
    Object& o = child->GetObject();
    // Tests the child's own flag, so children can still be measured while a parent is inactive.
    if (!o.ActiveSelf() || o.IsDestroyed()) continue;
    if (auto* rt = FindExact<RectTransform>(o)) out.push_back(rt);
  }
  return out;
}

float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// Sums child sizes and gaps along the axis and takes the largest across it. A row of 30 by 10 and
// 50 by 20, with spacing 5 and padding 2 on each side, prefers 89 by 24.
Vector2 LayoutGroup::PreferredSize() const {
  const auto children = LaidOutChildren(*this);
  const int a = axis_;
  Vector2 size;
  for (size_t i = 0; i < children.size(); ++i) {
    const Vector2 s = children[i]->Size();
    At(size, a) += At(s, a) + (i > 0 ? spacing_ : 0);
    At(size, 1 - a) = std::max(At(size, 1 - a), At(s, 1 - a));
  }
  return {size.x + padding_.Left + padding_.Right, size.y + padding_.Top + padding_.Bottom};
}

void LayoutGroup::SetLayoutChildren() {
  const RectTransform* self = FindExact<RectTransform>(GetObject());
  if (!self) return;
  const auto children = LaidOutChildren(*this);
  // Also keeps the child count used as a divisor below above zero.
  if (children.empty()) return;
  const int a = axis_;
  const engine::Rect rect = self->GetRect();
  const Vector2 inner{rect.width - padding_.Left - padding_.Right, rect.height - padding_.Top - padding_.Bottom};
  const float n = float(children.size());
  const bool control_along = a == 0 ? control_width_ : control_height_;
  const bool control_across = a == 0 ? control_height_ : control_width_;
  // Sizes are settled before anything is placed, because the starting offset depends on their
  // total.
  std::vector<Vector2> sizes;
  sizes.reserve(children.size());
  float total = spacing_ * (n - 1);
  for (RectTransform* c : children) {
    Vector2 s = c->Size();
    // Controlled children share equally what the gaps leave: 320 of room, three children and
    // spacing 10 give 100 each. The floor at zero covers gaps wider than the room.
    if (control_along) At(s, a) = std::max(0.0f, (At(inner, a) - spacing_ * (n - 1)) / n);
    if (control_across) At(s, 1 - a) = std::max(0.0f, At(inner, 1 - a));
    total += At(s, a);
    sizes.push_back(s);
  }
  // Alignment as fractions of the free room: x from the left, y from the top.
  const Vector2 align{float(int(alignment_) % 3) * 0.5f, float(int(alignment_) / 3) * 0.5f};
  const Vector2 start{padding_.Left, padding_.Top};
  // Alignment counts through a 3 by 3 grid by rows, so value 5 is column 2, row 1: fractions (1,
  // 0.5). When children overflow, the free room is negative, and centred or end-aligned ones begin
  // before the padding.
  float along = At(start, a) + (At(inner, a) - total) * At(align, a);
  for (size_t i = 0; i < children.size(); ++i) {
    const Vector2 s = sizes[i];
    const float across = At(start, 1 - a) + (At(inner, 1 - a) - At(s, 1 - a)) * At(align, 1 - a);
    const float x = a == 0 ? along : across, y = a == 0 ? across : along;
    // Both insets run from the parent's left and top edges, so a column advances downwards.
    children[i]->SetInsetAndSizeFromParentEdge(RectEdge::LEFT, x, s.x);
    children[i]->SetInsetAndSizeFromParentEdge(RectEdge::TOP, y, s.y);
    along += At(s, a) + spacing_;
  }
}

void ContentSizeFitter::SetLayoutSize() {
  RectTransform* self = FindExact<RectTransform>(GetObject());
  if (!self || (horizontal_ == FitMode::UNCONSTRAINED && vertical_ == FitMode::UNCONSTRAINED)) return;
  Vector2 preferred;
  // A group takes precedence over text on the same object; with neither, the size is left alone.
  if (const auto* row = FindExact<HorizontalLayoutGroup>(GetObject())) preferred = row->PreferredSize();
  else if (const auto* column = FindExact<VerticalLayoutGroup>(GetObject())) preferred = column->PreferredSize();
  else if (auto* text = GetComponent<Text>()) preferred = {text->PreferredWidth(), text->PreferredHeight()};
  else return;
  const Vector2 size = self->Size();
  // Writing only a changed size lets repeated passes leave a settled rectangle untouched.
  if (horizontal_ == FitMode::PREFERRED_SIZE && size.x != preferred.x) self->SetSizeWithCurrentAnchors(RectAxis::HORIZONTAL, preferred.x);
  if (vertical_ == FitMode::PREFERRED_SIZE && size.y != preferred.y) self->SetSizeWithCurrentAnchors(RectAxis::VERTICAL, preferred.y);
}

}  // namespace engine
