// The dash sample: tap (or press SPACE) to dash the hero past the spinning bar.
// Headless: --headless --script samples/dash/clear.script --frames 120 (or blocked.script); in a
// window the bar turns in real time, so tap when it is level above the hero's head.
#include "engine/app/app.h"
#include "dash_scene.h"

int main(int argc, char** argv) {
  dash::RegisterDashScene();
  return engine::App::Main(argc, argv);
}
