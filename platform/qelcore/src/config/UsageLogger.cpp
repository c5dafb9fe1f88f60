#include <qelcore/config/UsageLogger.h>

#include <mutex>
#include <utility>

namespace qelcore::config {
namespace {

struct InstalledLogger {
  std::mutex mutex;
  boost::shared_ptr<UsageLogger> logger;  // guarded by mutex
};

// Never destroyed, so that code running at exit may still ask.
InstalledLogger& Installed() {
  static InstalledLogger* const installed = new InstalledLogger();
  return *installed;
}

}  // namespace

UsageEvent::~UsageEvent() = default;
UsageLogger::~UsageLogger() = default;

boost::shared_ptr<UsageLogger> UsageLogger::Get() {
  InstalledLogger& installed = Installed();
  std::lock_guard<std::mutex> lock(installed.mutex);
  return installed.logger;
}

void UsageLogger::Set(boost::shared_ptr<UsageLogger> logger) {
  InstalledLogger& installed = Installed();
  boost::shared_ptr<UsageLogger> previous;
  {
    std::lock_guard<std::mutex> lock(installed.mutex);
    previous = std::exchange(installed.logger, std::move(logger));
  }
  // `previous` goes here, outside the lock, so that its destructor may call Get or Set.
}

}  // namespace qelcore::config
