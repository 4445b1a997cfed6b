/*
 * Keeps the interface in step with the scene: lays canvases out, routes pointer input and turns
 * graphics into triangle batches. UpdateLayout settles the rectangles, then CollectItems flattens
 * the canvas trees into items_, a list in drawing order with the matrix, clip, alpha and batch of
 * each graphic. Hit tests and BuildBatches both read that list, so what is drawn last is hit
 * first, and it has to be collected before either runs. Input keeps one PointerState per pressed
 * pointer from DOWN until UP or CANCEL, while OnRender collects afresh and submits the batches in
 * canvas order.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_lookup.h"
#include "engine/ui/ui_registry.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(UiSystem, 900);

namespace {

std::vector<Canvas*> RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : UiRegistry::Canvases())
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && c->IsRootCanvas()) out.push_back(c);
  // Lower orders first; equal orders keep the order in which the canvases were enabled.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
  return out;
}

// Syncs a parent before its children. An inactive object ends the descent, so its whole subtree is
// left as it was; an object without a RectTransform is passed through.
void SyncTree(Object& o) {
  if (!o.ActiveInHierarchy()) return;
  if (auto* rt = FindExact<RectTransform>(o)) rt->SyncTransform();
  for (Transform* child : o.GetTransform().Children()) SyncTree(child->GetObject());
}

// Rectangles that don't meet give a zero size, not a negative one: x ranges 0-100 and 150-200 give
// x0 = 150, x1 = 100 and a width of max(0, -50) = 0. BuildBatches skips items with such a clip.
engine::Rect Intersect(const engine::Rect& a, const engine::Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Handlers run so far: the items are collected again after an event that ran any.
uint64_t g_handlers_run = 0;

// Calls `f` on every live, enabled component of `o` that implements I; true when there was one.
template <class I, class F>
bool ExecuteOn(Object* o, F f) {
  // Null is accepted, so callers can pass a Ref's object or a failed search straight in.
  if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) return false;
  const auto comps = o->Components();  // handlers may add or remove components
  bool any = false;
  for (const auto& c : comps) {
    // Tested inside the loop, not beforehand: an earlier handler of this same event may have
    // destroyed or disabled a later component.
    if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    if (auto* h = As<I>(c.get())) {
      ++g_handlers_run;
      f(*h);
      any = true;
    }
  }
  return any;
}

template <class I>
bool HasHandler(const Object& o) {
  for (const auto& c : o.Components())
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && As<I>(c.get())) return true;
  return false;
}

// The nearest object from `from` up the tree with a handler of kind I.
template <class I>
Object* FindHandler(Object* from) {
  for (Object* o = from; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr)
    if (!o->IsDestroyed() && o->ActiveInHierarchy() && HasHandler<I>(*o)) return o;
  return nullptr;
}

// From the hit object up to its root, empty for a null hit. Holds Refs, since handlers run while a
// chain is in use and may destroy objects in it.
std::vector<Ref<Object>> Chain(Object* hit) {
  std::vector<Ref<Object>> out;
  for (Object* o = hit; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr) out.emplace_back(o);
  return out;
}

// `o` must not be null: a Ref whose object is gone would match it. HoverTo tests for that first.
bool InChain(const std::vector<Ref<Object>>& chain, const Object* o) {
  for (const Ref<Object>& r : chain)
    if (r.Get() == o) return true;
  return false;
}

}  // namespace

void UiSystem::OnStart() {
  if (!Font::Default()) {
    Log::Error(Font::DefaultError());
    if (Host::Exists()) Host::Current().RequestQuit(1);
  }
}

void UiSystem::OnShutdown() {
  pointers_.clear();
  items_.clear();
}

// Presses end here without up, click or exit events. Later MOVE and UP events of those pointers
// find no state and are ignored until the next DOWN.
void UiSystem::OnSceneUnloading(Scene&) { pointers_.clear(); }

void UiSystem::UpdateLayout() {
  for (Canvas* c : RootCanvases()) {
    c->UpdateRootPlacement();
    RebuildLayout(c->GetObject());
    SyncTree(c->GetObject());
  }
}

// Slots are reused from frame to frame: batch_count_ says how many are in use, and batches_ keeps
// its largest size. After a frame with 3 batches, one with 2 leaves a third slot that must not be
// read. Callers hold the returned index, because adding a slot may move the others.
size_t UiSystem::NewBatch(int order) {
  if (batch_count_ == batches_.size()) batches_.emplace_back();
  BatchSlot& slot = batches_[batch_count_];
  slot.Order = order;
  slot.Sequence = batch_count_;
  slot.Batch.Clear();
  return batch_count_++;
}

// Matrix, alpha, blocking, clip and batch are passed by value, so what an object changes reaches
// its own graphics and its descendants but not its siblings.
void UiSystem::Walk(Object& o, const Matrix4x4& parent, float alpha, bool blocks, bool clipped, engine::Rect clip,
                    size_t batch, bool root) {
  if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
  RectTransform* rt = FindExact<RectTransform>(o);
  Matrix4x4 m = parent;
  if (rt) {
    if (root) {
      m = rt->LocalToScreenMatrix();
    } else {
      const Vector2 lp = rt->LocalPosition2D();
      const Transform& t = o.GetTransform();
      // Composed from the parent's matrix on the way down, so no object has to climb back to the
      // root. An object without a RectTransform hands its parent's matrix on unchanged and adds no
      // items itself.
      m = parent * Matrix4x4::TRS({lp.x, lp.y, 0}, t.LocalRotation(), t.LocalScale());
    }
  }
  // Groups are applied before the graphics are collected, so a group also fades its own object. A
  // group at 0.5 inside another at 0.5 gives 0.25; if the inner one ignores its parents, it starts
  // again from 1 and gives 0.5.
  for (const auto& c : o.Components()) {
    if (&c->Type() != &CanvasGroup::StaticType() || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    const auto* g = static_cast<const CanvasGroup*>(c.get());
    if (g->IgnoreParentGroups()) alpha = 1, blocks = true;
    alpha *= g->Alpha();
    blocks = blocks && g->BlocksRaycasts();
  }
  if (!root)
    if (Canvas* nested = FindExact<Canvas>(o); nested && nested->IsActiveAndEnabled() && nested->OverrideSorting())
      batch = NewBatch(nested->SortingOrder());
  if (rt)
    if (RectMask* mask = FindExact<RectMask>(o); mask && mask->IsActiveAndEnabled()) {
      // Nested masks narrow each other. The mask also cuts graphics on its own object, as the clip
      // is set before they are collected.
      const engine::Rect r = rt->ScreenRect();
      clip = clipped ? Intersect(clip, r) : r;
      clipped = true;
    }
  if (rt) {
    const engine::Rect rect = rt->GetRect();
    // A parent's graphics are pushed before its children's, so within a batch children draw over
    // their parent and later siblings over earlier ones.
    ForEachAs<Graphic>(o, [&](Graphic& g) {
      if (g.IsActiveAndEnabled()) items_.push_back({&g, m, rect, clipped, clip, alpha, blocks, batch});
    });
  }
  // Children are read once: a Walk never changes the tree.
  for (Transform* child : o.GetTransform().Children()) Walk(child->GetObject(), m, alpha, blocks, clipped, clip, batch, false);
}

// Items refer to batches by index, so both lists are restarted together.
void UiSystem::CollectItems() {
  items_.clear();
  batch_count_ = 0;
  for (Canvas* c : RootCanvases()) {
    const size_t batch = NewBatch(c->SortingOrder());
    Walk(c->GetObject(), Matrix4x4::Identity(), 1, true, false, {}, batch, true);
  }
}

// ---- raycasts -------------------------------------------------------------------------------

std::vector<Graphic*> UiSystem::RaycastAll(Vector2 screen) {
  std::vector<std::pair<size_t, size_t>> order;  // (batch order rank, item index)
  // Batches draw in ascending (order, sequence); the topmost hit is the last drawn.
  std::vector<size_t> rank(batch_count_);
  {
    std::vector<size_t> idx(batch_count_);
    for (size_t i = 0; i < batch_count_; ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return batches_[a].Order < batches_[b].Order; });
    // rank[batch] is the batch's place in drawing order. Orders 0, 5, 0 sort to batches 0, 2, 1,
    // so the ranks are 0, 2, 1 and batch 1 lies on top.
    for (size_t r = 0; r < idx.size(); ++r) rank[idx[r]] = r;
  }
  std::vector<Graphic*> out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    Graphic* g = it.Graphic;
    // Walk keeps graphics that take no raycasts, since they are still drawn; they are left out
    // here.
    if (g->IsDestroyed() || !g->IsActiveAndEnabled() || !g->RaycastTarget() || !it.Blocks) continue;
    if (it.Clipped && !it.Clip.Contains(screen)) continue;
    const Matrix4x4& m = it.Matrix;
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(1, 0), d = m.At(1, 1);
    const float det = a * d - b * c;
    // An element flattened to nothing, say by a scale of 0, has no inverse and can't be hit.
    if (std::fabs(det) < 1e-12f) continue;
    const float x = screen.x - m.At(0, 3), y = screen.y - m.At(1, 3);
    // Takes the screen point back into the element's own space, so rotated and scaled elements are
    // tested against their plain rectangle. With scale 2 and offset (100, 50), the point (140, 90)
    // gives x = y = 40, det = 4 and lx = ly = 2 * 40 / 4 = 20.
    const float lx = (d * x - b * y) / det, ly = (a * y - c * x) / det;
    const engine::Rect& r = it.Rect;
    if (lx < r.x || ly < r.y || lx > r.x + r.width || ly > r.y + r.height) continue;
    order.push_back({rank[it.Batch], i});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& p, const auto& q) {
    return p.first != q.first ? p.first > q.first : p.second > q.second;
  });
  for (const auto& [r, i] : order) out.push_back(items_[i].Graphic);
  return out;
}

Graphic* UiSystem::Raycast(Vector2 screen) {
  UpdateLayout();
  CollectItems();
  auto all = RaycastAll(screen);
  return all.empty() ? nullptr : all.front();
}

// Foretells a click without running any handler. A tap on a label inside a button gives the
// button; a child that handles only pointer-down takes the press away from the button around it,
// and the result is null.
Object* UiSystem::ClickTarget(Vector2 screen) {
  UpdateLayout();
  CollectItems();
  Object* hit = HitObject(screen);
  // As Route: the press goes to the first pointer-down handler at or above the hit, else to the
  // click handler; the release clicks it only when that is the hit's click handler.
  Object* press = nullptr;
  for (Object* o = hit; o && !press; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr)
    if (!o->IsDestroyed() && o->ActiveInHierarchy() && HasHandler<IPointerDownHandler>(*o)) press = o;
  Object* click = FindHandler<IPointerClickHandler>(hit);
  if (!press) press = click;
  return press && press == click ? press : nullptr;
}

// Reads items_ as last collected, so the caller must have run CollectItems.
Object* UiSystem::HitObject(Vector2 screen) {
  auto all = RaycastAll(screen);
  return all.empty() ? nullptr : &all.front()->GetObject();
}

// Answers for where the press began, not where the pointer is now: a press begun on empty space
// stays false even when it slides onto an element.
bool UiSystem::IsPointerOverUi(int id) const {
  auto it = pointers_.find(id);
  return it != pointers_.end() && it->second.Data.PressHit.Get() != nullptr;
}

// Null unless the pointer is pressed; the result points into pointers_, so it must not be kept
// past the release.
const PointerEventData* UiSystem::PointerData(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() ? nullptr : &it->second.Data;
}

// ---- routing --------------------------------------------------------------------------------

void UiSystem::HoverTo(PointerState& s, Object* hit) {
  // Only the difference between the old and new chains gets events. Going from a button's icon to
  // its label, the icon exits and the label enters, while the button, in both chains, hears
  // nothing. A null hit exits everything.
  std::vector<Ref<Object>> next = Chain(hit);
  PointerEventData& d = s.Data;
  d.PointerEnter = hit;
  for (const Ref<Object>& r : s.Hovered)
    if (Object* o = r.Get(); o && !InChain(next, o))
      ExecuteOn<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
  for (const Ref<Object>& r : next)
    if (Object* o = r.Get(); o && !InChain(s.Hovered, o))
      ExecuteOn<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
  s.Hovered = std::move(next);
}

void UiSystem::Route(const PointerEvent& e) {
  switch (e.Kind) {
    case PointerEventKind::DOWN: {
      PointerState& s = pointers_[e.PointerId];
      s = PointerState{};
      PointerEventData& d = s.Data;
      d.PointerId = e.PointerId;
      d.Position = d.PressPosition = e.Position;
      d.EligibleForClick = true;
      d.PressTime = Host::Exists() ? Time::UnscaledTime() : 0.0f;
      Object* hit = HitObject(e.Position);
      d.PressHit = hit;
      HoverTo(s, hit);
      Object* press = nullptr;
      // The press climbs from the hit and stops at the first object where a pointer-down handler
      // actually ran.
      for (Object* o = hit; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr)
        if (ExecuteOn<IPointerDownHandler>(o, [&](IPointerDownHandler& h) { h.OnPointerDown(d); })) {
          press = o;
          break;
        }
      if (!press) press = FindHandler<IPointerClickHandler>(hit);
      d.PointerPress = press;
      // A press anywhere but on the focused field, empty space included, takes the focus away.
      if (InputField* focused = InputField::Focused(); focused && (!press || &focused->GetObject() != press))
        focused->DeactivateInputField();
      // Sought apart from the press, so a button inside a scrolling list can hold the press while
      // the list waits for a drag.
      Object* drag = FindHandler<IDragHandler>(hit);
      d.PointerDrag = drag;
      if (drag) ExecuteOn<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
      break;
    }
    case PointerEventKind::MOVE: {
      auto it = pointers_.find(e.PointerId);
      // Moves count only between DOWN and UP, so a pointer that isn't pressed causes no enter or
      // exit events.
      if (it == pointers_.end()) break;
      PointerState& s = it->second;
      PointerEventData& d = s.Data;
      d.Delta = e.Position - d.Position;
      d.Position = e.Position;
      HoverTo(s, HitObject(e.Position));
      Object* drag = d.PointerDrag.Get();
      // Measured from the press position, not the last move, so slow drags add up. Squares are
      // compared to save a root: with a threshold of 10, a move of (6, 8) gives 36 + 64 = 100 and
      // starts the drag.
      if (drag && !d.Dragging &&
          (!d.UseDragThreshold || (e.Position - d.PressPosition).SqrMagnitude() >= drag_threshold_ * drag_threshold_)) {
        ExecuteOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.Dragging = true;
        d.EligibleForClick = false;
        // The press belongs to the drag now: a pressed button under the finger lets go.
        if (Object* press = d.PointerPress.Get(); press && press != drag) {
          ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
          // Forgotten so that the release sends this object neither a second pointer-up nor a
          // click.
          d.PointerPress.Reset();
        }
      }
      // The move that starts a drag also delivers its first OnDrag. The target is fetched again
      // because the handlers above may have destroyed it.
      if (d.Dragging)
        if (Object* target = d.PointerDrag.Get()) ExecuteOn<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(d); });
      break;
    }
    case PointerEventKind::UP:
    case PointerEventKind::CANCEL: {
      auto it = pointers_.find(e.PointerId);
      if (it == pointers_.end()) break;
      PointerState& s = it->second;
      PointerEventData& d = s.Data;
      const bool up = e.Kind == PointerEventKind::UP;
      if (up) {
        d.Delta = e.Position - d.Position;
        d.Position = e.Position;
      }
      // A cancel has no hit, so it can't click, but it still sends pointer-up, end-drag and exit
      // events. The hit is found before any handler can change the tree.
      Object* hit = up ? HitObject(d.Position) : nullptr;
      if (Object* press = d.PointerPress.Get()) {
        ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        // The release may land on another child, as long as its nearest click handler is the
        // object that was pressed.
        if (up && d.EligibleForClick && FindHandler<IPointerClickHandler>(hit) == press) {
          d.ClickCount = 1;
          ExecuteOn<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
        }
      }
      if (d.Dragging)
        if (Object* drag = d.PointerDrag.Get()) ExecuteOn<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
      d.Dragging = false;
      HoverTo(s, nullptr);
      pointers_.erase(e.PointerId);
      break;
    }
  }
}

void UiSystem::OnInput() {
  if (!Host::Exists()) return;
  const InputState& input = Input::State();
  const std::vector<PointerEvent> events = input.FrameEvents();
  const Vector2 wheel = input.ScrollDelta();
  if (events.empty() && wheel == Vector2{}) return;
  UpdateLayout();
  CollectItems();
  for (const PointerEvent& e : events) {
    // Handlers may open panels, move or destroy elements: after an event that ran any, the next
    // one sees the tree as it is now.
    const uint64_t before = g_handlers_run;
    Route(e);
    if (g_handlers_run != before) CollectItems();
  }
  if (!(wheel == Vector2{})) {
    // The wheel scrolls what lies under the pointer.
    PointerEventData d;
    d.PointerId = -1;
    d.Position = input.ScrollPosition();
    d.ScrollDelta = wheel;
    Object* hit = HitObject(d.Position);
    d.PointerEnter = hit;
    // The nearest scroll handler above the hit takes the wheel, so it works over a button inside a
    // list too.
    if (Object* target = FindHandler<IScrollHandler>(hit)) ExecuteOn<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(d); });
  }
}

void UiSystem::OnUpdate(float) {
  const float dt = Host::Exists() ? Time::UnscaledDeltaTime() : 0.0f;
  // A copy, so the loop holds if a transition adds or removes registered controls.
  const auto selectables = UiRegistry::Selectables();
  for (Selectable* s : selectables)
    if (!s->IsDestroyed()) s->UpdateTransition();
  UiRegistry::AdvanceFading(dt);
}

// ---- drawing --------------------------------------------------------------------------------

void UiSystem::BuildBatches() {
  // Builds on a fresh layout and collection, because handlers and updates may have changed the
  // tree since input was routed.
  UpdateLayout();
  CollectItems();
  // Every glyph is placed before any mesh reads the atlas: placing one may grow the atlas, which
  // changes every glyph's texture coordinates and the texture itself.
  for (const Item& it : items_)
    if (it.Alpha > 0)
      if (auto* text = As<Text>(it.Graphic)) text->PrepareGlyphs();
  for (const Item& it : items_) {
    Graphic* g = it.Graphic;
    if (it.Alpha <= 0 || (it.Clipped && (it.Clip.width <= 0 || it.Clip.height <= 0))) continue;
    mesh_.Clear();
    g->PopulateMesh(mesh_, it.Rect);
    if (mesh_.Empty()) continue;
    bool visible = false;
    // Moves the vertices to screen pixels and applies the group alpha. One vertex with some alpha
    // left is enough to keep the mesh.
    for (UiVertex& v : mesh_.Vertices) {
      const Vector3 p = it.Matrix.MultiplyPoint3x4({v.Position.x, v.Position.y, 0});
      v.Position = {p.x, p.y};
      v.Color.a *= it.Alpha;
      visible = visible || v.Color.a > 0;
    }
    if (!visible) continue;
    batches_[it.Batch].Batch.Add(g->MainTexture(), mesh_.Vertices.data(), mesh_.Vertices.size(), mesh_.Indices.data(),
                                 mesh_.Indices.size(), it.Clipped ? &it.Clip : nullptr);
  }
  // Canvases in ascending order, equal orders as collected: an insertion sort into the view, which
  // keeps its memory from frame to frame (there are few canvases).
  batch_view_.clear();
  // Orders 5, 0, 5 become 0, 5, 5 with the first 5 still ahead, because the strict comparison
  // never swaps equals; RaycastAll ranks batches the same way. The pointers are taken after
  // collection, when no more slots are added that could move the batches.
  for (size_t i = 0; i < batch_count_; ++i) {
    batch_view_.push_back({batches_[i].Order, &batches_[i].Batch});
    for (size_t j = batch_view_.size() - 1; j > 0 && batch_view_[j].first < batch_view_[j - 1].first; --j)
      std::swap(batch_view_[j], batch_view_[j - 1]);
  }
}

void UiSystem::OnRender() {
  if (!Host::Exists()) return;
  if (UiRegistry::Canvases().empty()) {
    // Drops the last frame's batches, which would otherwise stay listed once the last canvas is
    // gone.
    batch_view_.clear();
    return;
  }
  BuildBatches();
  if (auto* render = Host::Current().GetSystem<RenderSystem>())
    for (const auto& [order, batch] : batch_view_)
      if (!batch->Empty()) render->SubmitUi(*batch, order);
}

}  // namespace engine
