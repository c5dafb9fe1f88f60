/*
 * Checks that two readers can hold the mutex together, while a writer gets in only after the
 * remaining reader lets go.
 */
#include <qelcore/threads/SharedMutex.h>

#include <atomic>
#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "Waiter.h"

namespace qelcore::threads {
namespace {

using ozr::testing::Waiter;

TEST(SharedMutexTest, ReadersShareTheMutexAndAWriterWaitsForThemAll) {
  SharedMutex mutex;
  std::optional<ReaderLock> held(std::in_place, mutex);

  // A second reader gets in while the first holds the mutex.
  auto secondReader = std::async(std::launch::async, [&] { ReaderLock lock(mutex); });
  // FAIL returns at once, and the future from std::async blocks in its destructor until its thread
  // ends; held, declared earlier, would be destroyed only after that, so it must be reset first.
  if (secondReader.wait_for(Waiter::kPatience) != std::future_status::ready) {
    held.reset();  // lets the second reader end
    FAIL() << "a second reader waited for the first";
  }

  std::atomic<bool> written{false};
  Waiter writer(
      [&] {
        WriterLock lock(mutex);
        written = true;
        return true;
      },
      [&] { held.reset(); });
  ASSERT_TRUE(writer.ReachedWait());
  EXPECT_FALSE(written);

  held.reset();
  EXPECT_EQ(writer.Result(), std::optional<bool>(true));
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace qelcore::threads
