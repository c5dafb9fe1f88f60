#include "EncodingBatch.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include <boost/intrusive_ptr.hpp>
#include <boost/pointer_cast.hpp>

#include <Dropkit/CodecInstaller.h>
#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>
#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRAppendPresetNameUtils.h>
#include <ozr/foundation/OZRBatchProgressDialog.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRSharedAsyncExecutor.h>
#include <qelcore/threads/Gate.h>
#include <qelcore/threads/MainThread.h>

#include "../host/HostText.h"
#include "EncodingJob.h"

namespace ozrin {
namespace {

using OZR::foundation::LogFile;
using OZR::foundation::AppUtils::PathUtils::UniqueName;

// The dialog of the batch that RunEncodingBatch runs now; main thread only.
OZR::foundation::OZRBatchProgressDialog* runningDialog = nullptr;

qelcore::utility::ImmutableString NewBatchStation() {
  static std::atomic<unsigned> serial{0};
  return qelcore::utility::ImmutableString::CreateStatic("ozrin-batch." + std::to_string(++serial));
}

// Installs the codecs the preset needs; returns the names of those that were
// missing before and are there now.
std::vector<std::string> InstallCodecs(const TRN::InterfaceRef<Kiln::IPreset>& preset) {
  const std::pair<Dropkit::InstallableCodecID, const char*> codecs[] = {
      {Dropkit::InstallableCodecID::kDolbyAudio, "Dolby audio"},
      {Dropkit::InstallableCodecID::kHEVCVideo, "HEVC video"}};
  bool installedBefore[std::size(codecs)];
  for (std::size_t i = 0; i < std::size(codecs); ++i) installedBefore[i] = Dropkit::CodecInstalled(codecs[i].first);
  OZR::foundation::AppUtils::CheckInstallCodec(preset);
  std::vector<std::string> installed;
  for (std::size_t i = 0; i < std::size(codecs); ++i)
    if (!installedBefore[i] && Dropkit::CodecInstalled(codecs[i].first)) installed.emplace_back(codecs[i].second);
  return installed;
}

// The record of a job's result in the logs, and the logs it goes to.
std::pair<std::string, unsigned> LogRecord(const JobReport& job) {
  const std::string preset = " with the preset \"" + job.presetName + "\"";
  switch (job.outcome) {
    case JobReport::Outcome::kEncoded:
      return {"Encoded \"" + job.source + "\" to \"" + job.output + "\"" + preset + " (" + std::to_string(job.bytes) +
                  " bytes in " + DurationText(job.seconds) + ")",
              LogFile::kLogToEncodingLog};
    case JobReport::Outcome::kFailed:
      return {"Failed to encode \"" + job.source + "\"" + preset + ": " + job.error, LogFile::kLogToErrorLog};
    case JobReport::Outcome::kCancelled:
      return {"Cancelled encoding \"" + job.source + "\"" + preset + " by request; no output was kept",
              LogFile::kLogToErrorLog};
  }
  return {};
}

}  // namespace

EncodingBatch::EncodingBatch(BatchRequest request, boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> mainLoop)
    : request_(std::move(request)),
      preset_(MakeKilnPreset(request_.preset)),
      mainLoop_(std::move(mainLoop)),
      station_(NewBatchStation()) {}

EncodingBatch::~EncodingBatch() = default;

void EncodingBatch::Start() {
  thread_ = std::thread([this] { Run(); });
}

void EncodingBatch::WaitUntilFinished() {
  if (!thread_.joinable()) return;
  mainLoop_->RunUntil([this] { return finished_; });
  thread_.join();
}

BatchOutcome EncodingBatch::Outcome() const {
  return {jobs_, static_cast<unsigned>(request_.sources.size()), cancelRequested_.load()};
}

void EncodingBatch::RunOnMainThread(const std::function<void()>& task) {
  auto done = std::make_shared<qelcore::threads::Gate>(false);
  std::exception_ptr error;
  mainLoop_->Post([&task, &error, done] {
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    done->Open();
  });
  done->PassThrough(-1);
  if (error) std::rethrow_exception(error);
}

void EncodingBatch::Run() {
  unsigned logsWritten = 0;
  for (unsigned index = 0; index < request_.sources.size() && !cancelRequested_; ++index) {
    JobReport job = RunJob(index);
    const auto [record, destinations] = LogRecord(job);
    LogFile::GetInstance()->WriteToLog(Utf16(record), true, destinations, 0);
    logsWritten |= destinations;
    if (request_.onJobEnd) request_.onJobEnd(job);
    jobs_.push_back(std::move(job));
  }
  // Two empty lines part this batch's records from the next batch's.
  if (logsWritten) LogFile::GetInstance()->AddNewLineSeperator(logsWritten);
  if (!cancelRequested_) TRN::StationUtils::BroadcastMessage(station_, TRN::OperationCompleteMessage());
  mainLoop_->Post([this] { finished_ = true; });
}

JobReport EncodingBatch::RunJob(unsigned index) {
  JobReport job;
  job.number = index + 1;
  job.count = static_cast<unsigned>(request_.sources.size());
  job.source = request_.sources[index];
  job.presetName = request_.preset.name;
  const auto started = std::chrono::steady_clock::now();
  const auto finish = [&](JobReport::Outcome outcome, std::string error) {
    job.outcome = outcome;
    job.error = std::move(error);
    job.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return job;
  };

  qelcore::UString output;
  try {
    RunOnMainThread([&] {
      namespace AppUtils = OZR::foundation::AppUtils;
      output = UniqueName::GenerateAutomaticFileName(Utf16(job.source), request_.preset.extension, {},
                                                     Utf16(request_.outputFolder), {}, {});
      output = AppUtils::AppendPresetNameUtils::AppendPresetNameIfNecessary(output, true, preset_);
      UniqueName::AddName(output);
    });
  } catch (const std::exception& error) {
    return finish(JobReport::Outcome::kFailed, std::string("cannot name the output: ") + error.what());
  }
  job.output = Utf8(output);

  JobReport::Outcome outcome = JobReport::Outcome::kFailed;
  std::string error;
  try {
    job.installedCodecs = InstallCodecs(preset_);
    const std::string description = "Encoding " + std::filesystem::path(job.source).filename().string() + " (" +
                                    std::to_string(job.number) + " of " + std::to_string(job.count) + ")";
    TRN::InterfaceRef<EncodingJob> encode(
        new EncodingJob(qelcore::utility::ImmutableString::CreateStatic(std::string(station_.View()) + ".job." +
                                                                        std::to_string(job.number)),
                        Utf16(description), job.source, job.output));
    dialog_->BeginSubOperationSync(encode);
    encode->WaitUntilEnded();
    const EncodeResult& result = encode->Result();
    job.bytes = result.bytesWritten;
    error = result.error;
    outcome = result.status == EncodeResult::Status::kDone     ? JobReport::Outcome::kEncoded
              : result.status == EncodeResult::Status::kFailed ? JobReport::Outcome::kFailed
                                                               : JobReport::Outcome::kCancelled;
  } catch (const std::exception& exception) {
    error = exception.what();
  }
  RunOnMainThread([&] { UniqueName::DeleteName(output); });
  return finish(outcome, std::move(error));
}

BatchOutcome RunEncodingBatch(BatchRequest request) {
  auto mainLoop = boost::dynamic_pointer_cast<qelcore::threads::AsyncEventLoopAdaptor>(
      OZR::foundation::OZRSharedAsyncExecutor::GetInstance());
  if (!mainLoop) throw std::logic_error("the library's main thread has no event loop");
  const qelcore::UString title = Utf16("Ozrin: " + request.preset.name);
  const qelcore::UString firstDescription = Utf16("Preparing " + std::to_string(request.sources.size()) + " jobs");
  TRN::InterfaceRef<EncodingBatch> batch(new EncodingBatch(std::move(request), mainLoop));
  boost::intrusive_ptr<OZR::foundation::OZRBatchProgressDialog> dialog(
      new OZR::foundation::OZRBatchProgressDialog(nullptr, title, firstDescription, batch));
  batch->AttachDialog(dialog.get());
  runningDialog = dialog.get();
  try {
    dialog->BeginBatchOperation();
  } catch (...) {
    runningDialog = nullptr;
    batch->Cancel();
    batch->WaitUntilFinished();
    throw;
  }
  runningDialog = nullptr;
  batch->WaitUntilFinished();
  return batch->Outcome();
}

bool CancelRunningBatch() {
  const auto mainLoop = qelcore::threads::GetMainThreadExecutor();
  if (!mainLoop) return false;
  mainLoop->Post([] {
    if (runningDialog) runningDialog->OnCancelRequest();
  });
  return true;
}

}  // namespace ozrin
