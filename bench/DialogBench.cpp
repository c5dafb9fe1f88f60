// Progress updates to a running batch progress dialog, from 1, 4 and 16
// sender threads at once.
//
// BM_DialogProgress: workers (the benchmark's threads) broadcast progress
// messages on the batch operation's station while the dialog runs modally on
// its own UI thread (items/s = messages per second). The fractions step by a
// thousandth, so that about one message in ten moves the bar; the others
// leave it as it is. BM_DialogProgressEveryMessageMoves steps by a hundredth:
// every message moves the bar and takes the dialog's whole path. Their floor,
// BM_RecursiveMutexFloor, is the same number of lock, store, unlock steps on
// one recursive mutex from as many threads; the value stored lies on a cache
// line of its own, as the bar's progress lies apart from the dialog's mutex.
// BM_BroadcastOnly shows the messaging's own share: the same broadcasts to a
// listener that only keeps the fraction.
//
// BM_TerminalRedraws: the same, with the dialog on the terminal presenter
// (writing to /dev/null) and the worker sending at several rates (a pause of
// 0, 100 or 1000 microseconds between messages): redraws_per_s stays at or
// under the presenter's 30 whatever the rate.
// BM_WindowRedraws: the same with the dialog in a window of the desktop
// presenter (when it is built and DISPLAY names an X server, for example one
// started with "Xvfb :5 &" and DISPLAY=:5, or the program run through
// "xvfb-run -a"; skipped otherwise). BM_WindowLatency: the time from a
// progress message that moves the bar to the window's new picture on the X
// server, one message at a time; the pictures are taken (XGetImage) on the
// benchmark's thread, every half millisecond, until they change. The time of
// a step is that of the first changed picture, so it is late by up to a
// picture and a pause; the steps lie 50 ms apart, beyond a frame's interval,
// so that none waits on the frame limit. Their floor is the window painted
// whole on a drawing area, as the desktop presenter painted it before its
// windows were made of widgets (PaintedWindowPresenter), measured alike:
// BM_Floor_PaintedWindowRedraws and BM_Floor_PaintedWindowLatency.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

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
#if OZR_BENCH_DESKTOP_PRESENTER
#include <qelui/gtk/GtkPresenter.h>

#include "PaintedWindowPresenter.h"
#include "XWindowPicture.h"
#endif

#include "FloorRatioReporter.h"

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

// A dialog running modally on a UI thread of its own for the object's life,
// on the default presenter or on one that makePresenter makes on that thread
// (and that is destroyed there).
class RunningDialog {
 public:
  using PresenterMaker = std::function<std::shared_ptr<qelui::ui::Presenter>()>;

  explicit RunningDialog(PresenterMaker makePresenter = {}) : station_(ImmutableString::CreateStatic("DialogBench")) {
    ui_ = std::thread([this, makePresenter] {
      const auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
      std::shared_ptr<qelui::ui::Presenter> presenter = makePresenter ? makePresenter() : nullptr;
      presenter_ = presenter.get();
      if (presenter) qelui::ui::SetDefaultPresenter(presenter);
      {
        boost::intrusive_ptr<OZR::foundation::OZRBatchProgressDialog> dialog(
            new OZR::foundation::OZRBatchProgressDialog(
                nullptr, u"Benchmark", u"Running",
                TRN::InterfaceRef<TRN::IBatchOperation>(new BenchOperation(started_))));
        completed_ = dialog->BeginBatchOperation();
      }
      if (presenter) qelui::ui::SetDefaultPresenter(nullptr);
    });
    started_.PassThrough(-1);
  }
  ~RunningDialog() {
    TRN::StationUtils::BroadcastMessage(station_, TRN::OperationCompleteMessage());
    ui_.join();
  }

  ImmutableString Station() const { return station_; }
  // The presenter that makePresenter made; null without one. Valid while the
  // dialog runs.
  qelui::ui::Presenter* Presenter() const { return presenter_; }

 private:
  const ImmutableString station_;
  qelui::ui::Presenter* presenter_ = nullptr;  // set before started_ opens
  qelcore::threads::Gate started_{false};
  std::atomic<bool> completed_{false};
  std::thread ui_;
};

// The dialog that BM_DialogProgress's threads send to, running from its Setup
// to its Teardown.
std::unique_ptr<RunningDialog> sharedDialog;
void StartDialog(const benchmark::State&) { sharedDialog = std::make_unique<RunningDialog>(); }
void StopDialog(const benchmark::State&) { sharedDialog.reset(); }

// 1, 4 and 16 senders to the shared dialog.
void FromSeveralSenders(benchmark::internal::Benchmark* benchmark) {
  benchmark->Setup(StartDialog)->Teardown(StopDialog)->UseRealTime()->Threads(1)->Threads(4)->Threads(16);
}

