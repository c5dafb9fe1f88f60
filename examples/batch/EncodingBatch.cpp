/*
 * Encodes a list of sources with one preset under a progress dialog, one at a time or several at
 * once. The main thread runs the dialog and its loop, while the batch's thread, alone or through
 * workers, takes sources from a shared counter, claims each output name, encodes, logs and records
 * the result. Naming state belongs to the main thread, so the other threads post tasks to its loop
 * and wait for them. That loop must therefore keep running until the batch has ended. The dialog
 * is attached before the start, and the outcome is read after the join.
 */
#include "EncodingBatch.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <boost/intrusive_ptr.hpp>
#include <boost/pointer_cast.hpp>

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

#include "../host/HostFiles.h"
#include "../host/HostText.h"
#include "BatchShownJob.h"
#include "EscapedName.h"
#include "JobParallelism.h"
#include "MediaEncode.h"
#include "OutputPlacement.h"

namespace ozrin {
namespace {

using OZR::foundation::LogFile;
using OZR::foundation::AppUtils::PathUtils::UniqueName;

// The dialog of the batch that RunEncodingBatch runs now; main thread only.
OZR::foundation::OZRBatchProgressDialog* runningDialog = nullptr;

// The counter is raised before use, so the first batch gets "ozrin-batch.1"; the stations of its
// jobs extend that name, as in "ozrin-batch.1.job.2".
qelcore::utility::ImmutableString NewBatchStation() {
  static std::atomic<unsigned> serial{0};
  return qelcore::utility::ImmutableString::CreateStatic("ozrin-batch." + std::to_string(++serial));
}

// The line of a job's outcome in the logs, and the logs it goes to.
std::pair<std::string, unsigned> OutcomeRecord(const JobReport& job) {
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

// The lines of a job's notices, each naming the source: one for each stream
// of the source left out, then one for the damage of the source.
std::string NoticeLines(const JobReport& job) {
  // Each line starts with its own line break so that it can follow an outcome; RecordJob cuts the
  // first break off when the notices stand alone.
  std::string lines;
  for (const media::LeftOutStream& stream : job.streamsLeftOut)
    lines += "\r\nLeft out the " + stream.stream + " of \"" + job.source + "\": " + stream.reason;
  if (!job.damage.empty()) lines += "\r\nWarning for \"" + job.source + "\": " + job.damage;
  return lines;
}

// The record of a job's result in the logs, and the logs it goes to: one line
// of the outcome, then its notices.
std::pair<std::string, unsigned> LogRecord(const JobReport& job) {
  auto [record, destinations] = OutcomeRecord(job);
  return {record + NoticeLines(job), destinations};
}

// The sizes of the sources, 0 for one that cannot be asked.
std::vector<std::uint64_t> SourceSizes(const std::vector<std::string>& sources) {
  std::vector<std::uint64_t> sizes;
  // A size is kept even when it is 0, so that a job's index finds its own source in this list.
  for (const std::string& source : sources) sizes.push_back(RegularFileSize(source));
  return sizes;
}

}  // namespace

// The members after request_ read it, not the moved-from parameter, and so depend on its being
// declared first. The job count is held between 1 and the number of sources: 8 jobs for 3 sources
// become 3, and with no sources the upper bound is still 1, as std::clamp needs a range that is
// not reversed.
EncodingBatch::EncodingBatch(BatchRequest request, boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> mainLoop)
    : request_(std::move(request)),
      preset_(MakeKilnPreset(request_.preset)),
      mainLoop_(std::move(mainLoop)),
      station_(NewBatchStation()),
      parallelJobs_(std::clamp(request_.jobs == 0 ? DefaultParallelJobs() : request_.jobs, 1u,
                               std::max(1u, static_cast<unsigned>(request_.sources.size())))) {}

// Destroying a joinable std::thread ends the program, so a started batch must have been through
// WaitUntilFinished by now.
EncodingBatch::~EncodingBatch() = default;

void EncodingBatch::Start() {
  thread_ = std::thread([this] { Run(); });
}

void EncodingBatch::WaitUntilFinished() {
  if (!thread_.joinable()) return;
  // Joining without running the loop would deadlock whenever a job waits in RunOnMainThread. The
  // flag is set by a task on this same loop, so it needs no lock.
  mainLoop_->RunUntil([this] { return finished_; });
  thread_.join();
}

// Reads jobs_ without recordMutex_, which holds only once the batch's thread is joined. After a
// cancel the list may be shorter than the job count, as sources never taken have no report.
BatchOutcome EncodingBatch::Outcome() const {
  return {jobs_, static_cast<unsigned>(request_.sources.size()), cancelRequested_.load()};
}

// The task and the error are captured by reference, which works because the caller stays blocked
// until the gate opens. The gate is shared instead, so it outlives a caller that wakes and returns
// while Open is still finishing. Meant for the batch's own threads: the main thread would be
// waiting for its own loop.
void EncodingBatch::RunOnMainThread(const std::function<void()>& task) {
  auto done = std::make_shared<qelcore::threads::Gate>(false);
  std::exception_ptr error;
  mainLoop_->Post([&task, &error, done] {
    // An exception must not escape into the loop, and the gate must open after a failure too, or
    // the caller would wait forever.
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

void EncodingBatch::Cancel() {
  // The flag is set before the lock is taken, and RunEncode tests it under the same lock. An
  // encode is thus either in running_ and cancelled here, or sees the flag and never starts. With
  // one job at a time running_ stays empty, and the flag only stops further sources from being
  // taken.
  cancelRequested_ = true;
  qelcore::threads::MutexLock lock(runningMutex_);
  for (const auto& encode : running_) encode->Cancel();
}

void EncodingBatch::RemoveLeftoverPartials() {
  std::vector<std::filesystem::path> folders;
  for (const std::string& source : request_.sources) {
    if (cancelRequested_) return;
    try {
      RunOnMainThread([&] {
        // Names the output as RunJob will, but only to learn its folder; nothing is claimed here.
        const qelcore::UString output = UniqueName::GenerateAutomaticFileName(
            PathText(source), request_.preset.extension, {}, PathText(request_.outputFolder), {}, {});
        folders.push_back(std::filesystem::path(PathBytes(output)).parent_path());
      });
    } catch (const std::exception&) {
      // Its job names its output again and fails saying why.
    }
  }
  // std::unique drops only neighbouring duplicates, hence the sort: A, B, A becomes A, A, B and
  // then A, B.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<std::string> extensions;
  // The extensions of all built-in presets are passed, since a leftover may come from a run with a
  // different preset.
  for (const BuiltInPreset& preset : BuiltInPresets()) extensions.push_back(Utf8(preset.extension));
  for (const std::filesystem::path& folder : folders) RemoveUnheldPartialFiles(folder, extensions);
}

void EncodingBatch::Run() {
  const auto began = BatchProgress::Clock::now();
  // Both optionals are filled before any job runs, because the jobs dereference them without
  // checking.
  progress_.emplace(SourceSizes(request_.sources), began);
  lineCadence_.emplace(began);
  RemoveLeftoverPartials();
  if (parallelJobs_ == 1) {
    RunJobs();
  } else {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < parallelJobs_; ++i) workers.emplace_back([this] { RunJobs(); });
    for (std::thread& worker : workers) worker.join();
  }
  // Jobs that run at once are recorded as they end, say 2, 1, 3, and are put back in source order
  // here. The workers are joined, so neither jobs_ nor logsWritten_ needs the lock.
  std::sort(jobs_.begin(), jobs_.end(), [](const JobReport& a, const JobReport& b) { return a.number < b.number; });
  // Two empty lines part this batch's records from the next batch's.
  if (logsWritten_) LogFile::GetInstance()->AddNewLineSeperator(logsWritten_);
  if (!cancelRequested_) TRN::StationUtils::BroadcastMessage(station_, TRN::OperationCompleteMessage());
  // Must stay the last step: once the flag is set, the main thread goes on to join this thread and
  // read the results.
  mainLoop_->Post([this] { finished_ = true; });
}

void EncodingBatch::RunJobs() {
  // The atomic increment gives each index to one worker only. Every worker that runs out still
  // raises the counter once, so 4 workers on 5 sources leave it at 9. A source taken before a
  // cancel still gets its report.
  for (unsigned index; !cancelRequested_ && (index = nextSource_++) < request_.sources.size();) {
    RecordJob(RunJob(index));
    // Ended, however: its share of the batch is done.
    progress_->End(index);
    if (parallelJobs_ > 1) ReportParallelProgress();
  }
}

void EncodingBatch::RecordJob(JobReport job) {
  auto [record, destinations] = LogRecord(job);
  LogFile::GetInstance()->WriteToLog(Utf16(record), true, destinations, 0);
  // The error log gets the notices of a job that its record does not reach.
  if (const std::string notices = NoticeLines(job); !notices.empty() && !(destinations & LogFile::kLogToErrorLog)) {
    // Only an encoded job comes here, as the records of failed and cancelled jobs already go to
    // the error log. The cut removes the leading "\r\n".
    LogFile::GetInstance()->WriteToLog(Utf16(notices.substr(2)), true, LogFile::kLogToErrorLog, 0);
    destinations |= LogFile::kLogToErrorLog;
  }
  // Held across the callback, which keeps its calls one at a time but makes the other workers wait
  // while it runs. The callback sees the report before it is moved into the list.
  qelcore::threads::MutexLock lock(recordMutex_);
  logsWritten_ |= destinations;
  if (request_.onJobEnd) request_.onJobEnd(job);
  jobs_.push_back(std::move(job));
}

std::string EncodingBatch::JobLabel(unsigned index) const {
  return EscapedName(std::filesystem::path(request_.sources[index]).filename().string()) + " (" +
         std::to_string(index + 1) + " of " + std::to_string(request_.sources.size()) + ")";
}

JobReport EncodingBatch::RunJob(unsigned index) {
  JobReport job;
  job.number = index + 1;
  job.count = static_cast<unsigned>(request_.sources.size());
  job.source = request_.sources[index];
  job.presetName = request_.preset.name;
  const auto started = std::chrono::steady_clock::now();
  // Returns a copy of the report as filled so far, so every other field must be set before the
  // call. The seconds include naming the output and any wait for the main thread.
  const auto finish = [&](JobReport::Outcome outcome, std::string error) {
    job.outcome = outcome;
    job.error = std::move(error);
    job.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return job;
  };

  qelcore::UString output;
  bool writtenByAnotherJob = false;
  try {
    // Naming, the check and the claim form one main-thread task, so no other job can claim the
    // same path between them.
    RunOnMainThread([&] {
      namespace AppUtils = OZR::foundation::AppUtils;
      output = UniqueName::GenerateAutomaticFileName(PathText(job.source), request_.preset.extension, {},
                                                     PathText(request_.outputFolder), {}, {});
      output = AppUtils::AppendPresetNameUtils::AppendPresetNameIfNecessary(output, true, preset_);
      // Without numbering, two sources may name one output: the job that
      // claimed it first keeps it.
      writtenByAnotherJob = std::find(outputsInHand_.begin(), outputsInHand_.end(), output) != outputsInHand_.end();
      // Leaves only the task. The claim belongs to the other job, so the failure below must not
      // release it.
      if (writtenByAnotherJob) return;
      UniqueName::AddName(output);
      outputsInHand_.push_back(output);
    });
  } catch (const std::exception& error) {
    return finish(JobReport::Outcome::kFailed, std::string("cannot name the output: ") + error.what());
  }
  job.output = PathBytes(output);
  if (writtenByAnotherJob)
    return finish(JobReport::Outcome::kFailed, "cannot write " + job.output + ": another job of this batch writes it");
  // A name that is taken (the preferences may say not to number names) fails
  // the job now, before its source is read, rather than after a whole encode.
  if (std::string taken = OutputAlreadyThere(job.output); !taken.empty()) {
    // From the claim onwards, each way out has to release the name, or it would stay taken after
    // the job.
    ReleaseOutput(output);
    return finish(JobReport::Outcome::kFailed, std::move(taken));
  }

  JobReport::Outcome outcome = JobReport::Outcome::kFailed;
  std::string error;
  try {
    OZR::foundation::AppUtils::CheckInstallCodec(preset_);
    media::OutputSettings settings = request_.preset.output;
    settings.threads = EncoderThreadsPerJob(parallelJobs_);
    const std::string description = "Encoding " + JobLabel(index);
    TRN::InterfaceRef<EncodingJob> encode(
        new EncodingJob(qelcore::utility::ImmutableString::CreateStatic(std::string(station_.View()) + ".job." +
                                                                        std::to_string(job.number)),
                        Utf16(description), std::move(settings), job.source, job.output,
                        [this, index](double encoded, double total, std::uint64_t frames) {
                          // The progress is stored first so that the reports after it include this
                          // step. This runs on the encode's thread.
                          progress_->Update(index, encoded, total, frames);
                          if (parallelJobs_ > 1) ReportParallelProgress();
                          ReportProgressLine();
                        }));
    RunEncode(index, encode);
    // The encode has ended by now, so its result no longer changes. One that was never started
    // still holds its initial kCancelled.
    const EncodeResult& result = encode->Result();
    job.bytes = result.bytesWritten;
    job.streamsLeftOut = result.streamsLeftOut;
    job.damage = result.damage;
    error = result.error;
    outcome = result.status == EncodeResult::Status::kDone     ? JobReport::Outcome::kEncoded
              : result.status == EncodeResult::Status::kFailed ? JobReport::Outcome::kFailed
                                                               : JobReport::Outcome::kCancelled;
  } catch (const std::exception& exception) {
    error = exception.what();
  }
  ReleaseOutput(output);
  return finish(outcome, std::move(error));
}

void EncodingBatch::ReleaseOutput(const qelcore::UString& output) {
  RunOnMainThread([&] {
    // The output must be in the list, since erasing the end iterator is undefined.
    outputsInHand_.erase(std::find(outputsInHand_.begin(), outputsInHand_.end(), output));
    UniqueName::DeleteName(output);
  });
}

void EncodingBatch::RunEncode(unsigned index, const TRN::InterfaceRef<EncodingJob>& encode) {
  if (parallelJobs_ == 1) {
    {
      // The lock is dropped before the encode begins: its progress reports take the same mutex,
      // and this thread would hold it until the encode ended.
      qelcore::threads::MutexLock lock(progressMutex_);
      inProgress_.push_back(index);
    }
    // The dialog shows the job within the whole batch.
    TRN::InterfaceRef<TRN::IBatchOperation> shown(new BatchShownJob(
        encode, index,
        qelcore::utility::ImmutableString::CreateStatic(std::string(encode->GetMessageStation().View()) + ".shown"),
        *progress_));
    dialog_->BeginSubOperationSync(shown);
    encode->WaitUntilEnded();
    qelcore::threads::MutexLock lock(progressMutex_);
    inProgress_.erase(std::find(inProgress_.begin(), inProgress_.end(), index));
    return;
  }
  {
    // Covers the test, the entry in the list and the start together, so a cancel cannot fall
    // between them and miss this encode.
    qelcore::threads::MutexLock lock(runningMutex_);
    if (cancelRequested_) return;  // never started: the job counts as cancelled
    running_.push_back(encode);
    encode->Start();
  }
  {
    qelcore::threads::MutexLock lock(progressMutex_);
    inProgress_.push_back(index);
    ReportFilesInProgress();
  }
  // Waits with neither mutex held, as Cancel and the progress reports need them meanwhile.
  encode->WaitUntilEnded();
  {
    qelcore::threads::MutexLock lock(runningMutex_);
    running_.erase(std::find(running_.begin(), running_.end(), encode));
  }
  qelcore::threads::MutexLock lock(progressMutex_);
  inProgress_.erase(std::find(inProgress_.begin(), inProgress_.end(), index));
  ReportFilesInProgress();
}

void EncodingBatch::ReportParallelProgress() {
  // The fraction is read and sent under one lock, so a worker cannot send an older, smaller share
  // after a newer one. If the description last went out at 10.0 s, a report at 10.4 s sends the
  // fraction alone and one at 11.0 s sends both.
  qelcore::threads::MutexLock lock(progressMutex_);
  TRN::StationUtils::BroadcastMessage(station_, TRN::UpdateOperationProgressMessage(progress_->Fraction()));
  if (BatchProgress::Clock::now() - lastDescription_ >= std::chrono::seconds(1)) ReportFilesInProgress();
}

void EncodingBatch::ReportFilesInProgress() {
  // Happens when the last file has ended, or when an encode reports before RunEncode has listed
  // it.
  if (inProgress_.empty()) return;
  const auto now = BatchProgress::Clock::now();
  lastDescription_ = now;
  std::vector<std::string> labels;
  for (const unsigned index : inProgress_) labels.push_back(JobLabel(index));
  // A speed is given only for a single file; with several, the description gets none.
  const std::optional<double> speed =
      inProgress_.size() == 1 ? progress_->JobPace(inProgress_.front()).speed : std::nullopt;
  TRN::StationUtils::BroadcastMessage(
      station_, TRN::UpdateOperationDescriptionMessage(
                    Utf16(DialogDescription(labels, speed, progress_->SecondsLeft(progress_->Fraction(), now)))));
}

void EncodingBatch::ReportProgressLine() {
  if (!request_.onProgressLine) return;
  const auto now = BatchProgress::Clock::now();
  qelcore::threads::MutexLock lock(progressMutex_);
  if (!lineCadence_->Due(now)) return;
  std::vector<JobInHand> jobs;
  for (const unsigned index : inProgress_) jobs.push_back({JobLabel(index), progress_->JobPace(index)});
  const float fraction = progress_->Fraction();
  request_.onProgressLine(ProgressLine(fraction, progress_->SecondsLeft(fraction, now), jobs));
}

BatchOutcome RunEncodingBatch(BatchRequest request) {
  auto mainLoop = boost::dynamic_pointer_cast<qelcore::threads::AsyncEventLoopAdaptor>(
      OZR::foundation::OZRSharedAsyncExecutor::GetInstance());
  if (!mainLoop) throw std::logic_error("the library's main thread has no event loop");
  // Both texts are built before the request is moved into the batch.
  const qelcore::UString title = Utf16("Ozrin: " + request.preset.name);
  const qelcore::UString firstDescription = Utf16("Preparing " + std::to_string(request.sources.size()) + " jobs");
  TRN::InterfaceRef<EncodingBatch> batch(new EncodingBatch(std::move(request), mainLoop));
  boost::intrusive_ptr<OZR::foundation::OZRBatchProgressDialog> dialog(
      new OZR::foundation::OZRBatchProgressDialog(nullptr, title, firstDescription, batch));
  batch->AttachDialog(dialog.get());
  runningDialog = dialog.get();
  bool completed = false;
  try {
    completed = dialog->BeginBatchOperation();
  } catch (...) {
    // Cleared before the loop runs again in WaitUntilFinished, so a cancel request handled there
    // finds no dialog. The wait must come before the rethrow, because the batch's thread uses the
    // dialog that unwinding lets go.
    runningDialog = nullptr;
    batch->Cancel();
    batch->WaitUntilFinished();
    throw;
  }
  runningDialog = nullptr;
  batch->WaitUntilFinished();
  BatchOutcome outcome = batch->Outcome();
  outcome.completed = completed;
  return outcome;
}

bool CancelRunningBatch() {
  const auto mainLoop = qelcore::threads::GetMainThreadExecutor();
  if (!mainLoop) return false;
  mainLoop->Post([] {
    // The pointer is tested when the task runs, not when the cancel is asked for, which keeps it
    // on the main thread without a lock. The true returned below means only that the request was
    // posted.
    if (runningDialog) runningDialog->OnCancelRequest();
  });
  return true;
}

}  // namespace ozrin
