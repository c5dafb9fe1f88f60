/*
 * Checks filling numbered placeholders in UTF-16 text and lower-casing such text by full Unicode
 * rules. Most cases stand in tables whose rows pair an input with the exact result, and a trace
 * names the failing row. Separate tests cover values passed straight in the call and a result
 * longer than its input.
 */
#include <qelcore/utility/StringUtils.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/utility/Unicode.h>

namespace qelcore::utility {
namespace {

// Gives the text as UTF-8, so that a failure message can stream it to a narrow output.
std::string Printable(const UString& text) { return std::string(UTF16ToUTF8(text)); }

// A placeholder is an at sign and exactly one digit, so "@10" with the values a and b reads as
// "@1" followed by a plain 0 and gives "b0". The text is walked once: "@0 @1" with the values "@1"
// and "b" gives "@1 b", where replacing one number after another would give "b b".
TEST(ReplaceInStringTest, FillsNumberedPlaceholdersInOnePass) {
  struct Case {
    const char* name;
    std::u16string_view format;
    std::vector<std::u16string_view> values;
    std::u16string_view expected;
  } const cases[] = {
      {"first value", u"@0 files", {u"12"}, u"12 files"},
      {"no placeholder", u"plain text", {u"x"}, u"plain text"},
      {"empty format", u"", {u"x"}, u""},
      {"repeated placeholder", u"@0/@0", {u"a"}, u"a/a"},
      {"placeholders out of order", u"@1 of @0", {u"3", u"7"}, u"7 of 3"},
      {"placeholder without a value stays", u"@0 and @2", {u"a", u"b"}, u"a and @2"},
      {"no values at all", u"@0", {}, u"@0"},
      {"one digit only", u"@10", {u"a", u"b"}, u"b0"},
      {"at sign at the end", u"50@", {u"x"}, u"50@"},
      {"at sign before a letter", u"a@b.c", {u"x"}, u"a@b.c"},
      {"doubled at sign", u"@@0", {u"x"}, u"@x"},
      {"inserted text is not expanded again", u"@0 @1", {u"@1", u"b"}, u"@1 b"},
      {"value naming itself", u"[@0]", {u"@0"}, u"[@0]"},
      {"empty value", u"[@0]", {u""}, u"[]"},
      {"non-ASCII text", u"\u00C4 @0 \U0001F3AC", {u"\u03A3"}, u"\u00C4 \u03A3 \U0001F3AC"},
      {"all ten", u"@9@8@7@6@5@4@3@2@1@0", {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}, u"9876543210"},
      {"an eleventh value is ignored",
       u"@9@0",
       {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"},
       u"90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceInString(UString(c.format), c.values), c.expected);
  }
}

// The values may be of mixed kinds in one call: a UString, a literal and a view. The last check
// makes sure that the format passed in keeps its placeholders.
TEST(ReplaceInStringTest, TakesValuesListedInTheCall) {
  const UString format(u"@0 of @1 (@2)");
  const UString count(u"3");
  EXPECT_EQ(ReplaceInString(UString(u"@0 files"), count), u"3 files");
  EXPECT_EQ(ReplaceInString(format, count, u"12", std::u16string_view(u"clips")), u"3 of 12 (clips)");
  EXPECT_EQ(format, u"@0 of @1 (@2)");
}

// Some rows need more than a table from one code unit to another: a capital sigma becomes U+03C2
// at the end of a word but U+03C3 elsewhere, and a supplementary-plane letter is a pair of
// surrogates that must be mapped together.
TEST(ToLowerCaseTest, MapsFullUnicodeCase) {
  struct Case {
    const char* name;
    UString text;
    UString expected;
  } const cases[] = {
      {"empty", u"", u""},
      {"ASCII file name", u"CLIP.MP4", u"clip.mp4"},
      {"already lower case, digits and signs", u"take_02 (v1).mov", u"take_02 (v1).mov"},
      {"Latin-1 umlauts", u"\u00C4\u00D6\u00DC", u"\u00E4\u00F6\u00FC"},
      {"capital sharp s", u"STRA\u1E9EE", u"stra\u00DFe"},
      {"Greek final sigma", u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},
      {"Greek sigma inside a word", u"\u03A3\u0391", u"\u03C3\u03B1"},
      {"Cyrillic", u"\u041A\u0418\u041D\u041E", u"\u043A\u0438\u043D\u043E"},
      {"dotted capital I grows to two code units", u"\u0130STANBUL", u"i\u0307stanbul"},
      {"title-case digraph", u"\u01C5", u"\u01C6"},
      {"supplementary-plane letter", u"\U00010400\U00010401", u"\U00010428\U00010429"},
      {"unpaired surrogate kept", UString{u'A', 0xD800, u'B'}, UString{u'a', 0xD800, u'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UString lower = ToLowerCase(c.text);
    EXPECT_EQ(lower, c.expected) << Printable(lower);
  }
}

TEST(ToLowerCaseTest, GrowsPastTheInputLength) {
  // Every U+0130 takes two code units in lower case, so the result is twice
  // as long as the input.
  const UString text(5000, u'\u0130');
  const UString lower = ToLowerCase(text);
  // Must stop the test on a wrong size, since the loop reads two code units at a time.
  ASSERT_EQ(lower.size(), 10000u);
  for (std::size_t i = 0; i < lower.size(); i += 2) {
    ASSERT_EQ(lower[i], u'i') << i;
    ASSERT_EQ(lower[i + 1], u'\u0307') << i;
  }
}

}  // namespace
}  // namespace qelcore::utility
