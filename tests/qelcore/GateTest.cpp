/*
 * Checks two gates that hold threads in PassThrough until they are opened: Gate, which is created
 * open or closed, and OpenOnceGate, which starts closed. PassThrough takes a limit in
 * milliseconds, with 0 for no waiting and -1 for no limit, and returns whether the gate was
 * passed. The tests cover time-outs, the release of waiting threads, destruction during a wait,
 * and opens that race with passes.
 */
#include <chrono>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/threads/Gate.h>
#include <qelcore/threads/OpenOnceGate.h>

#include "Waiter.h"

namespace {

using namespace std::chrono_literals;
using ozr::testing::Waiter;
using qelcore::threads::Gate;
using qelcore::threads::OpenOnceGate;

constexpr int kPatienceMs = 30000;

TEST(GateTest, OpenGatePassesAtOnceAndClosedGateTimesOut) {
  Gate open(true);
  EXPECT_TRUE(open.PassThrough(0));
  EXPECT_TRUE(open.PassThrough(-1));

  Gate closed(false);
  EXPECT_FALSE(closed.PassThrough(0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(closed.PassThrough(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(GateTest, OpenFromAnotherThreadReleasesEveryWaiterForGood) {
  Gate gate(false);
  Waiter unlimited([&] { return gate.PassThrough(-1); }, [&] { gate.Open(); });
  // The limit is 60 seconds, so the gate opens long before this pass could end with false.
  Waiter limited([&] { return gate.PassThrough(2 * kPatienceMs); }, [&] { gate.Open(); });
  // Both threads must be waiting before the gate opens; otherwise they would walk through an open
  // gate and no release would be tested.
  ASSERT_TRUE(unlimited.ReachedWait());
  ASSERT_TRUE(limited.ReachedWait());

  std::thread opener([&] { gate.Open(); });
  EXPECT_EQ(unlimited.Result(), std::optional<bool>(true));
  EXPECT_EQ(limited.Result(), std::optional<bool>(true));
  opener.join();

  gate.Open();
  EXPECT_TRUE(gate.PassThrough(0));
}

TEST(OpenOnceGateTest, ClosedUntilOpenedAndASecondOpenChangesNothing) {
  OpenOnceGate gate;
  EXPECT_FALSE(gate.PassThrough(0));
  EXPECT_FALSE(gate.PassThrough(20));
  gate.Open();
  EXPECT_TRUE(gate.PassThrough(0));
  gate.Open();
  EXPECT_TRUE(gate.PassThrough(-1));
}

TEST(OpenOnceGateTest, OpenReleasesAWaiterThatHoldsTheGate) {
  OpenOnceGate gate;
  Waiter waiter([&] { return gate.PassThrough(-1); }, [&] { gate.Open(); });
  ASSERT_TRUE(waiter.ReachedWait());
  gate.Open();
  EXPECT_EQ(waiter.Result(), std::optional<bool>(true));
}

TEST(OpenOnceGateTest, DestructionReleasesAWaiter) {
  std::optional<OpenOnceGate> holder(std::in_place);
  // The waiter gets the gate's address, so it does not read holder while reset changes it.
  const OpenOnceGate* gate = &*holder;
  Waiter waiter([gate] { return gate->PassThrough(-1); }, [&] { holder.reset(); });
  ASSERT_TRUE(waiter.ReachedWait());
  // Destroys the gate with a thread still waiting in it. That pass must end and report true, as
  // after Open.
  holder.reset();
  EXPECT_EQ(waiter.Result(), std::optional<bool>(true));
}

// Two openers and two passers start together, many times over: every pass
// must succeed, whichever comes first, and the openers must not trip over
// each other.
TEST(OpenOnceGateTest, OpensRacingPassThroughs) {
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    OpenOnceGate gate;
    // Counts two openers and two passers. None goes on before all four have arrived, which brings
    // their calls close together.
    std::latch start(4);
    // Each passer writes an element of its own, and they are read only after the inner block has
    // joined the threads, so no lock is needed.
    bool passed[2] = {false, false};
    {
      std::vector<std::jthread> threads;
      for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
          start.arrive_and_wait();
          gate.Open();
        });
        threads.emplace_back([&, i] {
          start.arrive_and_wait();
          passed[i] = gate.PassThrough(kPatienceMs);
        });
      }
    }
    ASSERT_TRUE(passed[0] && passed[1]) << "round " << round;
  }
}

}  // namespace
