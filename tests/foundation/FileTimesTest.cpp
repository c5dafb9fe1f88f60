/*
 * Checks the creation and modification times read from real files against calendar text in UTC.
 * Each modification stamp is set with utimensat, read back with statx, and compared both with a
 * literal and with a text made by gmtime_r, so an error in one expectation does not hide one in
 * the code. DateTime values are compared through Text, which puts every field the tests use into
 * one string. The fixture's time zone matters: in UTC a mistaken local conversion would pass
 * unnoticed.
 */
#include <ozr/foundation/OZRFileUtils.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <FileBytes.h>
#include <TempHome.h>
#include <gtest/gtest.h>
#include <qelcore/utility/Unicode.h>

namespace {

namespace fs = std::filesystem;
using OZR::foundation::AppUtils::FileUtils::DateTime;
using OZR::foundation::AppUtils::FileUtils::GetCreationTime;
using OZR::foundation::AppUtils::FileUtils::GetModificationTime;
using OZR::foundation::AppUtils::FileUtils::kFileAttributesUnreadable;

// Runs each test in a zone east of UTC, so a conversion to local time would
// show.
class FileTimesTest : public ozr::testing::TempHomeTest {
 protected:
  // The C library takes up a changed TZ on tzset, so the two calls go together, here and in
  // TearDown.
  void SetUp() override {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

OZR::foundation::UString ToUString(const fs::path& path) { return qelcore::utility::UTF8ToUTF16(path.string()); }

// The kind comes first, then the date and time, so one string comparison covers all eight fields
// and a failure prints them together.
std::string Text(const DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %04d-%02u-%02u %02u:%02u:%02u.%03d", t.kind, t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return text;
}

// The calendar text of a time stamp in UTC, worked out apart from the code
// under test (gmtime_r).
std::string ExpectedText(std::int64_t seconds, std::uint32_t nanoseconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[64];
  // The leading 2 is the kind expected of a time that was read. tm_year counts from 1900 and
  // tm_mon from 0, hence the additions. The division cuts to whole milliseconds: 999999999 ns
  // gives 999, not a carry into the next second.
  std::snprintf(text, sizeof text, "2 %04d-%02d-%02d %02d:%02d:%02d.%03u", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, nanoseconds / 1000000);
  return text;
}

// The file's creation time as the header defines it, from statx directly.
statx_timestamp CreationStamp(const struct statx& status) {
  // The mask tells whether the file system supplied a birth time; without one, the earlier of the
  // change and modification times stands in, with nanoseconds deciding between equal seconds.
  if (status.stx_mask & STATX_BTIME) return status.stx_btime;
  const bool changeFirst = status.stx_ctime.tv_sec != status.stx_mtime.tv_sec
                               ? status.stx_ctime.tv_sec < status.stx_mtime.tv_sec
                               : status.stx_ctime.tv_nsec < status.stx_mtime.tv_nsec;
  return changeFirst ? status.stx_ctime : status.stx_mtime;
}

TEST_F(FileTimesTest, AFileWrittenAfterItWasMadeHasBothTimesInUTC) {
  struct Case {
    timespec modification;
    const char* expected;
  };
  // The stamp {-1, 999999999} is one nanosecond before 1970, as nanoseconds count forward from the
  // second even when it is negative. 2147483648 is 2^31, one more than a signed 32-bit second
  // count can hold.
  const Case cases[] = {
      {{1496329200, 250000000}, "2 2017-06-01 15:00:00.250"},  // midnight of 2 June in Tokyo
      {{0, 0}, "2 1970-01-01 00:00:00.000"},
      {{951827696, 789000000}, "2 2000-02-29 12:34:56.789"},
      {{-1, 999999999}, "2 1969-12-31 23:59:59.999"},
      {{2147483648LL, 1000000}, "2 2038-01-19 03:14:08.001"},
  };
  const fs::path file = home() / "clip.mov";
  ozr::testing::WriteFileBytes(file, "made");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ozr::testing::WriteFileBytes(file, "written later");
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, c.modification};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct statx status;
    ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &status), 0);

    DateTime modified;
    ASSERT_EQ(GetModificationTime(ToUString(file), &modified), 0);
    EXPECT_EQ(Text(modified), c.expected);
    EXPECT_EQ(Text(modified), ExpectedText(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec));

    DateTime created;
    ASSERT_EQ(GetCreationTime(ToUString(file), &created), 0);
    const statx_timestamp creation = CreationStamp(status);
    EXPECT_EQ(Text(created), ExpectedText(creation.tv_sec, creation.tv_nsec));
    // utimensat cannot set the birth time, so it stays at the moment the test made the file and
    // differs from every stamp in the table. The check is skipped without a birth time, because
    // the fallback equals the modification time for stamps in the past.
    if (status.stx_mask & STATX_BTIME) EXPECT_NE(Text(created), Text(modified));
  }
}

TEST_F(FileTimesTest, AFolderHasTimesToo) {
  DateTime created;
  EXPECT_EQ(GetCreationTime(ToUString(home()), &created), 0);
  EXPECT_EQ(created.kind, 2);
}

TEST_F(FileTimesTest, APathWhoseAttributesCannotBeReadLeavesTheTimeAlone) {
  // A lone surrogate has no UTF-8 form, so the path names no file, not even
  // the one whose name holds U+FFFD in its place.
  ozr::testing::WriteFileBytes(home() / "lone\xEF\xBF\xBD", "x");
  // The explicit length 3 keeps the embedded null in the path; without it the string would end
  // after "a".
  const OZR::foundation::UString paths[] = {ToUString(home() / "missing.mov"), ToUString(home() / "missing" / "x"), u"",
                                            OZR::foundation::UString(u"a\0b", 3),
                                            ToUString(home() / "lone") + u"\xD800"};
  for (const auto& path : paths) {
    SCOPED_TRACE(qelcore::utility::UTF16ToUTF8(path).c_str());
    DateTime time;
    // Recognisable values, so that a failed call that cleared or partly filled the time would show
    // in the text below.
    time.kind = 7, time.year = 1999, time.millisecond = 5;
    EXPECT_EQ(GetCreationTime(path, &time), kFileAttributesUnreadable);
    EXPECT_EQ(GetModificationTime(path, &time), kFileAttributesUnreadable);
    EXPECT_EQ(Text(time), "7 1999-00-00 00:00:00.005");
  }
  EXPECT_EQ(kFileAttributesUnreadable, -1609629695);
}

}  // namespace
