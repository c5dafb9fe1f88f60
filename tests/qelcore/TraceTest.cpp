#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/debug/Trace.h>

namespace {

namespace debug = qelcore::debug;

TEST(TraceTest, NothingIsTracedUntilTheHostEnablesIt) {
  EXPECT_EQ(debug::TraceChangeCount(), 0);
  EXPECT_FALSE(debug::TraceEnabled("OZR", 1, true));
  EXPECT_FALSE(debug::TraceEnabled("OZR", 1, false));
}

TEST(TraceTest, LevelsDecideAndEveryChangeMovesTheCount) {
  debug::SetTraceLevel("OZR", 2);
  const std::int32_t afterEnable = debug::TraceChangeCount();
  EXPECT_NE(afterEnable, 0);
  EXPECT_TRUE(debug::TraceEnabled("OZR", 1, true));
  EXPECT_TRUE(debug::TraceEnabled("OZR", 2, false));
  EXPECT_TRUE(debug::TraceEnabled("OZR", 0, true));  // counts as level 1
  EXPECT_FALSE(debug::TraceEnabled("OZR", 3, true));
  EXPECT_FALSE(debug::TraceEnabled("OZRX", 1, true));
  EXPECT_FALSE(debug::TraceEnabled("OZ", 1, true));

  debug::SetTraceLevel("OZR", 2);  // no change
  EXPECT_EQ(debug::TraceChangeCount(), afterEnable);

  debug::SetTraceLevel("OZR", 0);
  EXPECT_NE(debug::TraceChangeCount(), afterEnable);
  EXPECT_FALSE(debug::TraceEnabled("OZR", 1, true));
}

TEST(TraceTest, CatchAllLevelAppliesOnlyWhenAskedAndOnlyToUnsetCategories) {
  debug::SetTraceLevel(debug::kAllCategories, 1);
  EXPECT_TRUE(debug::TraceEnabled("OZR", 1, true));
  EXPECT_FALSE(debug::TraceEnabled("OZR", 1, false));
  EXPECT_FALSE(debug::TraceEnabled("OZR", 2, true));

  debug::SetTraceLevel("OZR", 0);
  EXPECT_FALSE(debug::TraceEnabled("OZR", 1, true));
  EXPECT_TRUE(debug::TraceEnabled("Other", 1, true));

  debug::SetTraceLevel("OZR", 3);
  EXPECT_TRUE(debug::TraceEnabled("OZR", 3, false));
}

TEST(TraceTest, SinkGetsLinesUnchangedAndAnEmptySinkRestoresStandardError) {
  std::vector<std::string> lines;
  debug::SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
  debug::Trace("<4711> <OZR> <1> text\r\n");
  debug::Trace(std::string_view("a\0b", 3));
  debug::Trace("");
  EXPECT_EQ(lines, (std::vector<std::string>{"<4711> <OZR> <1> text\r\n", std::string("a\0b", 3), ""}));

  debug::SetTraceSink({});
  testing::internal::CaptureStderr();
  debug::Trace("one");
  debug::Trace("two\r\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one\ntwo\r\n");
  EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
