// A Ref<> used where only the component header is included (no engine/scene/object.h), to a type
// that no other file takes a Ref<> to: the reference's helpers must be defined with it, or this
// program does not link (optimised or not).
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/ref.h"
#include "tests/engine/scene/lone_probe.h"

namespace ref_header_alone_test {

TEST(RefHeaderAlone, ReadsItsTargetUntilItIsDestroyed) {
  std::shared_ptr<void> engine_running = StartHeadlessEngine();
  LoneProbe* probe = AddLoneProbe();
  ASSERT_NE(probe, nullptr);
  engine::Ref<LoneProbe> ref = probe;
  EXPECT_EQ(ref.Get(), probe);
  engine::Ref<engine::Component> as_component = ref;
  EXPECT_EQ(as_component.Get(), probe);
  DestroyNow(probe);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref.Expired());
  EXPECT_EQ(as_component.Get(), nullptr);
}

}  // namespace ref_header_alone_test
