#include "EncodingJob.h"

#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>

namespace ozrin {

EncodingJob::EncodingJob(qelcore::utility::ImmutableString station, qelcore::UString description,
                         std::filesystem::path source, std::filesystem::path output)
    : station_(station), description_(std::move(description)), source_(std::move(source)), output_(std::move(output)) {}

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
  result_ = PassThroughEncode(source_, output_, cancelRequested_, [this](std::uint64_t written, std::uint64_t total) {
    const float fraction = total == 0 ? 0.0f : static_cast<float>(static_cast<double>(written) / total);
    BroadcastMessage(station_, TRN::UpdateOperationProgressMessage(fraction));
  });
  BroadcastMessage(station_, TRN::OperationCompleteMessage());
}

}  // namespace ozrin
