#include <ozr/foundation/OZRSharedAsyncExecutor.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/MainThread.h>
#include <boost/pointer_cast.hpp>

namespace {

using OZR::foundation::OZRSharedAsyncExecutor;

// Each test starts on a thread that is not the main thread, as in a process
// that has not started the library yet: earlier tests of the process may have
// made this thread the main thread, so a thread of its own registers last.
class SharedAsyncExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::thread([] { qelcore::threads::RegisterCurrentThreadAsMainThread(); }).join();
  }
};

TEST_F(SharedAsyncExecutorTest, GetInstanceCreatesOnceAndRegistersTheMainThread) {
  EXPECT_FALSE(qelcore::threads::CurrentThreadIsMainThread());
  const auto first = OZRSharedAsyncExecutor::GetInstance();
  ASSERT_TRUE(first);
  EXPECT_TRUE(qelcore::threads::CurrentThreadIsMainThread());
  EXPECT_EQ(OZRSharedAsyncExecutor::GetInstance(), first);
  EXPECT_EQ(qelcore::threads::GetMainThreadExecutor(), first);
  OZRSharedAsyncExecutor::Terminate();
}

TEST_F(SharedAsyncExecutorTest, ACopyTakenBeforeTerminateKeepsWorking) {
  OZRSharedAsyncExecutor::Initialize();
  boost::shared_ptr<qelcore::threads::AsyncExecutor> copy = OZRSharedAsyncExecutor::GetInstance();
  OZRSharedAsyncExecutor::Terminate();
  ASSERT_EQ(qelcore::threads::GetMainThreadExecutor(), copy);

  std::atomic<bool> ran{false};
  std::thread poster([copy, &ran] { copy->Post([&ran] { ran = true; }); });
  poster.join();
  auto loop = boost::dynamic_pointer_cast<qelcore::threads::AsyncEventLoopAdaptor>(copy);
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->RunUntil([&ran] { return ran.load(); }, 10000));

  loop.reset();
  copy.reset();
  EXPECT_FALSE(qelcore::threads::GetMainThreadExecutor());
}

TEST_F(SharedAsyncExecutorTest, AfterTerminateTheNextCallerBecomesTheMainThread) {
  const auto first = OZRSharedAsyncExecutor::GetInstance();
  OZRSharedAsyncExecutor::Terminate();

  bool workerIsMain = false;
  boost::shared_ptr<qelcore::threads::AsyncExecutor> second;
  std::thread worker([&] {
    second = OZRSharedAsyncExecutor::GetInstance();
    workerIsMain = qelcore::threads::CurrentThreadIsMainThread();
  });
  worker.join();
  EXPECT_TRUE(workerIsMain);
  EXPECT_FALSE(qelcore::threads::CurrentThreadIsMainThread());
  EXPECT_NE(second, first);
  OZRSharedAsyncExecutor::Terminate();
}

}  // namespace
