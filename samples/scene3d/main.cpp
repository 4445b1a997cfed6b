// brannoc-sample-scene3d: the renderer's sample. Keys: V vignette, L lens distortion, Escape quits.
// Scripted runs switch the effects with the input script's "key V" / "key L" lines.
#include "engine/app/app.h"
#include "engine/app/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "samples/scene3d/scene3d_scene.h"

namespace {

class QuitOnEscape : public engine::Component {
  BRANNOC_COMPONENT(QuitOnEscape)
 private:
  void Update() override {
    if (engine::Input::GetKeyDown(engine::KeyCode::ESCAPE)) engine::Runtime::Current().RequestQuit(0);
  }
};
BRANNOC_REGISTER_COMPONENT(QuitOnEscape) {}

}  // namespace

int main(int argc, char** argv) {
  engine::SceneManager::Register(scene3d::kSceneName, [] {
    scene3d::Build();
    engine::Object::Create("Quit")->AddComponent<QuitOnEscape>();
  });
  return engine::App::Main(argc, argv);
}
