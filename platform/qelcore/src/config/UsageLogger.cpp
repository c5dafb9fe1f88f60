/*
 * Holds the usage logger of the process in one slot, which Set fills and Get reads; the shared
 * pointer that Get returns keeps a logger alive for its caller after another is installed.
 */
#include <qelcore/config/UsageLogger.h>

#include <utility>

#include <qelcore/utility/ServiceSlot.h>

namespace qelcore::config {
namespace {

// Empty until the host installs a logger.
utility::ServiceSlot<UsageLogger, boost::shared_ptr>& LoggerSlot() {
  static utility::ServiceSlot<UsageLogger, boost::shared_ptr> slot;
  return slot;
}

}  // namespace

UsageEvent::~UsageEvent() = default;
UsageLogger::~UsageLogger() = default;

boost::shared_ptr<UsageLogger> UsageLogger::Get() { return LoggerSlot().Get(); }

void UsageLogger::Set(boost::shared_ptr<UsageLogger> logger) { LoggerSlot().Set(std::move(logger)); }

}  // namespace qelcore::config
