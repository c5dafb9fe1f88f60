/*
 * Stands between one job and the progress dialog, passing on the job's messages with the whole
 * batch's figures in them. Start subscribes to the job's station; from then on ReceiveMessage
 * turns each progress, description or completion message into one on this object's own station.
 * DueDescription decides whether the description line is to be sent again.
 */
#include "BatchShownJob.h"

#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>

#include "../host/HostText.h"

namespace ozrin {

using TRN::StationUtils::BroadcastMessage;

BatchShownJob::BatchShownJob(TRN::InterfaceRef<TRN::IBatchOperation> job, unsigned index,
                             qelcore::utility::ImmutableString station, const BatchProgress& progress)
    : job_(std::move(job)), index_(index), station_(station), progress_(progress) {}

BatchShownJob::~BatchShownJob() { StopListening(); }

void BatchShownJob::Start() {
  // Listening starts before the job does, so that its first messages are not missed.
  TRN::StationUtils::AddListener(job_->GetMessageStation(), this);
  job_->Start();
}

std::string BatchShownJob::DueDescription(float fraction, const std::string* newText) {
  const auto now = BatchProgress::Clock::now();
  // Held while JobPace takes the lock of BatchProgress, so the order is this lock first, then that
  // one.
  qelcore::threads::MutexLock lock(mutex_);
  if (newText) {
    // A new text goes out at once and also restarts the one-second wait; without one, nothing is
    // sent until the job has described itself.
    jobDescription_ = *newText;
  } else if (jobDescription_.empty() || now - lastDescription_ < std::chrono::seconds(1)) {
    return {};
  }
  lastDescription_ = now;
  return DescriptionWithTimeLeft(jobDescription_, progress_.SecondsLeft(fraction, now),
                                 progress_.JobPace(index_).speed);
}

void BatchShownJob::ReceiveMessage(const TRN::Message& message) {
  const auto* progress = TRN::MessageCast<TRN::UpdateOperationProgressMessage>(message);
  const auto* secondary = TRN::MessageCast<TRN::UpdateOperationSecondaryProgressMessage>(message);
  if (progress || secondary) {
    const float fraction = progress_.Fraction();
    // DueDescription has released its lock by the time it returns, so listeners are not called
    // with it held.
    if (const std::string text = DueDescription(fraction, nullptr); !text.empty())
      BroadcastMessage(station_, TRN::UpdateOperationDescriptionMessage(Utf16(text)));
    BroadcastMessage(station_, TRN::UpdateOperationProgressMessage(fraction));
  } else if (const auto* description = TRN::MessageCast<TRN::UpdateOperationDescriptionMessage>(message)) {
    const std::string jobText = Utf8(description->GetDescription());
    const std::string text = DueDescription(progress_.Fraction(), &jobText);
    BroadcastMessage(station_, TRN::UpdateOperationDescriptionMessage(Utf16(text)));
  } else if (TRN::MessageCast<TRN::OperationCompleteMessage>(message)) {
    BroadcastMessage(station_, TRN::OperationCompleteMessage());
  }
}

}  // namespace ozrin
