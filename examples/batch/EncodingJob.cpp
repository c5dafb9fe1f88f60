/*
 * Runs one encode on its own thread: Start launches Run, which passes the settings, paths and
 * cancel flag to MediaEncode, broadcasts progress from its callback and leaves the outcome in
 * result_, to be read after WaitUntilEnded has joined.
 */
#include "EncodingJob.h"

#include <algorithm>

#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>

namespace ozrin {

EncodingJob::EncodingJob(qelcore::utility::ImmutableString station, qelcore::UString description,
                         media::OutputSettings settings, std::filesystem::path source, std::filesystem::path output,
                         ProgressObserver onProgress)
    : station_(station),
      description_(std::move(description)),
      settings_(std::move(settings)),
      source_(std::move(source)),
      output_(std::move(output)),
      onProgress_(std::move(onProgress)) {}

// Joins first, since the thread uses the members and destroying it while joinable would end the
// program.
EncodingJob::~EncodingJob() { WaitUntilEnded(); }

void EncodingJob::Start() {
  thread_ = std::thread([this] { Run(); });
}

void EncodingJob::WaitUntilEnded() {
  if (thread_.joinable()) thread_.join();
}

void EncodingJob::Run() {
  using TRN::StationUtils::BroadcastMessage;
  BroadcastMessage(station_, TRN::UpdateOperationDescriptionMessage(description_));
  BroadcastMessage(station_, TRN::UpdateOperationProgressMessage(0.0f));
  result_ = MediaEncode(
      settings_, source_, output_, cancelRequested_, [this](double encoded, double total, std::uint64_t frames) {
        if (onProgress_) onProgress_(encoded, total, frames);
        // A duration of 0 reports 0 instead of dividing by it, and an overrun is capped: 12 s of
        // 10 s gives 1.0.
        const float fraction = total > 0 ? static_cast<float>(std::clamp(encoded / total, 0.0, 1.0)) : 0.0f;
        BroadcastMessage(station_, TRN::UpdateOperationProgressMessage(fraction));
      });
  BroadcastMessage(station_, TRN::OperationCompleteMessage());
}

}  // namespace ozrin