// Sends progress on the dialog's station, `steps` messages from 0 to 1 and
// round again.
void SendProgress(benchmark::State& state, int steps) {
  const ImmutableString station = sharedDialog->Station();
  int step = 0;
  for (auto _ : state) {
    TRN::StationUtils::BroadcastMessage(
        station, TRN::UpdateOperationProgressMessage((static_cast<float>(step) + 0.5f) / static_cast<float>(steps)));
    step = step + 1 == steps ? 0 : step + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

// A worker's fine-grained progress: a thousand steps, so that about one
// message in ten moves the bar, which shows hundredths.
void BM_DialogProgress(benchmark::State& state) { SendProgress(state, 1000); }
BENCHMARK(BM_DialogProgress)->Apply(FromSeveralSenders);

// A hundred steps: every message from a single sender moves the bar, so each
// takes the dialog's whole path, lock included.
void BM_DialogProgressEveryMessageMoves(benchmark::State& state) { SendProgress(state, 100); }
BENCHMARK(BM_DialogProgressEveryMessageMoves)->Apply(FromSeveralSenders);

// One mutex and one value for all of the floor's threads, as the dialog's.
qelcore::threads::RecursiveMutex floorMutex;
alignas(64) int floorValue = 0;

void BM_RecursiveMutexFloor(benchmark::State& state) {
  int next = 0;
  for (auto _ : state) {
    floorMutex.Lock();
    floorValue = next++;
    benchmark::DoNotOptimize(floorValue);
    floorMutex.Unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecursiveMutexFloor)->UseRealTime()->Threads(1)->Threads(4)->Threads(16);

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

// Sends progress to the running dialog, with a pause of state.range(0)
// microseconds between messages, and reports how often framesDrawn() grew a
// second.
template <class FramesDrawn>
void SendProgressCountingRedraws(benchmark::State& state, const RunningDialog& dialog, FramesDrawn framesDrawn,
                                 std::chrono::milliseconds settle = {}) {
  const auto pause = std::chrono::microseconds(state.range(0));
  if (settle.count() > 0) {
    // The window has come up and the toolkit's own transitions of its
    // opening are over: what is counted is what progress makes it draw.
    while (framesDrawn() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(settle);
  }
  const std::uint64_t framesBefore = framesDrawn();
  float fraction = 0;
  for (auto _ : state) {
    TRN::StationUtils::BroadcastMessage(dialog.Station(), TRN::UpdateOperationProgressMessage(fraction));
    fraction = fraction >= 1 ? 0 : fraction + 0.001f;
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  state.counters["redraws_per_s"] =
      benchmark::Counter(static_cast<double>(framesDrawn() - framesBefore), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations());
}

void BM_TerminalRedraws(benchmark::State& state) {
  const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto presenter =
      std::make_shared<qelui::ui::TerminalPresenter>(qelcore::os::FileRef(), qelcore::os::FileRef::FromNative(output));
  qelui::ui::SetDefaultPresenter(presenter);
  {
    RunningDialog dialog;
    SendProgressCountingRedraws(state, dialog, [&] { return presenter->FramesDrawn(); });
  }
  qelui::ui::SetDefaultPresenter(nullptr);
  close(output);
}
BENCHMARK(BM_TerminalRedraws)->Arg(0)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(1.0);

#if OZR_BENCH_DESKTOP_PRESENTER
// Skips the benchmark when there is no X server to show windows on.
bool SkippedWithoutDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY")) return false;
  state.SkipWithError("no DISPLAY: start an X server (Xvfb) and name it in DISPLAY");
  return true;
}

// How long a new window is left to settle before its redraws are counted.
constexpr std::chrono::milliseconds kWindowSettles{1000};

std::shared_ptr<qelui::ui::Presenter> MakeWidgetPresenter() { return std::make_shared<qelui::gtk::GtkPresenter>(); }

std::shared_ptr<qelui::ui::Presenter> MakePaintedPresenter() {
  return std::make_shared<ozr::bench::PaintedWindowPresenter>(std::make_shared<qelui::gtk::GtkPresenter>());
}

void BM_WindowRedraws(benchmark::State& state) {
  if (SkippedWithoutDisplay(state)) return;
  RunningDialog dialog(MakeWidgetPresenter);
  auto& presenter = static_cast<qelui::gtk::GtkPresenter&>(*dialog.Presenter());
  SendProgressCountingRedraws(
      state, dialog, [&] { return presenter.FramesDrawn(); }, kWindowSettles);
}

void BM_Floor_PaintedWindowRedraws(benchmark::State& state) {
  if (SkippedWithoutDisplay(state)) return;
  RunningDialog dialog(MakePaintedPresenter);
  auto& presenter = static_cast<ozr::bench::PaintedWindowPresenter&>(*dialog.Presenter());
  SendProgressCountingRedraws(
      state, dialog, [&] { return presenter.FramesDrawn(); }, kWindowSettles);
}
BENCHMARK(BM_Floor_PaintedWindowRedraws)->Arg(0)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_WindowRedraws)->Arg(0)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(1.0);

// Each iteration sends one progress message that moves the bar by a
// twentieth and takes pictures of the dialog's window until one differs from
// the picture before the message; the iteration's time is that wait. Counters:
// median_ms and mean_ms of the waits, and picture_ms, the mean time a picture
// takes (with the pause between pictures, the grain of the measure).
void MeasurePictureLatency(benchmark::State& state, RunningDialog::PresenterMaker makePresenter) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  if (SkippedWithoutDisplay(state)) return;
  RunningDialog dialog(std::move(makePresenter));
  const ozr::testing::XConnection connection;
  const unsigned long window = connection.WaitForWindowTitled("Benchmark", 10s);
  if (!window) {
    state.SkipWithError("the dialog's window did not come on the screen within 10 s");
    return;
  }
  // The window's first paints are over once two pictures 0.1 s apart agree.
  ozr::testing::WindowPicture before(connection, window);
  for (int tries = 0;; ++tries) {
    if (tries == 100) {
      state.SkipWithError("the dialog's window did not come to rest within 10 s");
      return;
    }
    std::this_thread::sleep_for(100ms);
    ozr::testing::WindowPicture now(connection, window);
    if (now.Taken() && now == before) break;
    before = std::move(now);
  }
  std::vector<double> waits;
  std::chrono::duration<double> pictureTime{0};
  int pictureCount = 0;
  int step = 0;
  for (auto _ : state) {
    before = ozr::testing::WindowPicture(connection, window);
    step = (step + 1) % 20;
    const Clock::time_point sent = Clock::now();
    TRN::StationUtils::BroadcastMessage(dialog.Station(),
                                        TRN::UpdateOperationProgressMessage((static_cast<float>(step) + 0.5f) / 20));
    Clock::time_point shown;
    do {
      std::this_thread::sleep_for(500us);
      const Clock::time_point taking = Clock::now();
      const bool same = ozr::testing::WindowPicture(connection, window) == before;
      shown = Clock::now();
      pictureTime += shown - taking;
      ++pictureCount;
      if (!same) break;
    } while (shown - sent < 1s);
    const std::chrono::duration<double> wait = shown - sent;
    if (wait >= 1s) {
      state.SkipWithError("the window's picture did not change within 1 s of a progress message");
      break;
    }
    state.SetIterationTime(wait.count());
    waits.push_back(wait.count() * 1000);
    std::this_thread::sleep_for(50ms);
  }
  if (waits.empty()) return;
  std::sort(waits.begin(), waits.end());
  state.counters["median_ms"] = waits[waits.size() / 2];
  state.counters["mean_ms"] = std::accumulate(waits.begin(), waits.end(), 0.0) / static_cast<double>(waits.size());
  state.counters["picture_ms"] = pictureTime.count() * 1000 / pictureCount;
}

void BM_WindowLatency(benchmark::State& state) { MeasurePictureLatency(state, MakeWidgetPresenter); }
void BM_Floor_PaintedWindowLatency(benchmark::State& state) { MeasurePictureLatency(state, MakePaintedPresenter); }
BENCHMARK(BM_Floor_PaintedWindowLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WindowLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<ozr::bench::FloorRatioReporter::Pair> pairs;
  for (const char* measured : {"BM_DialogProgress/", "BM_DialogProgressEveryMessageMoves/"}) {
    for (const char* threads : {"threads:1", "threads:4", "threads:16"}) {
      const std::string args = std::string("real_time/") + threads;
      pairs.push_back({measured + args, "BM_RecursiveMutexFloor/" + args});
    }
  }
  pairs.push_back({"BM_BroadcastOnly/real_time", "BM_RecursiveMutexFloor/real_time/threads:1"});
  for (const char* pause : {"0", "100", "1000"}) {
    const std::string args = std::string(pause) + "/min_time:1.000/real_time";
    pairs.push_back({"BM_WindowRedraws/" + args, "BM_Floor_PaintedWindowRedraws/" + args, "redraws_per_s"});
  }
  for (const char* counter : {"median_ms", "mean_ms"})
    pairs.push_back({"BM_WindowLatency/iterations:100/manual_time",
                     "BM_Floor_PaintedWindowLatency/iterations:100/manual_time", counter});
  ozr::bench::FloorRatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
