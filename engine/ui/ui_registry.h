// Internal: the enabled canvases and controls, so the interface System finds them without
// searching every scene object each frame. Components add themselves when enabled and remove
// themselves when disabled.
#pragma once

#include <vector>

namespace engine {

class Canvas;
class Selectable;
class Graphic;

class UiRegistry {
 public:
  static void Add(Canvas* c);
  static void Remove(Canvas* c);
  static void Add(Selectable* s);
  static void Remove(Selectable* s);
  static const std::vector<Canvas*>& Canvases();
  static const std::vector<Selectable*>& Selectables();
  // Graphics whose tint is fading; the System advances them every frame.
  static void AddFading(Graphic* g);
  static void AdvanceFading(float unscaled_dt);
};

}  // namespace engine
