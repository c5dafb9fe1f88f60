/*
 * Runs one table of durations through SecondsToHHMMSS and SecondsToHHMMSSString, so that the
 * numeric split and the clock text are held to the same rows. Both tests preload the outputs with
 * 7.5, which no row expects, so a field left unwritten fails. Fractions are dropped rather than
 * rounded, and an input that is negative, not finite or 2^64 and above gives zeros.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <ozr/foundation/OZRAppUtils.h>

namespace {

namespace AppUtils = OZR::foundation::AppUtils;

struct DurationCase {
  double totalSeconds;
  double hours;
  double minutes;
  double seconds;
  const char16_t* text;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two rows tell the split from the printing: 15461882283661 is 4294967301 * 3600 + 61, so the
// hours output holds 4294967301 while the text shows 4294967301 - 2^32 = 5.
const DurationCase kDurations[] = {
    {0.0, 0, 0, 0, u"00:00:00"},
    {59.9, 0, 0, 59, u"00:00:59"},
    {61, 0, 1, 1, u"00:01:01"},
    {3599, 0, 59, 59, u"00:59:59"},
    {3600, 1, 0, 0, u"01:00:00"},
    {86399, 23, 59, 59, u"23:59:59"},
    {360000, 100, 0, 0, u"100:00:00"},
    {0.4, 0, 0, 0, u"00:00:00"},
    {1.999, 0, 0, 1, u"00:00:01"},
    {36000, 10, 0, 0, u"10:00:00"},
    {35999.99, 9, 59, 59, u"09:59:59"},
    // The largest duration below 2^64 seconds.
    {18446744073709549568.0, 5124095576030430, 26, 8, u"2023406814:26:08"},
    // The hours field is printed from the low 32 bits of the hour count.
    {15461882283661.0, 4294967301, 1, 1, u"5:01:01"},
    // Outside the domain: all zeros.
    {-0.0, 0, 0, 0, u"00:00:00"},
    {-0.5, 0, 0, 0, u"00:00:00"},
    {-61, 0, 0, 0, u"00:00:00"},
    {-kInfinity, 0, 0, 0, u"00:00:00"},
    {kInfinity, 0, 0, 0, u"00:00:00"},
    {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, u"00:00:00"},
    {18446744073709551616.0, 0, 0, 0, u"00:00:00"},
    {1e300, 0, 0, 0, u"00:00:00"},
};

TEST(DurationsTest, SplitsIntoWholeHoursMinutesAndSeconds) {
  for (const DurationCase& c : kDurations) {
    SCOPED_TRACE(testing::Message() << "totalSeconds " << c.totalSeconds);
    double total = c.totalSeconds;
    // Stale values in the outputs must be overwritten, on the early path too.
    double hours = 7.5, minutes = 7.5, seconds = 7.5;
    AppUtils::SecondsToHHMMSS(total, hours, minutes, seconds);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(seconds, c.seconds);
    // NaN is unequal to itself, so that row needs isnan on both sides.
    EXPECT_TRUE(std::isnan(c.totalSeconds) ? std::isnan(total) : total == c.totalSeconds) << "input left alone";
  }
}

TEST(DurationsTest, FormatsAsClockText) {
  for (const DurationCase& c : kDurations) {
    SCOPED_TRACE(testing::Message() << "totalSeconds " << c.totalSeconds);
    double total = c.totalSeconds;
    double hours = 7.5, minutes = 7.5, seconds = 7.5;
    // The string form must fill the three outputs as well as return the text.
    EXPECT_EQ(AppUtils::SecondsToHHMMSSString(total, hours, minutes, seconds), c.text);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(seconds, c.seconds);
  }
}

}  // namespace
