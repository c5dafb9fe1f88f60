#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <Kiln/IPreset.h>
#include <TRN/BatchOperation.h>
#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/ImmutableString.h>

#include "BatchProgress.h"
#include "BuiltInPresets.h"
#include "EncodingJob.h"
#include "media/LeftOutStream.h"

namespace OZR::foundation {
class OZRBatchProgressDialog;
}

namespace ozrin {

// What became of one job of a batch.
struct JobReport {
  enum class Outcome { kEncoded, kFailed, kCancelled };

  unsigned number = 0;  // 1 for the first job
  unsigned count = 0;   // jobs in the batch
  std::string source;   // UTF-8 paths
  std::string output;   // empty when no output path was made
  std::string presetName;
  Outcome outcome = Outcome::kFailed;
  std::string error;                                 // for kFailed
  std::vector<media::LeftOutStream> streamsLeftOut;  // as EncodeResult says
  std::string damage;                                // for kEncoded, as EncodeResult says
  std::uint64_t bytes = 0;
  double seconds = 0;
};

struct BatchRequest {
  std::vector<std::string> sources;  // absolute UTF-8 paths
  BuiltInPreset preset;
  std::string outputFolder;  // empty: the preferences and the source's folder decide
  // The jobs that run at once; 0 for DefaultParallelJobs().
  unsigned jobs = 0;
  // Called as each job ends, on the thread that ran it, one call at a time;
  // may be empty.
  std::function<void(const JobReport&)> onJobEnd;
  // Called with a line of the batch's progress (ProgressLine: the batch's
  // share and time left, each job in hand's share, frames a second and
  // speed) at most once every ProgressLineCadence::kInterval from the start
  // of the batch; the lines go out as jobs report, so a stretch in which no
  // job reports (a source that sends nothing) prints none. On a job's
  // thread, one call at a time; may be empty.
  std::function<void(const std::string& line)> onProgressLine;
};

struct BatchOutcome {
  std::vector<JobReport> jobs;  // the jobs that were begun, in the order of their sources
  unsigned jobCount = 0;        // the jobs asked for
  bool cancelled = false;
  bool completed = false;  // what the dialog's BeginBatchOperation answered
};

// Runs `request` under a new OZRBatchProgressDialog on the calling thread,
// which must be the main thread of the started library (its first
// Initialize), and returns when the batch has ended: completed, or cancelled
// and wound down (the job in progress stopped, its partial output removed,
// its name released, the cancel logged). The dialog shows on the default
// presenter.
BatchOutcome RunEncodingBatch(BatchRequest request);

// Asks the batch that RunEncodingBatch runs to cancel, as the dialog's Cancel
// button does; safe from any thread. The request goes through the main
// thread's loop, so a request made before a batch begins cancels it as soon
// as it shows, and one made after it ends does nothing. False when the
// library has no main thread loop (the request is then dropped).
bool CancelRunningBatch();

// The batch as the operation the dialog runs. Start launches the batch's
// thread, which first removes, from each folder that the batch's outputs go
// to (as GenerateAutomaticFileName places them), the partial files that no
// process holds (RemoveUnheldPartialFiles: the leftovers of killed runs,
// whatever output they were for), then takes each source through the road of
// one encoding job:
// an output path from GenerateAutomaticFileName and AppendPresetNameIfNecessary,
// claimed with UniqueName::AddName (these three on the main thread, which owns
// the preferences and the names set, by way of its loop); a path where a file
// is already there, or that another job in hand writes (the preferences may
// say not to number names), fails the job at once, before its source is
// read; CheckInstallCodec;
// the encode as an EncodingJob (which fails naming the codec when the linked
// media libraries lack one of the preset's encoders); the result written to the encoding log, a
// failure or cancel to the error log, and the notices of an encoded job (the
// streams left out, the damage of its source) to the error log as well; the name released with
// UniqueName::DeleteName. A failed job does not stop the batch; a cancel
// does. The batch broadcasts OperationCompleteMessage on its station once
// every job has ended, unless it was cancelled.
//
// One job at a time, each encode runs as a sub-operation of the dialog
// (BeginSubOperationSync), shown as its share of the whole batch
// (BatchShownJob): the job's description ("Encoding clip.mov (2 of 5)") with
// its speed and the time left, and the share of the batch encoded. With
// several jobs at once the dialog runs no sub-operation: the batch starts the
// encodes itself, from as many worker threads, and reports on its own station
// the fraction of the whole batch encoded (BatchProgress: the sources' time
// encoded over their total duration, as with one job at a time) and a
// description of the files in progress with the time left (DialogDescription:
// "Encoding 3 files, about 00:01:20 left", or the one file as above); its
// Cancel cancels every encode in progress. Each job's
// name is claimed before its encode starts, so jobs at once never share an
// output; each log record is written whole as its job ends.
//
// Ownership: counted; the dialog holds a reference, and the dialog must
// outlive the batch's thread (WaitUntilFinished). Start, Cancel from the
// dialog; WaitUntilFinished and Outcome on the main thread.
class EncodingBatch final : public TRN::RefCountedImpl<TRN::IBatchOperation> {
 public:
  EncodingBatch(BatchRequest request, boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> mainLoop);

