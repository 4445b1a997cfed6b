// The rig's animation assets: five clips and the controller that plays them, as JSON documents.
#pragma once

namespace rig {

// Registers the clips ("RigIdle", "RigBored", "RigJump", "RigFly", "RigWin") and the controller
// ("Rig") in the asset table; false (with the error logged) when a document does not read.
[[nodiscard]] bool RegisterRigAssets();

}  // namespace rig
