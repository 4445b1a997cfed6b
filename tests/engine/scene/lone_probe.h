// A component for ref_header_alone_test.cpp: registered, and its object made, in
// ref_header_alone_world_test.cpp, which never takes a Ref<> to it.
#pragma once

#include <memory>

#include "engine/scene/component.h"

namespace ref_header_alone_test {

class LoneProbe final : public engine::Component {
  BRANNOC_COMPONENT(LoneProbe)
};

std::shared_ptr<void> StartHeadlessEngine();
LoneProbe* AddLoneProbe();
void DestroyNow(engine::Component* component);

}  // namespace ref_header_alone_test
