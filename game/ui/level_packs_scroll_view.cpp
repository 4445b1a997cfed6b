/*
 * Moves and sizes the row of icons in two ways. A finger's scroll arrives through
 * OnScrollValueChanged, which holds the ends and resizes; the release raises a flag, and Update
 * then picks the nearest icon and glides to it over later frames. MoveTo skips all that and jumps,
 * working out the sizes itself. ElementMoveTo and IsShouldSnapToNearest hold the state of the
 * snap, and a press or a jump clears both.
 */
#include "game/ui/level_packs_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LevelPacksScrollView) {
  r.Field("ScrollRect", &LevelPacksScrollView::ScrollRect);
  r.Field("Content", &LevelPacksScrollView::Content);
}

// The size falls in a straight line until MIN_SIZE stops it: on a strip 1000 wide, 100 away gives
// 0.83 * 250 = 207.5, and 500 away gives 37.5, raised to 50. A width of zero gives the full size.
float LevelPacksScrollView::SizeForDistance(float d, float content_width) {
  const float scale = content_width > 0 ? 1 - 1.7f * d / content_width : 1;
  return std::max(scale * MAX_SIZE, MIN_SIZE);
}

void LevelPacksScrollView::Awake() { StartRoutine(InitNextFrame()); }

engine::Routine LevelPacksScrollView::InitNextFrame() {
  co_await engine::NextFrame();
  if (!IsInitialised) Init();
}

void LevelPacksScrollView::OnDestroy() {
  if (engine::ScrollRect* scroll = ScrollRect.Get(); scroll && value_changed_) scroll->OnValueChanged.Remove(value_changed_);
  value_changed_ = 0;
}

// Can run again when icons change: the list is rebuilt, while the scroll listener is added once.
// ContentWidth is this object's own width, not that of Content.
void LevelPacksScrollView::Init() {
  if (auto* own = GetComponent<engine::RectTransform>()) ContentWidth = own->Width();
  PackArray.clear();
  if (engine::RectTransform* content = Content.Get()) {
    engine::Transform& t = content->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
      if (auto* rect = t.GetChild(i)->GetObject().GetComponent<engine::RectTransform>()) PackArray.emplace_back(rect);
  }
  if (engine::ScrollRect* scroll = ScrollRect.Get(); scroll && !value_changed_)
    value_changed_ = scroll->OnValueChanged.Add([this](engine::Vector2 v) { OnScrollValueChanged(v); });
  FirstElement = PackArray.empty() ? nullptr : PackArray.front().Get();
  LastElement = PackArray.empty() ? nullptr : PackArray.back().Get();
  IsInitialised = true;
}

void LevelPacksScrollView::InitPotentDragEvent() {
  ElementMoveTo.Reset();
  IsPointerDown = true;
  IsShouldSnapToNearest = false;
}

void LevelPacksScrollView::EndDragEvent() {
  IsPointerDown = false;
  IsShouldSnapToNearest = true;
}

void LevelPacksScrollView::OnInitializePotentialDrag(engine::PointerEventData&) { InitPotentDragEvent(); }
void LevelPacksScrollView::OnEndDrag(engine::PointerEventData&) { EndDragEvent(); }

void LevelPacksScrollView::Resize(engine::RectTransform& icon, float d) {
  const float size = SizeForDistance(d, ContentWidth);
  icon.SetSizeDelta({size, size});
}

void LevelPacksScrollView::OnScrollValueChanged(engine::Vector2 value) {
  engine::RectTransform* content = Content.Get();
  engine::ScrollRect* scroll = ScrollRect.Get();
  if (!content || !scroll) return;
  if (value.x > 1) {
    scroll->SetHorizontalNormalizedPosition(1);
    scroll->StopMovement();
  }
  const float w_first = FirstElement ? FirstElement->Width() : 0;
  const float w_last = LastElement ? LastElement->Width() : 0;
  // The left edge stops where the first icon's centre meets the middle: at -125 for an icon 250
  // wide. The other branch mirrors this: content 1000 wide with a last icon of 50 stops at 25 -
  // 1000 = -975.
  if (content->OffsetMin().x > -w_first / 2) {
    content->SetAnchoredPosition({-w_first / 2, 0});
    IsForceUpdateSizes = true;
  } else if (content->OffsetMax().x < w_last / 2) {
    content->SetAnchoredPosition({w_last / 2 - content->Width(), 0});
    IsForceUpdateSizes = true;
  }
  const float c = content->AnchoredPosition().x;
  for (const auto& ref : PackArray)
    if (engine::RectTransform* icon = ref.Get()) Resize(*icon, std::fabs(c + icon->AnchoredPosition().x));
}

