// The engine, the registration and the objects for ref_header_alone_test.cpp, which must not
// include engine/scene/object.h itself.
#include <memory>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "tests/engine/scene/lone_probe.h"

namespace ref_header_alone_test {

BRANNOC_REGISTER_COMPONENT(LoneProbe) {}

std::shared_ptr<void> StartHeadlessEngine() { return std::make_shared<engine::HeadlessRunner>(); }

LoneProbe* AddLoneProbe() { return engine::Object::Create("lone probe")->AddComponent<LoneProbe>(); }

void DestroyNow(engine::Component* component) { engine::DestroyImmediate(&component->GetObject()); }

}  // namespace ref_header_alone_test
