/*
 * Checks that BRANNOC_SAFE_AREA replaces the safe area while its text can be read, and that the
 * full screen is used otherwise.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/headless_runner.h"
#include "engine/core/screen.h"

namespace {

using namespace engine;

TEST(Screen, SafeAreaIsTheScreenUnlessSimulated) {
  HeadlessRunner run;
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
  setenv("BRANNOC_SAFE_AREA", "0,40,540,880", 1);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 40, 540, 880}));
  setenv("BRANNOC_SAFE_AREA", "garbage", 1);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
  // The environment belongs to the whole process, so a value left behind would reach later tests.
  unsetenv("BRANNOC_SAFE_AREA");
}

}  // namespace
