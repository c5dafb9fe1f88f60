#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

#include <TRN/BatchOperation.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>
#include <qelcore/utility/ImmutableString.h>

#include "PassThroughEncode.h"

namespace ozrin {

// One encoding job as an operation that a progress dialog runs: Start renders
// the source into the output on a thread of its own (PassThroughEncode) and
// reports on the job's own station: the description first, then the progress
// by bytes after each chunk, and OperationCompleteMessage when it has ended,
// whether it encoded, failed or was cancelled. Cancel asks it to stop before
// the next chunk; the partial output is then removed.
//
// Ownership: counted (create with new, hold in TRN::InterfaceRef). Start is
// called once; WaitUntilEnded and Result belong to the thread that runs the
// batch, which must hold a reference until WaitUntilEnded has returned, so the
// job is never destroyed by its own thread.
class EncodingJob final : public TRN::RefCountedImpl<TRN::IBatchOperation> {
 public:
  EncodingJob(qelcore::utility::ImmutableString station, qelcore::UString description, std::filesystem::path source,
              std::filesystem::path output);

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
  const std::filesystem::path source_;
  const std::filesystem::path output_;
  std::atomic<bool> cancelRequested_{false};
  EncodeResult result_{EncodeResult::Status::kCancelled, 0, {}};
  std::thread thread_;
};

}  // namespace ozrin
