// The interface sample's scene, built in code.
#pragma once

namespace brannoc_samples {

// Builds the sample's canvas in the active scene.
void BuildUiSample();

}  // namespace brannoc_samples
