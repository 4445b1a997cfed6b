// What the dash sample looks like in a window: meshes on its objects, a camera and a light.
// Headless runs build the same objects and draw nothing.
#pragma once

namespace engine {
class Object;
}

namespace dash {

class DashHero;

// Dresses the road, the bar, the hero and its ragdoll (whose limbs show only once it is thrown),
// and sets up the camera behind the hero and the sun.
void AddDashVisuals(engine::Object& road, engine::Object& bar, DashHero& hero);

}  // namespace dash
