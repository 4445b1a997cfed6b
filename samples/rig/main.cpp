// The animation sample: an 11-part humanoid whose animator plays idle, bored, jump, fly and win
// clips, driven by keys (SPACE, F, B, W, R). Headless: --headless --script samples/rig/demo.script
#include "engine/app/app.h"
#include "engine/scene/scene.h"
#include "rig_scene.h"

int main(int argc, char** argv) {
  engine::SceneManager::Register("Rig", rig::BuildRigScene);
  return engine::App::Main(argc, argv);
}
