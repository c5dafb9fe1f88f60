#include <qelcore/utility/ImmutableString.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qelcore::utility {
namespace {

TEST(ImmutableStringTest, EqualTextsGiveTheSameObject) {
  const std::string built = std::string("ozr.") + "station";
  const ImmutableString first = ImmutableString::CreateStatic("ozr.station");
  const ImmutableString second = ImmutableString::CreateStatic(built);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.c_str(), second.c_str());
  EXPECT_EQ(first.View(), "ozr.station");
  EXPECT_EQ(first.c_str()[first.View().size()], '\0');

  EXPECT_NE(first, ImmutableString::CreateStatic("ozr.Station"));
  EXPECT_NE(first, ImmutableString::CreateStatic("ozr.station "));
  EXPECT_EQ(ImmutableString(), ImmutableString::CreateStatic(""));
  EXPECT_TRUE(ImmutableString().IsEmpty());
  // A text holding a NUL is its own name, not the text before the NUL.
  EXPECT_NE(ImmutableString::CreateStatic(std::string_view("a\0b", 3)), ImmutableString::CreateStatic("a"));
}

// Threads interning the same texts at once must all get one object per text.
TEST(ImmutableStringTest, ThreadsInterningAtOnceShareOneObjectPerText) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 200;
  std::latch start(kThreads);
  std::vector<std::vector<ImmutableString>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < kTexts; ++i) {
          // Half the threads go forwards, half backwards, so that first uses collide.
          const int text = t % 2 ? i : kTexts - 1 - i;
          seen[t].push_back(ImmutableString::CreateStatic("race." + std::to_string(text)));
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(seen[t].size(), std::size_t{kTexts});
    for (int i = 0; i < kTexts; ++i) {
      const int text = t % 2 ? i : kTexts - 1 - i;
      const ImmutableString& name = seen[t][i];
      EXPECT_EQ(name, seen[0][kTexts - 1 - text]);
      EXPECT_EQ(name.View(), "race." + std::to_string(text));
    }
  }
}

}  // namespace
}  // namespace qelcore::utility
