// What the dash sample looks like in a window: meshes on its objects, a camera and a light.
// Without a renderer (headless runs use the null one) the same objects are made and not drawn.
#pragma once

namespace engine {
class Object;
}

namespace dash {

void AddDashVisuals(engine::Object& road, engine::Object& bar_pivot, engine::Object& bar, engine::Object& hero);

}  // namespace dash
