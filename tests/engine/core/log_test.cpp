/*
 * Checks that a capture records lines in order with their level and context, and that captures
 * nest, with a line reaching the outer one as well as the inner.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"

namespace {

using namespace engine;

TEST(Log, CapturesLevelsTextsAndContextInOrder) {
  HeadlessRunner run;
  Object* hero = Object::Create("Hero");
  LogCapture outer(true);
  {
    LogCapture inner;
    Log::Info("first");
    Log::Warning("second", hero->Name());
    Log::Error("third");
    EXPECT_EQ(inner.Lines(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(inner.Lines(LogLevel::WARNING), (std::vector<std::string>{"second"}));
    EXPECT_EQ(inner.Entries()[1].Context, "Hero");
    EXPECT_TRUE(inner.ContainsSubstring("hir"));
    // Contains wants a whole line, so a piece of "third" does not match.
    EXPECT_FALSE(inner.Contains("thir"));
  }
  Log::Info("first");
  EXPECT_EQ(outer.Count("first"), 2u) << "an outer capture sees what inner ones saw, and more";
}

}  // namespace
