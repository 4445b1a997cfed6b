#include "engine/ui/ui_registry.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
struct Lists {
  std::vector<Canvas*> canvases;
  std::vector<Selectable*> selectables;
  std::vector<Ref<Graphic>> fading;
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

void UiRegistry::Add(Canvas* c) {
  Erase(L().canvases, c);
  L().canvases.push_back(c);
}
void UiRegistry::Remove(Canvas* c) { Erase(L().canvases, c); }
void UiRegistry::Add(Selectable* s) {
  Erase(L().selectables, s);
  L().selectables.push_back(s);
}
void UiRegistry::Remove(Selectable* s) { Erase(L().selectables, s); }
const std::vector<Canvas*>& UiRegistry::Canvases() { return L().canvases; }
const std::vector<Selectable*>& UiRegistry::Selectables() { return L().selectables; }

void UiRegistry::AddFading(Graphic* g) {
  for (const Ref<Graphic>& r : L().fading)
    if (r.Get() == g) return;
  L().fading.emplace_back(g);
}

void UiRegistry::AdvanceFading(float dt) {
  auto list = L().fading;  // advancing never adds, but keep iteration independent anyway
  L().fading.clear();
  for (Ref<Graphic>& r : list) {
    Graphic* g = r.Get();
    if (!g) continue;
    g->AdvanceTint(dt);
    if (g->TintFading()) L().fading.push_back(r);
  }
}

}  // namespace engine
