#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/debug/Trace.h>

namespace {

namespace debug = qelcore::debug;

// Threads trace the way a hot path does (asking TraceEnabled again only when
// the change count moves) while the host keeps switching levels and sinks.
// Every line handed to Trace must reach exactly one of the sinks, whole.
TEST(TraceConcurrencyTest, TracingWhileTheHostChangesSettings) {
  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  constexpr int kSwitches = 200;
  std::atomic<long> delivered{0};
  std::atomic<long> damaged{0};
  std::atomic<long> handed{0};
  const auto sink = [&](std::string_view line) {
    if (line != "worker line\r\n") ++damaged;
    ++delivered;
  };
  debug::SetTraceSink(sink);
  debug::SetTraceLevel("OZR", 1);
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&] {
        std::int32_t seen = -1;
        bool enabled = false;
        for (int i = 0; i < kLines; ++i) {
          const std::int32_t count = debug::TraceChangeCount();
          if (count != seen) {
            seen = count;
            enabled = debug::TraceEnabled("OZR", 1, true);
          }
          if (enabled) {
            debug::Trace("worker line\r\n");
            ++handed;
          }
        }
      });
    }
    for (int i = 0; i < kSwitches; ++i) {
      debug::SetTraceLevel("OZR", i % 2);
      debug::SetTraceSink(sink);
    }
  }
  EXPECT_EQ(delivered.load(), handed.load());
  EXPECT_EQ(damaged.load(), 0);
  // The first enable and then every switch (0, 1, 0, ...) changed a level.
  EXPECT_EQ(debug::TraceChangeCount(), kSwitches + 1);
}

}  // namespace
