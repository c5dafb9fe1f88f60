/*
 * Tests of two text helpers: one picks and fills a singular or plural text for a number, the other
 * folds a list into its distinct items with their counts. Tables fix the exact wording of edge
 * cases. The fold is also compared with a simple linear version on generated lists, which covers
 * lengths and repeats that the table does not.
 */
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ozr/foundation/OZRStringUtils.h>
#include <qelcore/utility/UTF16StringStream.h>
#include <qelcore/utility/Unicode.h>

namespace {

namespace StringUtils = OZR::foundation::AppUtils::StringUtils;
using OZR::foundation::UString;

// Only n = 1 selects the singular, so 0 takes the plural and gives "0 files". The flag matters for
// the singular alone: with n = 1, "@0 file" becomes "1 file" when it is true and stays "@0 file"
// when it is false.
TEST(StringUtilsTest, GetStringForN) {
  const UString oneFile = u"one file";
  const UString files = u"@0 files";
  const UString numbered = u"@0 file";
  const struct {
    unsigned int n;
    // A reference, so the strings it is bound to have to be named locals that outlive the table.
    const UString& singular;
    bool replaceInSingular;
    const char16_t* expected;
  } cases[] = {
      {1, oneFile, false, u"one file"},
      {1, oneFile, true, u"one file"},
      {0, oneFile, false, u"0 files"},
      {0, oneFile, true, u"0 files"},
      {2, oneFile, false, u"2 files"},
      {12, oneFile, false, u"12 files"},
      {1000000, oneFile, true, u"1000000 files"},
      {4294967295u, oneFile, false, u"4294967295 files"},
      {1, numbered, true, u"1 file"},
      {1, numbered, false, u"@0 file"},
      {3, numbered, false, u"3 files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", replaceInSingular " << c.replaceInSingular);
    EXPECT_EQ(StringUtils::GetStringForN(c.n, c.singular, files, c.replaceInSingular), c.expected);
  }
}

// Every "@0" is filled, not just the first, while "@1" stays as it is. A text without a
// placeholder comes back unchanged.
TEST(StringUtilsTest, GetStringForNFillsOnlyThePlaceholder) {
  EXPECT_EQ(StringUtils::GetStringForN(5, u"", u"files", true), u"files");
  EXPECT_EQ(StringUtils::GetStringForN(5, u"", u"@0 of @0 (@1)", true), u"5 of 5 (@1)");
  EXPECT_EQ(StringUtils::GetStringForN(0, u"", u"", true), u"");
}

// Items appear in order of first occurrence, and a count is added only above 1: x, y, x gives
// "x(2), y". Comparison is exact, so case and spaces separate items, and an empty item is counted
// like the others: two of them give "(2)".
TEST(StringUtilsTest, GetSummaryString) {
  const struct {
    std::vector<UString> items;
    const char16_t* expected;
  } cases[] = {
      {{}, u""},
      {{u"x"}, u"x"},
      {{u"x", u"y", u"x"}, u"x(2), y"},
      {{u"a", u"a", u"a"}, u"a(3)"},
      {{u"x", u"X"}, u"x, X"},
      {{u"", u""}, u"(2)"},
      {{u"b", u"", u"a", u"b"}, u"b(2), , a"},
      {{u"a ", u"a", u" a"}, u"a , a,  a"},
      {{u"clip.mov", u"ÉTÉ", u"été", u"clip.mov", u"été"}, u"clip.mov(2), ÉTÉ, été(2)"},
      // Surrogate pairs are compared code unit by code unit like everything else.
      {{u"\U0001F3AC", u"\U0001F3AC", u"\U0001F3AD"}, u"\U0001F3AC(2), \U0001F3AD"},
      // Past the point where the search switches to the hash index.
      {{u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"1", u"10", u"9", u"11"},
       u"1(2), 2, 3, 4, 5, 6, 7, 8, 9(2), 10(2), 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << qelcore::utility::UTF16ToUTF8(c.expected));
    EXPECT_EQ(StringUtils::GetSummaryString(c.items), c.expected);
  }
}

// The fold as a plain scan of the entries found so far.
UString LinearSummary(const std::vector<UString>& items) {
  // Kept in order of first occurrence, which is also the order of the output.
  std::vector<std::pair<UString, std::uint32_t>> entries;
  for (const UString& item : items) {
    bool found = false;
    for (auto& entry : entries) {
      if (entry.first == item) {
        ++entry.second;
        found = true;
        break;
      }
    }
    if (!found) entries.emplace_back(item, 1);
  }
  qelcore::utility::UTF16StringStream text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text << u", ";
    text << entries[i].first;
    if (entries[i].second > 1) text << u'(' << entries[i].second << u')';
  }
  return text.str();
}

TEST(StringUtilsTest, SummaryMatchesAPlainScanOnRandomLists) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    // Lengths start at 0 to include the empty list, and at most 40 names for up to 120 items make
    // repeats common.
    const int length = std::uniform_int_distribution<int>(0, 120)(random);
    const int distinct = std::uniform_int_distribution<int>(1, 40)(random);
    std::vector<UString> items;
    for (int i = 0; i < length; ++i) {
      const int name = std::uniform_int_distribution<int>(0, distinct - 1)(random);
      // Names that differ only in case, or by a trailing space, are distinct.
      UString item = qelcore::utility::AsciiToUTF16(std::string(1, static_cast<char>('a' + name % 26)));
      // Numbers 0 to 25 give small letters and 26 to 39 give capitals: 2 becomes "c" and 28
      // becomes "C".
      if (name >= 26) item = qelcore::utility::AsciiToUTF16(std::string(1, static_cast<char>('A' + name % 26)));
      // Multiples of 3 get the space, so 3 becomes "d " with a trailing space.
      if (name % 3 == 0) item += u' ';
      items.push_back(std::move(item));
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_EQ(StringUtils::GetSummaryString(items), LinearSummary(items));
  }
}

}  // namespace
