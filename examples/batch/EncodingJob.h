#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <TRN/BatchOperation.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>
#include <qelcore/utility/ImmutableString.h>

#include "MediaEncode.h"
#include "media/OutputSettings.h"

namespace ozrin {

// One encoding job as an operation that a progress dialog runs: Start encodes
// the source into the output on a thread of its own (MediaEncode) and reports
// on the job's own station: the description first, then the progress (the
// fraction of the source's duration encoded so far) as the encode advances,
// and OperationCompleteMessage when it has ended, whether it encoded, failed
// or was cancelled. Each progress also goes to `onProgress`, when given, on
// the job's thread, with the seconds encoded and the source's duration (as
// EncodeProgress), before it is broadcast. Cancel asks it to stop within a frame; the partial output
// is then removed.
//
// Ownership: counted (create with new, hold in TRN::InterfaceRef). Start is
// called once; WaitUntilEnded and Result belong to the thread that runs the
// batch, which must hold a reference until WaitUntilEnded has returned, so the
// job is never destroyed by its own thread.
class EncodingJob final : public TRN::RefCountedImpl<TRN::IBatchOperation> {
 public:
  using ProgressObserver = EncodeProgress;

  EncodingJob(qelcore::utility::ImmutableString station, qelcore::UString description, media::OutputSettings settings,
              std::filesystem::path source, std::filesystem::path output, ProgressObserver onProgress = {});

  qelcore::utility::ImmutableString GetMessageStation() override { return station_; }
  void Start() override;
  void Cancel() override { cancelRequested_ = true; }

  // Waits until the job's thread has ended; returns at once when the job was
  // never started.
  void WaitUntilEnded();
  // The outcome, after WaitUntilEnded: kCancelled for a job that was never
  // started.
  const EncodeResult& Result() const { return result_; }

 private:
  ~EncodingJob() override;
  void Run();

  const qelcore::utility::ImmutableString station_;
  const qelcore::UString description_;
  const media::OutputSettings settings_;
  const std::filesystem::path source_;
  const std::filesystem::path output_;
  const ProgressObserver onProgress_;
  std::atomic<bool> cancelRequested_{false};
  EncodeResult result_{EncodeResult::Status::kCancelled, 0, {}};
  std::thread thread_;
};

}  // namespace ozrin
