// The interface System (order 900): lays canvases out, routes this frame's pointer events to the
// elements under them, and hands each canvas's geometry to the renderer.
//
//   auto* ui = Host::Current().GetSystem<UiSystem>();
//   ui->SetDragThreshold(16);                 // pixels before a press becomes a drag
//   if (ui->IsPointerOverUi(0)) return;        // finger 0 went down on the interface
//   Graphic* top = ui->Raycast({270, 480});   // what a finger there would hit
//   Object* button = ui->ClickTarget({270, 480});  // what a tap there would click
//
// Each frame: in OnInput, when pointer events or a wheel's turn arrived, it runs the layout pass
// and routes the events in their order, then the wheel to the scroll handler under the pointer
// (see pointer_event.h); in OnUpdate it fades control tints; in OnRender it
// runs the layout pass again, builds one UiBatch per root canvas (and per nested canvas that
// overrides sorting) and submits them with their sorting orders. Canvas groups at alpha 0 add no
// vertices. At start it checks that a usable font exists; without one it logs which package to
// install and asks the app to quit with exit code 1.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/system.h"
#include "engine/input/input.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_mesh.h"

namespace engine {

class Canvas;
class Graphic;
class Object;

class UiSystem : public System {
 public:
  float DragThreshold() const { return drag_threshold_; }
  void SetDragThreshold(float pixels) { drag_threshold_ = pixels > 0 ? pixels : 0; }

  // The topmost raycast target under a screen point, as the routing would find it now; null
  // over nothing. RaycastAll lists every target there, topmost first.
  Graphic* Raycast(Vector2 screen);
  std::vector<Graphic*> RaycastAll(Vector2 screen);
  // The object whose click handler a tap (down and up) at a screen point would call now, as the
  // routing finds it; null when the tap would click nothing.
  Object* ClickTarget(Vector2 screen);
  // True while pointer `id` is down after going down on an interface element.
  bool IsPointerOverUi(int pointer_id) const;
  // The routing state of a pointer that is down, or null.
  const PointerEventData* PointerData(int pointer_id) const;

  // Runs the layout of every canvas now.
  void UpdateLayout();
  // Builds the batches of every canvas now (the same as OnRender, without submitting).
  void BuildBatches();
  // The batches built last, with their sorting orders, in drawing order.
  const std::vector<std::pair<int, const UiBatch*>>& Batches() const { return batch_view_; }

  void OnStart() override;
  void OnInput() override;
  void OnUpdate(float delta_time) override;
  void OnRender() override;
  void OnSceneUnloading(Scene& scene) override;
  void OnShutdown() override;

 private:
  struct Item {
    engine::Graphic* Graphic = nullptr;
    Matrix4x4 Matrix{};   // element space to screen pixels
    engine::Rect Rect{};  // in element space
    bool Clipped = false;
    engine::Rect Clip{};  // screen pixels
    float Alpha = 0;
    bool Blocks = false;  // every canvas group above lets raycasts through to it
    size_t Batch = 0;     // index into batches_
  };
  struct BatchSlot {
    int Order = 0;
    size_t Sequence = 0;
    UiBatch Batch{};
  };
  struct PointerState {
    PointerEventData Data{};
    std::vector<Ref<Object>> Hovered{};  // the hit element and its ancestors, deepest first
  };

  void CollectItems();
  void Walk(Object& o, const Matrix4x4& parent, float alpha, bool blocks, bool clipped, engine::Rect clip, size_t batch, bool root);
  size_t NewBatch(int order);
  Object* HitObject(Vector2 screen);
  void Route(const PointerEvent& e);
  void HoverTo(PointerState& s, Object* hit);

  float drag_threshold_ = 10;
  std::vector<Item> items_;
  std::vector<BatchSlot> batches_;
  size_t batch_count_ = 0;
  std::vector<std::pair<int, const UiBatch*>> batch_view_;
  std::map<int, PointerState> pointers_;
  UiMesh mesh_;
};

}  // namespace engine
