#include <ozr/foundation/OZRAppUtils.h>

#include <boost/shared_ptr.hpp>

#include <qelcore/config/UsageLogger.h>

namespace OZR::foundation::AppUtils {

bool LogImportedProjectDocID(const UTF8String& docID, const UTF8String& sourceName) {
  const boost::shared_ptr<qelcore::config::UsageLogger> logger = qelcore::config::UsageLogger::Get();
  if (!logger) return false;
  const boost::shared_ptr<qelcore::config::UsageEvent> event = logger->NewEvent("QEL", 0, "add_source", docID);
  // A logger may decline to make the event (switched off, full, ...).
  if (!event) return false;
  event->SetAttribute("source", sourceName);
  return true;
}

}  // namespace OZR::foundation::AppUtils
