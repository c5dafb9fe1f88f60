#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <qelcore/config/UsageLogger.h>

namespace {

using qelcore::UTF8String;
using qelcore::config::UsageEvent;
using qelcore::config::UsageLogger;

// Keeps what it is told, in the form "category/value/name/subject" and
// "name=value" per event.
class RecordingLogger : public UsageLogger {
 public:
  struct Event : UsageEvent {
    std::string header;
    std::vector<std::string> attributes;
    void SetAttribute(const UTF8String& name, const UTF8String& value) override {
      attributes.push_back(std::string(name) + "=" + std::string(value));
    }
  };

  boost::shared_ptr<UsageEvent> NewEvent(const UTF8String& category, int value, const UTF8String& eventName,
                                         const UTF8String& subject) override {
    auto event = boost::make_shared<Event>();
    event->header =
        std::string(category) + "/" + std::to_string(value) + "/" + std::string(eventName) + "/" + std::string(subject);
    events.push_back(event);
    return event;
  }

  std::vector<boost::shared_ptr<Event>> events;
};

// The logger is the process's: each test takes out the one it installed, so
// the next test finds none installed.
class UsageLoggerTest : public ::testing::Test {
 protected:
  void TearDown() override { UsageLogger::Set(nullptr); }
};

TEST_F(UsageLoggerTest, EmptyUntilAHostInstallsOne) { EXPECT_FALSE(UsageLogger::Get()); }

TEST_F(UsageLoggerTest, InstalledLoggerMakesTheEventsAndCanBeRemoved) {
  auto logger = boost::make_shared<RecordingLogger>();
  UsageLogger::Set(logger);
  ASSERT_EQ(UsageLogger::Get().get(), logger.get());

  UsageLogger::Get()->NewEvent("QEL", 0, "add_source", "doc-1")->SetAttribute("source", "Camera A");
  ASSERT_EQ(logger->events.size(), 1u);
  EXPECT_EQ(logger->events[0]->header, "QEL/0/add_source/doc-1");
  EXPECT_EQ(logger->events[0]->attributes, std::vector<std::string>{"source=Camera A"});

  UsageLogger::Set(nullptr);
  EXPECT_FALSE(UsageLogger::Get());
  EXPECT_EQ(logger.use_count(), 1);
}

// A logger's destructor may itself ask for the logger: the registry lets go of
// the old one outside its lock.
TEST_F(UsageLoggerTest, ReplacedLoggerIsReleasedOutsideTheRegistryLock) {
  struct AskingLogger : RecordingLogger {
    explicit AskingLogger(bool* sawReplacement) : sawReplacement(sawReplacement) {}
    ~AskingLogger() override { *sawReplacement = UsageLogger::Get() != nullptr; }
    bool* sawReplacement;
  };
  bool sawReplacement = false;
  UsageLogger::Set(boost::make_shared<AskingLogger>(&sawReplacement));
  UsageLogger::Set(boost::make_shared<RecordingLogger>());
  EXPECT_TRUE(sawReplacement);
}

}  // namespace
