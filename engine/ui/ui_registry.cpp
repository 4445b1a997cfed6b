/*
 * Keeps one shared set of lists of canvases, selectables and fading graphics. The first two hold
 * raw pointers in order of registration, so an owner must remove itself before it goes away.
 * Fading graphics are held through Ref and leave the list once their fade has ended.
 */
#include "engine/ui/ui_registry.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
struct Lists {
  std::vector<Canvas*> Canvases;
  std::vector<Selectable*> Selectables;
  std::vector<Ref<Graphic>> Fading;
};
Lists& L() {
  static Lists lists;
  return lists;
}
template <class T>
void Erase(std::vector<T*>& v, T* x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
}  // namespace

// Erasing first prevents duplicates and moves a canvas that is added again to the end, which
// decides its place among equal sorting orders.
void UiRegistry::Add(Canvas* c) {
  Erase(L().Canvases, c);
  L().Canvases.push_back(c);
}
void UiRegistry::Remove(Canvas* c) { Erase(L().Canvases, c); }
void UiRegistry::Add(Selectable* s) {
  Erase(L().Selectables, s);
  L().Selectables.push_back(s);
}
void UiRegistry::Remove(Selectable* s) { Erase(L().Selectables, s); }
const std::vector<Canvas*>& UiRegistry::Canvases() { return L().Canvases; }
const std::vector<Selectable*>& UiRegistry::Selectables() { return L().Selectables; }

void UiRegistry::AddFading(Graphic* g) {
  // A graphic listed twice would be advanced twice in a frame.
  for (const Ref<Graphic>& r : L().Fading)
    if (r.Get() == g) return;
  L().Fading.emplace_back(g);
}

void UiRegistry::AdvanceFading(float dt) {
  auto list = L().Fading;  // advancing never adds, but keep iteration independent anyway
  L().Fading.clear();
  for (Ref<Graphic>& r : list) {
    Graphic* g = r.Get();
    if (!g) continue;
    g->AdvanceTint(dt);
    if (g->TintFading()) L().Fading.push_back(r);
  }
}

}  // namespace engine