  // The dialog whose BeginSubOperationSync runs the jobs; set before Start.
  void AttachDialog(OZR::foundation::OZRBatchProgressDialog* dialog) { dialog_ = dialog; }

  qelcore::utility::ImmutableString GetMessageStation() override { return station_; }
  void Start() override;
  void Cancel() override;

  // Runs the main loop until the batch's thread has ended, then joins it;
  // returns at once when the batch was never started.
  void WaitUntilFinished();
  // After WaitUntilFinished; `completed` is left for the caller.
  BatchOutcome Outcome() const;

 private:
  ~EncodingBatch() override;

  void Run();
  // Before the first encode: RemoveUnheldPartialFiles in every distinct
  // folder of the batch's outputs. A source whose output cannot be named here
  // is passed over; its job says why.
  void RemoveLeftoverPartials();
  // Takes sources one after another until none is left or the batch is
  // cancelled; several workers may run at once.
  void RunJobs();
  JobReport RunJob(unsigned index);
  // Releases `output`, which a job of this batch claimed (RunJob).
  void ReleaseOutput(const qelcore::UString& output);
  // "clip.mov (2 of 5)": the source's file name (escaped, as EscapedName
  // says) and its place in the batch.
  std::string JobLabel(unsigned index) const;
  // Runs `encode` to its end: under the dialog for one job at a time, started
  // here with several.
  void RunEncode(unsigned index, const TRN::InterfaceRef<EncodingJob>& encode);
  // The whole batch's progress and the files in progress, on the batch's
  // station, with several jobs at once: the share done, and the description
  // with the time left at most once a second (and whenever the files change).
  void ReportParallelProgress();
  void ReportFilesInProgress() QEL_REQUIRES(progressMutex_);
  // The request's progress line, when one is due.
  void ReportProgressLine();
  void RecordJob(JobReport job);
  // Runs `task` on the main thread and waits for it; its exception passes to
  // the caller.
  void RunOnMainThread(const std::function<void()>& task);

  const BatchRequest request_;
  const TRN::InterfaceRef<Kiln::IPreset> preset_;
  const boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> mainLoop_;
  const qelcore::utility::ImmutableString station_;
  OZR::foundation::OZRBatchProgressDialog* dialog_ = nullptr;
  const unsigned parallelJobs_;
  std::atomic<bool> cancelRequested_{false};
  std::atomic<unsigned> nextSource_{0};
  // The encodes started by the batch itself and not yet ended.
  qelcore::threads::Mutex runningMutex_;
  std::vector<TRN::InterfaceRef<EncodingJob>> running_ QEL_GUARDED_BY(runningMutex_);
  // The files in progress, when the description was last broadcast (for the
  // reports of several jobs at once) and when the next progress line is due;
  // descriptions are broadcast and lines passed on under the mutex so they go
  // out in order.
  qelcore::threads::Mutex progressMutex_;
  std::vector<unsigned> inProgress_ QEL_GUARDED_BY(progressMutex_);  // source indexes
  BatchProgress::Clock::time_point lastDescription_ QEL_GUARDED_BY(progressMutex_);
  std::optional<ProgressLineCadence> lineCadence_;  // set by the batch's thread as it begins
  qelcore::threads::Mutex recordMutex_;
  std::vector<JobReport> jobs_;            // written by the workers, read after the batch's thread ends
  std::optional<BatchProgress> progress_;  // set by the batch's thread as it begins
  unsigned logsWritten_ = 0;               // the logs that got a record, under recordMutex_
  bool finished_ = false;                  // main thread only
  // The outputs the jobs in hand write, each claimed with UniqueName::AddName;
  // main thread only.
  std::vector<qelcore::UString> outputsInHand_;
  std::thread thread_;
};

}  // namespace ozrin
