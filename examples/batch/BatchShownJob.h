#pragma once

#include <chrono>
#include <string>

#include <TRN/BatchOperation.h>
#include <TRN/InterfaceRef.h>
#include <TRN/Listener.h>
#include <TRN/RefCounted.h>
#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/ImmutableString.h>

#include "BatchProgress.h"

namespace ozrin {

// One job of a batch as the progress dialog shows it: an operation around the
// job that relays the job's messages on a station of its own, each progress
// of the job relayed as the whole batch's (BatchProgress, which the job keeps
// up to date before it reports) and its description given the job's speed
// and the time left (DescriptionWithTimeLeft), refreshed at most once a
// second. `index` is the job's place in `progress`. Start and Cancel go to
// the job; the job's completion is relayed as it comes.
//
// Ownership: counted; it holds the job, and `progress` must outlive it.
// Messages are relayed on the thread that delivers the job's.
class BatchShownJob final : public TRN::RefCountedImpl<TRN::IBatchOperation>, private TRN::Listener {
 public:
  BatchShownJob(TRN::InterfaceRef<TRN::IBatchOperation> job, unsigned index, qelcore::utility::ImmutableString station,
                const BatchProgress& progress);

  qelcore::utility::ImmutableString GetMessageStation() override { return station_; }
  void Start() override;
  void Cancel() override { job_->Cancel(); }

 private:
  ~BatchShownJob() override;
  void ReceiveMessage(const TRN::Message& message) override;
  // The description to show now, when it is due (a new text of the job's, or
  // a second since the last); empty when not.
  std::string DueDescription(float fraction, const std::string* newText);

  const TRN::InterfaceRef<TRN::IBatchOperation> job_;
  const unsigned index_;
  const qelcore::utility::ImmutableString station_;
  const BatchProgress& progress_;

  qelcore::threads::Mutex mutex_;
  std::string jobDescription_ QEL_GUARDED_BY(mutex_);
  BatchProgress::Clock::time_point lastDescription_ QEL_GUARDED_BY(mutex_);
};

}  // namespace ozrin
