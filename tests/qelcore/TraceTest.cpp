#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/debug/Trace.h>

namespace {

namespace debug = qelcore::debug;

// The trace settings live as long as the process, and a category once given
// a level keeps one. So each test names categories no other test of the
// process has used, and the catch-all level, which the tests change, goes
// back to 0 (the same as none) at the end.
class TraceTest : public ::testing::Test {
 protected:
  void TearDown() override { debug::SetTraceLevel(debug::kAllCategories, 0); }

  // `name` followed by a number of this process's own: a category with no
  // level yet.
  static std::string UnusedCategory(const std::string& name) {
    static int made = 0;
    return name + "#" + std::to_string(++made);
  }
};

// What a process finds before its host enables anything; checked in a
// process of its own (this program started again for this test only), since
// other tests of this process change the settings.
TEST_F(TraceTest, NothingIsTracedUntilTheHostEnablesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::int32_t count = debug::TraceChangeCount();
        const bool withCatchAll = debug::TraceEnabled("OZR", 1, true);
        const bool withoutCatchAll = debug::TraceEnabled("OZR", 1, false);
        std::fprintf(stderr, "count %d, with catch-all %d, without %d\n", count, withCatchAll, withoutCatchAll);
        std::exit(count == 0 && !withCatchAll && !withoutCatchAll ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "count 0, with catch-all 0, without 0");
}

TEST_F(TraceTest, LevelsDecideAndEveryChangeMovesTheCount) {
  const std::string category = UnusedCategory("OZR");
  const std::int32_t before = debug::TraceChangeCount();
  debug::SetTraceLevel(category, 2);
  const std::int32_t afterEnable = debug::TraceChangeCount();
  EXPECT_NE(afterEnable, before);
  EXPECT_TRUE(debug::TraceEnabled(category.c_str(), 1, true));
  EXPECT_TRUE(debug::TraceEnabled(category.c_str(), 2, false));
  EXPECT_TRUE(debug::TraceEnabled(category.c_str(), 0, true));  // counts as level 1
  EXPECT_FALSE(debug::TraceEnabled(category.c_str(), 3, true));
  EXPECT_FALSE(debug::TraceEnabled((category + "X").c_str(), 1, true));
  EXPECT_FALSE(debug::TraceEnabled(category.substr(0, category.size() - 1).c_str(), 1, true));

  debug::SetTraceLevel(category, 2);  // no change
  EXPECT_EQ(debug::TraceChangeCount(), afterEnable);

  debug::SetTraceLevel(category, 0);
  EXPECT_NE(debug::TraceChangeCount(), afterEnable);
  EXPECT_FALSE(debug::TraceEnabled(category.c_str(), 1, true));
}

TEST_F(TraceTest, CatchAllLevelAppliesOnlyWhenAskedAndOnlyToUnsetCategories) {
  const std::string category = UnusedCategory("OZR");
  const std::string other = UnusedCategory("Other");
  debug::SetTraceLevel(debug::kAllCategories, 1);
  EXPECT_TRUE(debug::TraceEnabled(category.c_str(), 1, true));
  EXPECT_FALSE(debug::TraceEnabled(category.c_str(), 1, false));
  EXPECT_FALSE(debug::TraceEnabled(category.c_str(), 2, true));

  debug::SetTraceLevel(category, 0);
  EXPECT_FALSE(debug::TraceEnabled(category.c_str(), 1, true));
  EXPECT_TRUE(debug::TraceEnabled(other.c_str(), 1, true));

  debug::SetTraceLevel(category, 3);
  EXPECT_TRUE(debug::TraceEnabled(category.c_str(), 3, false));
}

TEST_F(TraceTest, SinkGetsLinesUnchangedAndAnEmptySinkRestoresStandardError) {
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
