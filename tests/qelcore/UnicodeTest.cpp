/*
 * Converts text between UTF-8 and UTF-16 and checks both ways of treating ill-formed input: by
 * default U+FFFD takes its place, and with kThrow an EncodingError is raised. The widening of
 * ASCII is checked on its own.
 */
#include <qelcore/utility/Unicode.h>

#include <gtest/gtest.h>

namespace qelcore::utility {
namespace {

TEST(UnicodeTest, RoundTripsWellFormedText) {
  const UTF8String samples[] = {"", "clip.mov",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e",
                                "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x8E\xAC film"};
  for (const UTF8String& sample : samples) {
    SCOPED_TRACE(sample);
    const UString wide = UTF8ToUTF16(sample, IllFormed::kThrow);
    EXPECT_EQ(UTF16ToUTF8(wide, IllFormed::kThrow), sample);
  }
  // U+1F3AC lies above U+FFFF: less 0x10000 it is 0xF3AC, whose upper bits 0x3C give 0xD83C and
  // whose lower ten bits 0x3AC give 0xDFAC.
  EXPECT_EQ(UTF8ToUTF16("\xF0\x9F\x8E\xAC"), (UString{0xD83C, 0xDFAC}));
}

TEST(UnicodeTest, IllFormedInputIsReplacedOrRefused) {
  struct Case {
    const char* name;
    std::string utf8;
  } const cases[] = {{"lone continuation byte", "a\x80z"},
                     {"truncated sequence", "a\xE6\x97"},
                     {"overlong encoding", "\xC0\xAF"},
                     {"encoded surrogate", "\xED\xA0\x80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UString replaced = UTF8ToUTF16(c.utf8);
    // Asks for at least one replacement, not for a particular number.
    EXPECT_NE(replaced.find(u'\uFFFD'), UString::npos);
    EXPECT_THROW(UTF8ToUTF16(c.utf8, IllFormed::kThrow), EncodingError);
  }
  const UString unpaired{u'a', 0xD800, u'b'};
  // The literal is split because the hex escape would take the b as a further digit.
  EXPECT_EQ(UTF16ToUTF8(unpaired),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_THROW(UTF16ToUTF8(unpaired, IllFormed::kThrow), EncodingError);
}

TEST(UnicodeTest, AsciiWidensByteForByte) {
  EXPECT_EQ(AsciiToUTF16("OZR", 3), UString(u"OZR"));
  EXPECT_EQ(AsciiToUTF16(std::string_view("a\0b", 3)), (UString{u'a', u'\0', u'b'}));
}

}  // namespace
}  // namespace qelcore::utility
