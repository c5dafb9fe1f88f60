#include <TRN/StationUtils.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qelcore/threads/MainThread.h>
#include <boost/make_shared.hpp>

#include "RecordingListener.h"

namespace {

using qelcore::utility::ImmutableString;
using testing::ElementsAre;
using testing::IsEmpty;
using trn_testing::NumberMessage;
using trn_testing::RecordingListener;

constexpr int kLimitMs = 20000;

const ImmutableString kStation = ImmutableString::CreateStatic("posted.station");

boost::shared_ptr<const TRN::Message> Number(int number) { return boost::make_shared<const NumberMessage>(number); }

// Posts from a worker thread; posting never blocks, so the worker ends.
void PostFromWorker(const std::function<void()>& posts) { trn_testing::RunWithin(std::chrono::seconds(20), posts); }

TEST(PostedMessageTest, WithoutAMainThreadLoopTheMessageIsDropped) {
  EXPECT_FALSE(TRN::StationUtils::PostMessageToUIThread(kStation, Number(1), false));
  {
    auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
    EXPECT_FALSE(TRN::StationUtils::PostMessageToUIThread(kStation, nullptr, false));
  }
  EXPECT_FALSE(TRN::StationUtils::PostMessageToUIThread(kStation, Number(2), true));
}

TEST(PostedMessageTest, MessagesFromAWorkerArriveOnTheMainThreadWhenItsLoopRuns) {
  auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
  std::vector<std::string> log;
  std::vector<std::thread::id> threads;
  RecordingListener listener("m", &log);
  listener.onMessage = [&](const NumberMessage&) { threads.push_back(std::this_thread::get_id()); };
  TRN::StationUtils::AddListener(kStation, &listener);

  PostFromWorker([] {
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(TRN::StationUtils::PostMessageToUIThread(kStation, Number(i), false));
  });
  EXPECT_THAT(log, IsEmpty());
  ASSERT_TRUE(loop->RunUntil([&] { return log.size() == 3; }, kLimitMs));
  EXPECT_THAT(log, ElementsAre("m1", "m2", "m3"));
  EXPECT_THAT(threads, testing::Each(std::this_thread::get_id()));
}

// A replaceable message that is still waiting gives way to a newer one of the
// same type and station, which keeps the first one's place in the queue.
TEST(PostedMessageTest, AReplaceableMessageReplacesTheOneStillWaiting) {
  const ImmutableString otherStation = ImmutableString::CreateStatic("posted.other");
  auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
  std::vector<std::string> log;
  RecordingListener listener("m", &log), other("o", &log);
  TRN::StationUtils::AddListener(kStation, &listener);
  TRN::StationUtils::AddListener(otherStation, &other);

  PostFromWorker([&] {
    TRN::StationUtils::PostMessageToUIThread(kStation, Number(1), true);
    TRN::StationUtils::PostMessageToUIThread(kStation, Number(2), false);
    TRN::StationUtils::PostMessageToUIThread(otherStation, Number(3), true);
    TRN::StationUtils::PostMessageToUIThread(kStation, Number(4), true);
    TRN::StationUtils::PostMessageToUIThread(kStation, Number(5), true);
  });
  loop->RunPending();
  EXPECT_THAT(log, ElementsAre("m5", "m2", "o3"));

  // Once delivered, the next replaceable message is queued anew.
  log.clear();
  TRN::StationUtils::PostMessageToUIThread(kStation, Number(6), true);
  loop->RunPending();
  EXPECT_THAT(log, ElementsAre("m6"));
}

// A loop that goes with a replaceable message still queued must not leave
// that message's place taken: the next loop gets the next message.
TEST(PostedMessageTest, AReplaceableMessageDroppedWithItsLoopDoesNotBlockLaterOnes) {
  std::vector<std::string> log;
  RecordingListener listener("m", &log);
  TRN::StationUtils::AddListener(kStation, &listener);
  {
    auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
    EXPECT_TRUE(TRN::StationUtils::PostMessageToUIThread(kStation, Number(1), true));
  }
  auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
  EXPECT_TRUE(TRN::StationUtils::PostMessageToUIThread(kStation, Number(2), true));
  loop->RunPending();
  EXPECT_THAT(log, ElementsAre("m2"));
}

}  // namespace
