#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
#include <qelcore/utility/ImmutableString.h>

#include "BuiltInPresets.h"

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
  std::string error;  // for kFailed
  std::uint64_t bytes = 0;
  double seconds = 0;
  std::vector<std::string> installedCodecs;  // codecs installed for this job
};

struct BatchRequest {
  std::vector<std::string> sources;  // absolute UTF-8 paths
  BuiltInPreset preset;
  std::string outputFolder;  // empty: the preferences and the source's folder decide
  // Called on the batch's thread as each job ends; may be empty.
  std::function<void(const JobReport&)> onJobEnd;
};

struct BatchOutcome {
  std::vector<JobReport> jobs;  // the jobs that were begun, in order
  unsigned jobCount = 0;        // the jobs asked for
  bool cancelled = false;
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
// thread, which takes each source through the road of one encoding job:
// an output path from GenerateAutomaticFileName and AppendPresetNameIfNecessary,
// claimed with UniqueName::AddName (these three on the main thread, which owns
// the preferences and the names set, by way of its loop); CheckInstallCodec;
// the encode as an EncodingJob run through BeginSubOperationSync; the result
// written to the encoding log, a failure or cancel to the error log; the name
// released with UniqueName::DeleteName. A failed job does not stop the batch;
// a cancel does. The batch broadcasts OperationCompleteMessage on its station
// once every job has ended, unless it was cancelled.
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
  void Cancel() override { cancelRequested_ = true; }

  // Runs the main loop until the batch's thread has ended, then joins it;
  // returns at once when the batch was never started.
  void WaitUntilFinished();
  // After WaitUntilFinished.
  BatchOutcome Outcome() const;

 private:
  ~EncodingBatch() override;

  void Run();
  JobReport RunJob(unsigned index);
  // Runs `task` on the main thread and waits for it; its exception passes to
  // the caller.
  void RunOnMainThread(const std::function<void()>& task);

  const BatchRequest request_;
  const TRN::InterfaceRef<Kiln::IPreset> preset_;
  const boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> mainLoop_;
  const qelcore::utility::ImmutableString station_;
  OZR::foundation::OZRBatchProgressDialog* dialog_ = nullptr;
  std::atomic<bool> cancelRequested_{false};
  std::vector<JobReport> jobs_;  // written by the batch's thread, read after it ends
  bool finished_ = false;        // main thread only
  std::thread thread_;
};

}  // namespace ozrin
