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
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t) {
    askers.emplace_back([&stop] {
      while (!stop.load()) EXPECT_TRUE(Dropkit::CodecInstalled(Dropkit::InstallableCodecID::kDolbyAudio));
    });
  }
  // Swap at least 2000 times and until the askers have reached both installers;
  // on a busy machine the askers may start only after many swaps.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 2000 || first->calls.load() == 0 || second->calls.load() == 0; ++i) {
    Dropkit::SetCodecInstaller(i % 2 == 0 ? second : first);
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the askers never reached both installers";
      break;
    }
  }
  stop.store(true);
  for (std::thread& asker : askers) asker.join();
  Dropkit::SetCodecInstaller(nullptr);
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 1);
}

}  // namespace
