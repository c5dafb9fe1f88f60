/*
 * Tests of the usage record written when a project is imported, checked through a logger that
 * keeps everything it is asked for. LogImportedProjectDocID takes the installed logger, asks it
 * for an event, sets the source attribute on it and reports whether an event was made. The
 * recording logger stores each event's data in its own list, so the data can be read after the
 * event is gone. The logger slot is global, and reference counts show that a call keeps neither
 * the logger nor the event.
 */
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <ozr/foundation/OZRAppUtils.h>
#include <qelcore/config/UsageLogger.h>

namespace {

using OZR::foundation::UTF8String;

struct RecordedEvent {
  std::string category;
  int value;
  std::string eventName;
  std::string subject;
  std::vector<std::pair<std::string, std::string>> attributes;
};

class RecordingEvent final : public qelcore::config::UsageEvent {
 public:
  explicit RecordingEvent(RecordedEvent& record) : record_(record) {}
  // Appends instead of overwriting, so an attribute set twice or an unexpected extra one makes the
  // comparison in the test fail.
  void SetAttribute(const UTF8String& name, const UTF8String& value) override {
    record_.attributes.emplace_back(std::string(name), std::string(value));
  }

 private:
  RecordedEvent& record_;
};

// Keeps what it is asked to make, and a weak reference to each event so a test
// can see that the caller dropped it.
class RecordingUsageLogger final : public qelcore::config::UsageLogger {
 public:
  boost::shared_ptr<qelcore::config::UsageEvent> NewEvent(const UTF8String& category, int value,
                                                          const UTF8String& eventName,
                                                          const UTF8String& subject) override {
    // Comes before anything is stored, so a throwing logger leaves no record behind.
    if (throwOnNewEvent) throw std::runtime_error("usage log unavailable");
    if (makesNoEvent) return {};
    // The record starts with no attributes; the event made from it fills them in later through its
    // reference.
    records.push_back({std::string(category), value, std::string(eventName), std::string(subject), {}});
    auto event = boost::make_shared<RecordingEvent>(records.back());
    events.push_back(event);
    return event;
  }

  bool throwOnNewEvent = false;
  bool makesNoEvent = false;  // a logger that declines to make the event
  std::deque<RecordedEvent> records;  // stable: each event refers to its record
  // Weak, because a strong reference here would keep each event alive and hide whether the caller
  // let it go.
  std::vector<boost::weak_ptr<qelcore::config::UsageEvent>> events;
};

class UsageRecordTest : public ::testing::Test {
 protected:
  // Empties the global slot, so that the next test starts without a logger even if this one
  // stopped early.
  ~UsageRecordTest() override { qelcore::config::UsageLogger::Set({}); }
};

TEST_F(UsageRecordTest, WithoutALoggerNothingIsRecorded) {
  EXPECT_FALSE(OZR::foundation::AppUtils::LogImportedProjectDocID("doc-1", "project.ozrproj"));
  // A logger installed afterwards has seen nothing.
  const auto logger = boost::make_shared<RecordingUsageLogger>();
  qelcore::config::UsageLogger::Set(logger);
  // Takes the logger out again, so the call below has to return false and must not reach a logger
  // that was installed earlier.
  qelcore::config::UsageLogger::Set({});
  EXPECT_FALSE(OZR::foundation::AppUtils::LogImportedProjectDocID("doc-1", "project.ozrproj"));
  EXPECT_TRUE(logger->records.empty());
}

TEST_F(UsageRecordTest, RecordsOneAddSourceEvent) {
  const auto logger = boost::make_shared<RecordingUsageLogger>();
  qelcore::config::UsageLogger::Set(logger);
  const struct {
    const char* docID;
    const char* sourceName;
  } cases[] = {{"xmp.did:0f5e-41c2", "Interview project"},
               {"", "drop"},
               {"doc", ""},
               {"", ""},
               {"doc-\xC3\xA9t\xC3\xA9", "Projekt \xC3\xBC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.docID);
    // Events refer to these records, so clearing them relies on the previous case's event being
    // gone, which that case checked at its end.
    logger->records.clear();
    logger->events.clear();
    EXPECT_TRUE(OZR::foundation::AppUtils::LogImportedProjectDocID(c.docID, c.sourceName));
    ASSERT_EQ(logger->records.size(), 1u);
    const RecordedEvent& event = logger->records.front();
    EXPECT_EQ(event.category, "QEL");
    EXPECT_EQ(event.value, 0);
    EXPECT_EQ(event.eventName, "add_source");
    EXPECT_EQ(event.subject, c.docID);
    // Exactly one attribute is expected, and it is present even when the source name is empty.
    EXPECT_EQ(event.attributes, (std::vector<std::pair<std::string, std::string>>{{"source", c.sourceName}}));
    EXPECT_TRUE(logger->events.front().expired()) << "the event was dropped before return";
  }
  // A reference kept by any of the calls in the loop would push the count above 2.
  EXPECT_EQ(logger.use_count(), 2) << "only the test and the logger slot hold the logger";
}

// An empty event is a normal answer from a logger: the call returns false, as it does without a
// logger, and sets no attribute.
TEST_F(UsageRecordTest, ALoggerThatMakesNoEventGivesFalse) {
  const auto logger = boost::make_shared<RecordingUsageLogger>();
  logger->makesNoEvent = true;
  qelcore::config::UsageLogger::Set(logger);
  EXPECT_FALSE(OZR::foundation::AppUtils::LogImportedProjectDocID("doc", "source"));
  EXPECT_EQ(logger.use_count(), 2) << "the logger reference was released";
}

TEST_F(UsageRecordTest, LoggerExceptionsPassThrough) {
  const auto logger = boost::make_shared<RecordingUsageLogger>();
  logger->throwOnNewEvent = true;
  qelcore::config::UsageLogger::Set(logger);
  // The exception has to reach the caller; it is not turned into a false result.
  EXPECT_THROW(OZR::foundation::AppUtils::LogImportedProjectDocID("doc", "source"), std::runtime_error);
  EXPECT_EQ(logger.use_count(), 2) << "the logger reference was released on the way out";
}

}  // namespace
