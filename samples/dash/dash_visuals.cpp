#include "dash_visuals.h"

namespace dash {

// The renderer's components are not available yet: the sample plays headless.
void AddDashVisuals(engine::Object&, engine::Object&, engine::Object&, engine::Object&) {}

}  // namespace dash
