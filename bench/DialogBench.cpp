// Progress updates from a worker thread to a running batch progress dialog.
//
// BM_DialogProgress: a worker (the benchmark's thread) broadcasts progress
// messages on the batch operation's station while the dialog runs modally on
// its own UI thread; each message moves the bar (items/s = bar updates per
// second). Its floor, BM_RecursiveMutexFloor, is the same number of lock,
// store, unlock steps on a recursive mutex from that thread.
// BM_BroadcastOnly shows the messaging's own share: the same broadcasts to a
// listener that only keeps the fraction.
//
// BM_TerminalRedraws: the same, with the dialog on the terminal presenter
// (writing to /dev/null) and the worker sending at several rates (a pause of
// 0, 100 or 1000 microseconds between messages): redraws_per_s stays at or
// under the presenter's 30 whatever the rate.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include <TRN/Listener.h>
#include <TRN/OperationMessages.h>
#include <TRN/RefCounted.h>
#include <TRN/StationUtils.h>
#include <ozr/foundation/OZRBatchProgressDialog.h>
#include <qelcore/threads/Gate.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/threads/RecursiveMutex.h>
#include <qelui/ui/TerminalPresenter.h>

namespace {

using qelcore::utility::ImmutableString;

// An operation that only says when it has been started; the benchmark thread
// sends its messages.
class BenchOperation : public TRN::RefCountedImpl<TRN::IBatchOperation> {
 public:
  explicit BenchOperation(qelcore::threads::Gate& started) : started_(started) {}
  ImmutableString GetMessageStation() override { return ImmutableString::CreateStatic("DialogBench"); }
  void Start() override { started_.Open(); }
  void Cancel() override {}

 private:
  qelcore::threads::Gate& started_;
};

// A dialog running modally on a UI thread of its own for the object's life.
class RunningDialog {
 public:
  RunningDialog() : station_(ImmutableString::CreateStatic("DialogBench")) {
    ui_ = std::thread([this] {
      const auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
      boost::intrusive_ptr<OZR::foundation::OZRBatchProgressDialog> dialog(new OZR::foundation::OZRBatchProgressDialog(
          nullptr, u"Benchmark", u"Running", TRN::InterfaceRef<TRN::IBatchOperation>(new BenchOperation(started_))));
      completed_ = dialog->BeginBatchOperation();
    });
    started_.PassThrough(-1);
  }
  ~RunningDialog() {
    TRN::StationUtils::BroadcastMessage(station_, TRN::OperationCompleteMessage());
    ui_.join();
  }

  ImmutableString Station() const { return station_; }

 private:
  const ImmutableString station_;
  qelcore::threads::Gate started_{false};
  std::atomic<bool> completed_{false};
  std::thread ui_;
};

void BM_DialogProgress(benchmark::State& state) {
  RunningDialog dialog;
  float fraction = 0;
  for (auto _ : state) {
    TRN::StationUtils::BroadcastMessage(dialog.Station(), TRN::UpdateOperationProgressMessage(fraction));
    fraction = fraction >= 1 ? 0 : fraction + 0.001f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DialogProgress)->UseRealTime();

void BM_RecursiveMutexFloor(benchmark::State& state) {
  qelcore::threads::RecursiveMutex mutex;
  int value = 0;
  int next = 0;
  for (auto _ : state) {
    mutex.Lock();
    value = next++;
    benchmark::DoNotOptimize(value);
    mutex.Unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecursiveMutexFloor)->UseRealTime();

class StoringListener : public TRN::Listener {
 public:
  ~StoringListener() override { StopListening(); }
  float last = 0;

 protected:
  void ReceiveMessage(const TRN::Message& message) override {
    if (const auto* progress = TRN::MessageCast<TRN::UpdateOperationProgressMessage>(message)) {
      last = progress->GetFraction();
    }
  }
};

void BM_BroadcastOnly(benchmark::State& state) {
  const ImmutableString station = ImmutableString::CreateStatic("DialogBench.BroadcastOnly");
  StoringListener listener;
  TRN::StationUtils::AddListener(station, &listener);
  float fraction = 0;
  for (auto _ : state) {
    TRN::StationUtils::BroadcastMessage(station, TRN::UpdateOperationProgressMessage(fraction));
    fraction = fraction >= 1 ? 0 : fraction + 0.001f;
  }
  benchmark::DoNotOptimize(listener.last);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastOnly)->UseRealTime();

void BM_TerminalRedraws(benchmark::State& state) {
  const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto presenter = std::make_shared<qelui::ui::TerminalPresenter>(-1, output);
  qelui::ui::SetDefaultPresenter(presenter);
  const auto pause = std::chrono::microseconds(state.range(0));
  {
    RunningDialog dialog;
    const std::uint64_t framesBefore = presenter->FramesDrawn();
    float fraction = 0;
    for (auto _ : state) {
      TRN::StationUtils::BroadcastMessage(dialog.Station(), TRN::UpdateOperationProgressMessage(fraction));
      fraction = fraction >= 1 ? 0 : fraction + 0.001f;
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    state.counters["redraws_per_s"] =
        benchmark::Counter(static_cast<double>(presenter->FramesDrawn() - framesBefore), benchmark::Counter::kIsRate);
  }
  state.SetItemsProcessed(state.iterations());
  qelui::ui::SetDefaultPresenter(nullptr);
  close(output);
}
BENCHMARK(BM_TerminalRedraws)->Arg(0)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