void LevelPacksScrollView::Update() {
  engine::RectTransform* content = Content.Get();
  engine::ScrollRect* scroll = ScrollRect.Get();
  if (!content || !scroll) return;
  // A press that never became a drag (a tap on an icon, a finger held still) ends no drag: the
  // strip counts the finger as up once no finger is on the screen, so an interrupted snap goes on.
  if (IsPointerDown && !scroll->IsDragging() && engine::Input::TouchCount() == 0) EndDragEvent();
  if (!IsShouldSnapToNearest) return;

  engine::RectTransform* target = ElementMoveTo.Get();
  if (!target) {
    // The signed velocity: a strip moving left snaps at once, one moving right coasts first.
    if (IsPointerDown || scroll->Velocity().x >= MIN_VEL || PackArray.empty()) return;
    scroll->StopMovement();
    const float c = content->AnchoredPosition().x;
    size_t best = 0;
    float dist = PackArray[0] ? std::fabs(c + PackArray[0]->AnchoredPosition().x) : 0;
    // Centres grow along the row, so distances fall and then rise, and the search can stop at the
    // first larger one. On a tie the later icon wins.
    while (best + 1 < PackArray.size() && PackArray[best + 1]) {
      const float next = std::fabs(c + PackArray[best + 1]->AnchoredPosition().x);
      if (next > dist) break;
      dist = next;
      ++best;
    }
    ElementMoveTo = PackArray[best].Get();
    // Speed in units per second: from 100 away the strip moves at 120, so the snap takes about 0.8
    // s; the floor of 20 keeps short snaps from crawling.
    DistSnap = 1.2f * std::max(dist, 20.0f);
    return;
  }

  // Read anew each frame, because the icons' sizes change as the strip moves and the layout shifts
  // their positions.
  const float goal = -target->AnchoredPosition().x;
  const float x = engine::Mathf::MoveTowards(content->AnchoredPosition().x, goal, engine::Time::DeltaTime() * DistSnap);
  content->SetAnchoredPosition({x, 0});
  if (engine::Mathf::Approximately(x, goal)) {
    ElementMoveTo.Reset();
    IsShouldSnapToNearest = false;
  }
}

void LevelPacksScrollView::MoveTo(int LevelPackNum) {
  const int n = LevelPackNum;
  engine::RectTransform* content = Content.Get();
  if (!IsInitialised || (content && content->GetTransform().ChildCount() != int(PackArray.size()))) Init();
  CurrentLevelPackShown = n;
  // The jump replaces a snap in progress (a tap on an icon ends in a snap to the icon that was in
  // the middle, which would otherwise pull the strip back from the chosen one).
  ElementMoveTo.Reset();
  IsShouldSnapToNearest = false;
  engine::ScrollRect* scroll = ScrollRect.Get();
  if (scroll) {
    scroll->StopMovement();
    scroll->SetEnabled(false);
  }
  // Sums what lies left of icon n's centre: n - 1 small icons, one neighbour of MIDDLE_WIDTH, n
  // gaps and half the large icon. For n = 3 that is 100 + 122.85 + 60 + 125 = 407.85; icon 0 has
  // nothing before it, leaving 125.
  const float target = n == 0 ? MAX_SIZE / 2 : float(n - 1) * MIN_SIZE + float(n) * SPACE + MAX_SIZE / 2 + MIDDLE_WIDTH;
  auto half = [n](int i) { return i == n ? MAX_SIZE / 2 : (i == n - 1 || i == n + 1) ? MIDDLE_WIDTH / 2 : MIN_SIZE / 2; };
  float centre = 0;
  for (int i = 0; i < int(PackArray.size()); ++i) {
    // Centres come from the planned sizes, not from the icons' present positions. For n = 2 they
    // are 25, 131.425 and 337.85, the last one equal to `target`.
    centre = i == 0 ? half(0) : centre + half(i - 1) + SPACE + half(i);
    if (engine::RectTransform* icon = PackArray[size_t(i)].Get()) Resize(*icon, std::fabs(target - centre));
  }
  if (content) content->SetAnchoredPosition({-target, 0});
  if (scroll) scroll->SetEnabled(true);
}

}  // namespace Brannoc
