#include <qelcore/utility/ServiceSlot.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qelcore::utility {
namespace {

// A service that says whether it has been destroyed.
std::atomic<bool> watchedAlive{false};

struct Watched {
  Watched() { watchedAlive = true; }
  ~Watched() { watchedAlive = false; }
};

ServiceSlot<Watched, std::shared_ptr>& WatchedSlot() {
  static ServiceSlot<Watched, std::shared_ptr> slot([] { return std::make_shared<Watched>(); });
  return slot;
}

// Asks for the service while the process ends.
struct AsksAtExit {
  ~AsksAtExit() {
    const bool reachable = WatchedSlot().Get() != nullptr && watchedAlive;
    std::fputs(reachable ? "service reachable at exit\n" : "service gone at exit\n", stderr);
  }
};

TEST(ServiceSlotDeathTest, AStaticDestructorStillGetsTheService) {
  EXPECT_EXIT(
      {
        // Made before the slot, so destroyed after anything the slot would
        // destroy at exit.
        static AsksAtExit asker;
        WatchedSlot().Get();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "service reachable at exit");
}

struct Numbered {
  explicit Numbered(int number) : number(number) {}
  const int number;
};

TEST(ServiceSlotTest, MakesTheDefaultOnFirstUseAndAgainOnceEmptied) {
  // Slots live in statics, as services keep them: what they hold is never
  // released.
  static int made = 0;
  static ServiceSlot<Numbered, std::shared_ptr> slot([] { return std::make_shared<Numbered>(++made); });
  EXPECT_EQ(made, 0);
  EXPECT_EQ(slot.Get()->number, 1);
  EXPECT_EQ(slot.Get()->number, 1);
  slot.Set(std::make_shared<Numbered>(42));
  EXPECT_EQ(slot.Get()->number, 42);
  slot.Set(nullptr);
  EXPECT_EQ(slot.Get()->number, 2);

  static ServiceSlot<Numbered, std::shared_ptr> withoutDefault;
  EXPECT_EQ(withoutDefault.Get(), nullptr);
  withoutDefault.Set(std::make_shared<Numbered>(7));
  EXPECT_EQ(withoutDefault.Get()->number, 7);
}

// Threads replace, empty and read the slot at once: every Get gives a whole
// service (the default or one installed), never an empty or torn one.
TEST(ServiceSlotTest, ConcurrentSetAndGetAlwaysGiveAService) {
  static ServiceSlot<Numbered, std::shared_ptr> slot([] { return std::make_shared<Numbered>(0); });
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::atomic<int> empty{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (round % 3 == 0) slot.Set(round % 2 ? std::make_shared<Numbered>(t + 1) : nullptr);
        const std::shared_ptr<Numbered> service = slot.Get();
        if (!service || service->number < 0 || service->number > kThreads) ++empty;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(empty, 0);
}

}  // namespace
}  // namespace qelcore::utility
