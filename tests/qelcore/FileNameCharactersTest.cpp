/*
 * Checks the in-place replacement of characters that portable file names may not contain, and its
 * report of whether the text changed. A table covers typical names and edge cases, then a second
 * test goes through every 16-bit code unit.
 */
#include <qelcore/utility/FileNameCharacters.h>

#include <string_view>

#include <gtest/gtest.h>

namespace qelcore::utility {
namespace {

TEST(ReplaceIllegalFileNameCharactersTest, ReplacesThePortableSetInPlace) {
  struct Case {
    const char* name;
    UString text;
    char16_t replacement;
    UString expected;
    bool changed;
  } const cases[] = {
      {"empty", u"", u'-', u"", false},
      {"clean name", u"clip 01.mov", u'-', u"clip 01.mov", false},
      {"non-ASCII kept", u"\u00C4rger \u65E5\u672C \U0001F3AC", u'-', u"\u00C4rger \u65E5\u672C \U0001F3AC", false},
      {"path separators", u"a/b\\c", u'-', u"a-b-c", true},
      {"every sign of the set", u"<>:\"/\\|?*", u'_', u"_________", true},
      {"drive-like name", u"C:clip", u'-', u"C-clip", true},
      {"control characters", UString{u'a', 0x00, u'b', 0x09, 0x0A, 0x1F}, u'-', u"a-b---", true},
      {"DEL and space are allowed", UString{u' ', 0x7F}, u'-', UString{u' ', 0x7F}, false},
      {"replacement may be non-ASCII", u"a?b", u'\u2013', u"a\u2013b", true},
      {"replacing a sign by itself changes nothing", u"a?b", u'?', u"a?b", false},
      {"only the other signs change", u"a?b*c", u'?', u"a?b?c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UString name = c.text;
    // The result tells whether the text differs, not whether a sign was found: a?b with ? as the
    // replacement stays the same and gives false.
    EXPECT_EQ(ReplaceIllegalFileNameCharacters(name, c.replacement), c.changed);
    EXPECT_EQ(name, c.expected);
  }
}

TEST(ReplaceIllegalFileNameCharactersTest, ChangesNoOtherCodeUnit) {
  constexpr std::u16string_view kSigns = u"<>:\"/\\|?*";
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  // Surrogates are tried here as single units.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const char16_t c = static_cast<char16_t>(unit);
    const bool illegal = c < 0x20 || kSigns.find(c) != std::u16string_view::npos;
    UString name{u'x', c, u'y'};
    const bool changed = ReplaceIllegalFileNameCharacters(name, u'-');
    // ASSERT ends the test at the first wrong unit instead of printing thousands of failures.
    ASSERT_EQ(changed, illegal) << "U+" << std::hex << static_cast<unsigned>(unit);
    ASSERT_EQ(name, (UString{u'x', illegal ? u'-' : c, u'y'})) << "U+" << std::hex << static_cast<unsigned>(unit);
  }
}

}  // namespace
}  // namespace qelcore::utility
