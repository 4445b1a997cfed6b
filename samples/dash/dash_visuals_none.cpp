// Built without the renderer: the sample plays headless only.
#include "dash_visuals.h"

namespace dash {

void AddDashVisuals(engine::Object&, engine::Object&, DashHero&) {}

}  // namespace dash
