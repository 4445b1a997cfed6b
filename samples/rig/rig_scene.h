// The rig sample's scene: an 11-part humanoid with an animator and its keyboard driver.
#pragma once

namespace engine {
class Object;
}

namespace rig {

// The part names, as paths from the rig's root object.
extern const char* const kPartPaths[11];

// Builds the humanoid under a new root object named "Rig" and returns the root.
engine::Object* BuildHumanoid();
// The scene builder: assets, the humanoid, its animator and driver.
void BuildRigScene();

}  // namespace rig
