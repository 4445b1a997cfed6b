#include "engine/ui/horizontal_layout_group.h"

#include <algorithm>
#include <vector>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_lookup.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(HorizontalLayoutGroup) {
  r.Property("Spacing", &HorizontalLayoutGroup::Spacing, &HorizontalLayoutGroup::SetSpacing);
  r.Property("Padding", &HorizontalLayoutGroup::PaddingVector, &HorizontalLayoutGroup::SetPaddingVector);
  r.Property("ChildAlignment", &HorizontalLayoutGroup::ChildAlignment, &HorizontalLayoutGroup::SetChildAlignment);
  r.Property("ChildControlWidth", &HorizontalLayoutGroup::ChildControlWidth, &HorizontalLayoutGroup::SetChildControlWidth);
  r.Property("ChildControlHeight", &HorizontalLayoutGroup::ChildControlHeight, &HorizontalLayoutGroup::SetChildControlHeight);
}

BRANNOC_REGISTER_COMPONENT(ContentSizeFitter) {
  r.Property("HorizontalFit", &ContentSizeFitter::HorizontalFit, &ContentSizeFitter::SetHorizontalFit);
  r.Property("VerticalFit", &ContentSizeFitter::VerticalFit, &ContentSizeFitter::SetVerticalFit);
}

namespace {
std::vector<RectTransform*> LaidOutChildren(const Component& group) {
  std::vector<RectTransform*> out;
  for (Transform* child : group.GetTransform().Children()) {
    Object& o = child->GetObject();
    if (!o.ActiveSelf() || o.IsDestroyed()) continue;
    if (auto* rt = FindExact<RectTransform>(o)) out.push_back(rt);
  }
  return out;
}
}  // namespace

Vector2 HorizontalLayoutGroup::PreferredSize() const {
  const auto children = LaidOutChildren(*this);
  float width = padding_.left + padding_.right, height = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const Vector2 s = children[i]->Size();
    width += s.x + (i > 0 ? spacing_ : 0);
    height = std::max(height, s.y);
  }
  return {width, height + padding_.top + padding_.bottom};
}

void HorizontalLayoutGroup::SetLayoutChildren() {
  const RectTransform* self = FindExact<RectTransform>(GetObject());
  if (!self) return;
  const auto children = LaidOutChildren(*this);
  if (children.empty()) return;
  const engine::Rect rect = self->GetRect();
  const float inner_w = rect.width - padding_.left - padding_.right;
  const float inner_h = rect.height - padding_.top - padding_.bottom;
  const float n = float(children.size());
  std::vector<Vector2> sizes;
  sizes.reserve(children.size());
  float total = spacing_ * (n - 1);
  for (RectTransform* c : children) {
    Vector2 s = c->Size();
    if (control_width_) s.x = std::max(0.0f, (inner_w - spacing_ * (n - 1)) / n);
    if (control_height_) s.y = std::max(0.0f, inner_h);
    total += s.x;
    sizes.push_back(s);
  }
  const float h_align = float(int(alignment_) % 3) * 0.5f;
  const float v_align = float(int(alignment_) / 3) * 0.5f;
  float x = padding_.left + (inner_w - total) * h_align;
  for (size_t i = 0; i < children.size(); ++i) {
    RectTransform* c = children[i];
    const Vector2 s = sizes[i];
    const float y = padding_.top + (inner_h - s.y) * v_align;
    c->SetInsetAndSizeFromParentEdge(RectEdge::LEFT, x, s.x);
    c->SetInsetAndSizeFromParentEdge(RectEdge::TOP, y, s.y);
    x += s.x + spacing_;
  }
}

void ContentSizeFitter::SetLayoutSize() {
  RectTransform* self = FindExact<RectTransform>(GetObject());
  if (!self || (horizontal_ == FitMode::UNCONSTRAINED && vertical_ == FitMode::UNCONSTRAINED)) return;
  Vector2 preferred;
  if (const auto* row = GetComponent<HorizontalLayoutGroup>()) preferred = row->PreferredSize();
  else if (auto* text = GetComponent<Text>()) preferred = {text->PreferredWidth(), text->PreferredHeight()};
  else return;
  const Vector2 size = self->Size();
  if (horizontal_ == FitMode::PREFERRED_SIZE && size.x != preferred.x) self->SetSizeWithCurrentAnchors(RectAxis::HORIZONTAL, preferred.x);
  if (vertical_ == FitMode::PREFERRED_SIZE && size.y != preferred.y) self->SetSizeWithCurrentAnchors(RectAxis::VERTICAL, preferred.y);
}

}  // namespace engine
