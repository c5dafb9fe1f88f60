#include <TRN/StationUtils.h>

#include <atomic>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "RecordingListener.h"

namespace {

using qelcore::utility::ImmutableString;
using trn_testing::GetWithin;
using trn_testing::NumberMessage;
using trn_testing::WaitUntil;

constexpr std::chrono::seconds kLimit{20};

const ImmutableString kStation = ImmutableString::CreateStatic("race.station");

// What a listener's handler and destructor record, kept outside the listener
// so that it can be read after the listener is gone.
struct Probe {
  std::atomic<int> deliveries{0};
  std::atomic<int> lateDeliveries{0};  // handler runs that began after StopListening returned
  std::atomic<bool> stopReturned{false};
  std::atomic<int> sequence{0};
  std::atomic<int> handlerFinishedAt{0};
  std::atomic<int> stopReturnedAt{0};
};

// A listener whose handler uses its own members, and that therefore stops
// listening first thing in its destructor; its members are then torn down
// while another thread may still be broadcasting to the station.
class MemberUsingListener : public TRN::Listener {
 public:
  explicit MemberUsingListener(Probe* probe) : probe_(probe) {}
  ~MemberUsingListener() override {
    StopListening();
    probe_->stopReturnedAt = ++probe_->sequence;
    probe_->stopReturned = true;
    std::lock_guard lock(mutex_);
    received_.clear();
    received_.shrink_to_fit();
  }

  // Runs inside the handler before it touches the members; may block.
  std::function<void()> whileDelivering;

 protected:
  void ReceiveMessage(const TRN::Message& message) override {
    if (probe_->stopReturned) ++probe_->lateDeliveries;
    if (whileDelivering) whileDelivering();
    {
      std::lock_guard lock(mutex_);  // several threads may deliver at once
      if (received_.size() > 64) received_.clear();
      received_.push_back(TRN::MessageCast<NumberMessage>(message)->number);
    }
    ++probe_->deliveries;
    probe_->handlerFinishedAt = ++probe_->sequence;
  }

 private:
  Probe* probe_;
  std::mutex mutex_;
  std::vector<int> received_;
};

// The destroying thread must wait in StopListening until the delivery that
// another thread is making has left the handler; also when that delivery is
// nested in deliveries to the same listener on that thread, however deep:
// every one of them must have left the handler before the destructor goes on.
TEST(ListenerRaceTest, DestructionWaitsForDeliveriesInProgressOnAnotherThread) {
  for (const int depth : {1, 2, 16, 17, 40}) {
    SCOPED_TRACE(depth);
    Probe probe;
    auto* listener = new MemberUsingListener(&probe);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    int level = 0;  // touched by the broadcasting thread only
    listener->whileDelivering = [&, released] {
      if (++level < depth) {
        TRN::StationUtils::BroadcastMessage(kStation, NumberMessage(level));
        return;
      }
      entered.set_value();
      if (released.wait_for(kLimit) != std::future_status::ready) std::abort();
    };
    TRN::StationUtils::AddListener(kStation, listener);

    auto broadcaster =
        std::async(std::launch::async, [] { TRN::StationUtils::BroadcastMessage(kStation, NumberMessage(0)); });
    auto enteredFuture = entered.get_future();
    GetWithin(kLimit, enteredFuture);
    auto destroyer = std::async(std::launch::async, [listener] { delete listener; });
    // Give the destroyer time to reach its wait; the checks below hold however
    // long it takes, this only makes the test sharper.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(probe.stopReturned);
    release.set_value();
    GetWithin(kLimit, broadcaster);
    GetWithin(kLimit, destroyer);

    EXPECT_EQ(probe.deliveries, depth);
    EXPECT_LT(probe.handlerFinishedAt, probe.stopReturnedAt);
    EXPECT_EQ(probe.lateDeliveries, 0);
  }
}

// Listeners are destroyed, one after another, while several threads keep
// broadcasting to their station; none may be called once its StopListening
// has returned (AddressSanitizer and ThreadSanitizer watch the members), and a
// listener that stays keeps getting every message.
TEST(ListenerRaceTest, ListenersDestroyedDuringBroadcastsAreNeverCalledAfterwards) {
  std::atomic<bool> running{true};
  Probe stayingProbe;
  MemberUsingListener staying(&stayingProbe);
  TRN::StationUtils::AddListener(kStation, &staying);

  std::vector<std::future<int>> broadcasters;
  for (int t = 0; t < 3; ++t) {
    broadcasters.push_back(std::async(std::launch::async, [&running] {
      int sent = 0;
      while (running) TRN::StationUtils::BroadcastMessage(kStation, NumberMessage(++sent));
      return sent;
    }));
  }

  std::vector<std::unique_ptr<Probe>> probes;
  for (int round = 0; round < 100; ++round) {
    probes.push_back(std::make_unique<Probe>());
    Probe* probe = probes.back().get();
    auto listener = std::make_unique<MemberUsingListener>(probe);
    if (round % 2) listener->whileDelivering = [] { std::this_thread::yield(); };
    TRN::StationUtils::AddListener(kStation, listener.get());
    ASSERT_TRUE(WaitUntil(kLimit, [probe] { return probe->deliveries > 0; }));
    listener.reset();
  }
  running = false;
  int sent = 0;
  for (auto& broadcaster : broadcasters) sent += GetWithin(kLimit, broadcaster);

  for (const auto& probe : probes) EXPECT_EQ(probe->lateDeliveries, 0);
  EXPECT_EQ(stayingProbe.deliveries, sent);
}

// Registrations and removals from many threads at once, while broadcasts run,
// leave the station with exactly the registrations that remain.
TEST(ListenerRaceTest, ConcurrentRegistrationsKeepTheStationConsistent) {
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<Probe>> probes;
  std::vector<std::unique_ptr<MemberUsingListener>> listeners;
  for (int i = 0; i < kThreads; ++i) {
    probes.push_back(std::make_unique<Probe>());
    listeners.push_back(std::make_unique<MemberUsingListener>(probes.back().get()));
  }
  std::atomic<bool> running{true};
  auto broadcaster = std::async(std::launch::async, [&running] {
    while (running) TRN::StationUtils::BroadcastMessage(kStation, NumberMessage(0));
  });
  std::vector<std::future<void>> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.push_back(std::async(std::launch::async, [listener = listeners[i].get(), i] {
      for (int n = 0; n < 2000; ++n) {
        TRN::StationUtils::AddListener(kStation, listener);
        TRN::StationUtils::AddListener(kStation, listener);
        TRN::StationUtils::RemoveListener(kStation, listener);
        if (n % 2 || i % 2 == 0) TRN::StationUtils::RemoveListener(kStation, listener);
      }
    }));
  }
  for (auto& worker : workers) GetWithin(kLimit, worker);
  running = false;
  GetWithin(kLimit, broadcaster);

  // Even-numbered workers balanced every add; odd ones left 1000 registrations.
  std::vector<int> before;
  for (const auto& probe : probes) before.push_back(probe->deliveries);
  TRN::StationUtils::BroadcastMessage(kStation, NumberMessage(1));
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probes[i]->deliveries - before[i], i % 2 ? 1 : 0);
  }
}

}  // namespace
