// What the rig looks like: a primitive mesh on each of the 11 parts, a floor, a camera and a light.
// Headless runs build the same objects; the null renderer just does not draw them.
#pragma once

namespace engine {
class Object;
}

namespace rig {

// Gives each part of the humanoid under `rig` a shape (a child object "Shape" with a mesh).
void DressHumanoid(engine::Object* rig);
// The floor, the camera (looking at the rig's front) and the sun.
void BuildStage();

}  // namespace rig
