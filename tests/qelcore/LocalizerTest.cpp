/*
 * Checks how a keyed text such as $$$/Path=Default becomes the text a user sees: its translation
 * if the table has one, else the default after the equals sign, else the text itself. The tests
 * share the one Localizer that Localizer::Get() returns, so a translation added in one test stays
 * until ClearTranslations. Keys must therefore not clash between tests, and the error test needs
 * its key to be untranslated when it starts.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <qelcore/Error.h>
#include <qelcore/config/LocalizedError.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/config/ThrowError.h>
#include <qelcore/utility/Unicode.h>

namespace {

using qelcore::UString;
using qelcore::config::Localizer;

TEST(LocalizerTest, KeysYieldTranslationOrDefaultAndOtherTextItself) {
  Localizer& localizer = Localizer::Get();
  localizer.AddTranslation("$$$/Test/Translated", u"\u00dcbersetzt");
  struct Case {
    std::string_view key;
    std::u16string_view expected;
  };
  // The first equals sign ends the key, so a=b is a whole default. A translation belongs to its
  // exact path: Translated/Deeper does not take the one of Translated.
  const Case cases[] = {
      {"$$$/OZR/Foundation/Ingest/CopyTo=Copy to ", u"Copy to "},
      {"$$$/Test/Translated=Translated", u"\u00dcbersetzt"},
      {"$$$/Test/Translated", u"\u00dcbersetzt"},
      {"$$$/Test/Translated/Deeper=Deeper", u"Deeper"},
      {"$$$/Test/Equals=a=b", u"a=b"},
      {"$$$/Test/Empty=", u""},
      {"$$$/Test/Utf8=Gr\u00f6\u00dfe \u20ac \U0001F3AC", u"Gr\u00f6\u00dfe \u20ac \U0001F3AC"},
      {"$$$/Test/NoDefault", u"$$$/Test/NoDefault"},
      {"Plain text=not a key", u"Plain text=not a key"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    EXPECT_EQ(localizer.Localize(c.key), UString(c.expected));
  }
}

TEST(LocalizerTest, LoadsATranslationTable) {
  Localizer& localizer = Localizer::Get();
  // The last line repeats a key and has no line end: it still counts, and the later entry wins. In
  // the values, backslash n becomes a line break and a doubled backslash a single one, while
  // backslash t stays as written.
  localizer.LoadTranslations(
      "# German\r\n"
      "\r\n"
      "$$$/A/One=Eins\r\n"
      "$$$/A/Two=Zwei\\nZeilen \\\\ \\t\n"
      "$$$/A/Equals=x=y\n"
      "$$$/A/One=Uno");
  EXPECT_EQ(localizer.Localize("$$$/A/One=One"), UString(u"Uno"));
  EXPECT_EQ(localizer.Localize("$$$/A/Two=Two"), UString(u"Zwei\nZeilen \\ \\t"));
  EXPECT_EQ(localizer.Localize("$$$/A/Equals=Equals"), UString(u"x=y"));

  localizer.ClearTranslations();
  EXPECT_EQ(localizer.Localize("$$$/A/One=One"), UString(u"One"));
}

TEST(LocalizerTest, BadTableIsRefusedAndLeavesTheTableUnchanged) {
  Localizer& localizer = Localizer::Get();
  localizer.AddTranslation("$$$/A/Kept", u"kept");
  struct Case {
    std::string_view table;
    std::string_view lineInMessage;
  };
  // In the first two tables a valid entry for Kept comes before the bad line, so a loader that
  // stored entries as it read them would fail the check below.
  const Case cases[] = {
      {"$$$/A/Kept=changed\nno key here\n", "line 2"},
      {"$$$/A/Kept=changed\n$$$/A/NoEquals\n", "line 2"},
      {"A/Kept=changed\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table));
    try {
      localizer.LoadTranslations(c.table);
      ADD_FAILURE() << "table accepted";
    } catch (const qelcore::Error& error) {
      EXPECT_NE(std::string_view(error.what()).find(c.lineInMessage), std::string_view::npos) << error.what();
    }
    EXPECT_EQ(localizer.Localize("$$$/A/Kept=default"), UString(u"kept"));
  }
  EXPECT_THROW(localizer.LoadTranslations("$$$/A/Kept=changed\n$$$/A/Bad=\xff\n"), qelcore::utility::EncodingError);
  EXPECT_EQ(localizer.Localize("$$$/A/Kept=default"), UString(u"kept"));
}

TEST(ThrowErrorTest, ThrowsTheLocalisedTextAndKeepsTheKey) {
  constexpr std::string_view kKey = "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";
  try {
    qelcore::config::ThrowError(kKey);
  } catch (const qelcore::config::LocalizedError& error) {
    EXPECT_STREQ(error.what(), "Invalid type conversion.");
    EXPECT_EQ(error.Key(), kKey);
  }

  // Translations are stored under the part before the equals sign, while the error is thrown with
  // the whole kKey.
  Localizer::Get().AddTranslation("$$$/qelcore/utility/Error/InvalidTypeConversion", u"Ung\u00fcltige Umwandlung.");
  try {
    qelcore::config::ThrowError(kKey);
  } catch (const qelcore::Error& error) {
    EXPECT_STREQ(error.what(), "Ung\xc3\xbcltige Umwandlung.");
    return;
  }
  ADD_FAILURE() << "no error thrown";
}

}  // namespace
