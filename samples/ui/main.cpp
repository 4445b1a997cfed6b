// The interface sample: a panel that fades in, buttons, a slider, a text field, English and
// Russian text, a radial fill and a strip of icons that snaps to the nearest one.
//
//   brannoc-sample-ui                                   a window
//   brannoc-sample-ui --screenshot ui.png --at-frame 90
//   brannoc-sample-ui --headless --script samples/ui/demo.script
#include "engine/app/app.h"
#include "engine/scene/scene.h"
#include "samples/ui/ui_sample.h"

int main(int argc, char** argv) {
  engine::SceneManager::Register("UiSample", [] { brannoc_samples::BuildUiSample(); });
  return engine::App::Main(argc, argv);
}
