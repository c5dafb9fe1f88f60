#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Dropkit/CodecInstaller.h>
#include <Knobs/ParamValue.h>

namespace {

TEST(KilnConcurrencyTest, ValueHandlesCopiedOnManyThreadsKeepOneCount) {
  const Knobs::ParamValueRef shared = Knobs::ParamValue<int>(5).Clone();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        Knobs::ParamValueRef copy = shared;
        Knobs::ParamValueRef another = copy;
        EXPECT_GE(another.UseCount(), 3u);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared.UseCount(), 1u);
  EXPECT_EQ(shared->GetInt32(), 5);
}

// Answers true for everything; counts its calls.
class AlwaysInstalled final : public Dropkit::CodecInstaller {
 public:
  bool IsInstalled(Dropkit::InstallableCodecID) override {
    calls.fetch_add(1);
    return true;
  }
  bool CheckInstallFiles(Dropkit::InstallableCodecID) override { return true; }
  std::atomic<int> calls{0};
};

TEST(KilnConcurrencyTest, InstallerSwappedWhileOtherThreadsAsk) {
  const auto first = std::make_shared<AlwaysInstalled>();
  const auto second = std::make_shared<AlwaysInstalled>();
  Dropkit::SetCodecInstaller(first);
  std::atomic<bool> stop{false};
  std::atomic<int> questions{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t) {
    askers.emplace_back([&stop, &questions] {
      while (!stop.load()) {
        EXPECT_TRUE(Dropkit::CodecInstalled(Dropkit::InstallableCodecID::kDolbyAudio));
        questions.fetch_add(1);
      }
    });
  }
  // Swap until the askers have asked many times while swaps were going on.
  const int questionsBefore = questions.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < 2000 || questions.load() - questionsBefore < 1000; ++i) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the askers made no progress";
    Dropkit::SetCodecInstaller(i % 2 == 0 ? second : first);
  }
  stop.store(true);
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(first->calls.load() + second->calls.load(), questions.load());
  Dropkit::SetCodecInstaller(nullptr);
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 1);
}

}  // namespace
