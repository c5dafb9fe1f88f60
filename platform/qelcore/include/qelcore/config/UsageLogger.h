#pragma once

#include <boost/shared_ptr.hpp>

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::config {

// One event of the usage log, made by UsageLogger::NewEvent. Its maker
// decides what happens to it (store, batch or send) once the last reference
// is dropped.
class QELCORE_API UsageEvent {
 public:
  virtual ~UsageEvent();

  // Attaches a named text value to the event.
  virtual void SetAttribute(const UTF8String& name, const UTF8String& value) = 0;

 protected:
  UsageEvent() = default;
  UsageEvent(const UsageEvent&) = delete;
  UsageEvent& operator=(const UsageEvent&) = delete;
};

// The process's usage logger: records what features are used. The host
// installs one with Set; until then, and after Set with an empty pointer, Get
// returns an empty pointer and nothing is logged. Get and Set are safe from
// any thread; which threads may use a logger is the logger's own affair.
class QELCORE_API UsageLogger {
 public:
  virtual ~UsageLogger();

  // Makes an event of `category` named `eventName` about `subject`, with an
  // integer `value` whose meaning depends on the category.
  virtual boost::shared_ptr<UsageEvent> NewEvent(const UTF8String& category, int value, const UTF8String& eventName,
                                                 const UTF8String& subject) = 0;

  static boost::shared_ptr<UsageLogger> Get();
  static void Set(boost::shared_ptr<UsageLogger> logger);

 protected:
  UsageLogger() = default;
  UsageLogger(const UsageLogger&) = delete;
  UsageLogger& operator=(const UsageLogger&) = delete;
};

}  // namespace qelcore::config
