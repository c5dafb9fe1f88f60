/*
 * Checks the text a UTF16StringStream builds from strings, characters, integers, doubles and
 * floats written with the << operator. Compile-time assertions first settle which argument types
 * the operator takes; the tests then write values and compare str() with the expected UTF-16 text.
 * The number tests are tables, and each row gets a stream of its own, so no text carries over from
 * one row to the next.
 */
#include <qelcore/utility/UTF16StringStream.h>

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace qelcore::utility {
namespace {

// True when the expression compiles for T, so a type the stream refuses can be tested without
// breaking the build. A bool could otherwise promote to int and come out as 1 or 0.
template <class T>
concept Writable = requires(UTF16StringStream& stream, const T& value) {
  stream << value;
};
static_assert(Writable<int> && Writable<double> && Writable<const char*>);
static_assert(!Writable<bool>, "a condition is not written as a number");

TEST(UTF16StringStreamTest, AppendsTextOfEveryKind) {
  UTF16StringStream stream;
  stream << UString(u"Log File Created: ") << u"05/31/2017" << std::u16string_view(u" \u00E9") << u'!' << "\r\n";
  stream.flush();
  // The string_view carries its length, so the zero byte in the middle is kept. Narrow bytes widen
  // one for one: \xE9 and \xFF become the units 0x00E9 and 0x00FF and are not read as UTF-8.
  // U+1F3AC arrives as two units.
  stream << std::string_view("a\0b", 3) << '-' << "\xE9\xFF" << std::string("std") << u"\U0001F3AC";
  EXPECT_EQ(stream.str(), (UString(u"Log File Created: 05/31/2017 \u00E9!\r\n") +
                           UString{u'a', u'\0', u'b', u'-', 0xE9, 0xFF, u's', u't', u'd', 0xD83C, 0xDFAC}));
}

TEST(UTF16StringStreamTest, WritesIntegersOfEveryWidthInDecimal) {
  struct Case {
    const char* name;
    UString written;
    UString expected;
  };
  // The generic parameter keeps the argument's own type, so int8_t{-128} reaches the stream as an
  // eight-bit value and not as an int.
  const auto write = [](auto value) {
    UTF16StringStream stream;
    stream << value;
    return stream.str();
  };
  const Case cases[] = {
      {"zero", write(0), u"0"},
      {"negative int", write(-42), u"-42"},
      {"int8 is a number", write(std::int8_t{-128}), u"-128"},
      {"uint8 is a number", write(std::uint8_t{255}), u"255"},
      {"short", write(short{-32768}), u"-32768"},
      {"unsigned short", write(std::uint16_t{65535}), u"65535"},
      {"largest unsigned 32-bit", write(std::numeric_limits<std::uint32_t>::max()), u"4294967295"},
      {"smallest int32", write(std::numeric_limits<std::int32_t>::min()), u"-2147483648"},
      {"smallest int64", write(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
      {"largest uint64", write(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615"},
      {"size_t", write(std::size_t{1000000}), u"1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

TEST(UTF16StringStreamTest, WritesDoublesInTheirShortestExactForm) {
  struct Case {
    double value;
    UString expected;
  } const cases[] = {
      {0.0, u"0"},
      {-2.5, u"-2.5"},
      {0.1, u"0.1"},
      {1.0 / 3.0, u"0.3333333333333333"},
      {1e20, u"1e+20"},
      {-2.2250738585072014e-308, u"-2.2250738585072014e-308"},
      {std::numeric_limits<double>::max(), u"1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), u"inf"},
      {std::numeric_limits<double>::quiet_NaN(), u"nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    UTF16StringStream stream;
    stream << c.value;
    EXPECT_EQ(stream.str(), c.expected);
  }
}

TEST(UTF16StringStreamTest, WritesFloatsInTheirOwnShortestForm) {
  // A float is not widened first: 0.1f as a double would read
  // "0.10000000149011612".
  struct Case {
    float value;
    UString expected;
  } const cases[] = {
      {0.1f, u"0.1"},
      {-2.5f, u"-2.5"},
      {0.75f, u"0.75"},
      {1.0f / 3.0f, u"0.33333334"},
      {std::numeric_limits<float>::max(), u"3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), u"1e-45"},
      {-std::numeric_limits<float>::infinity(), u"-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    UTF16StringStream stream;
    stream << c.value;
    EXPECT_EQ(stream.str(), c.expected);
  }
}

TEST(UTF16StringStreamTest, TakingTheTextOutLeavesTheStreamGoing) {
  UTF16StringStream stream;
  EXPECT_EQ(stream.str(), u"");
  stream << u"clip_" << 7u;
  EXPECT_EQ(stream.size(), 6u);
  // The result is a string of its own holding the six units of clip_7, so the append below changes
  // the stream but not this one.
  const UString first = stream.str();
  stream << ".mp4";
  EXPECT_EQ(first, u"clip_7");
  EXPECT_EQ(stream.str(), u"clip_7.mp4");
  EXPECT_EQ(stream.size(), 10u);
}

}  // namespace
}  // namespace qelcore::utility
