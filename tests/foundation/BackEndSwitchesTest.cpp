/*
 * Tests the settings that CPreferences shares with the Spindle back end, and how the two sides are
 * brought into line. Initialize settles the cache placement between the preferences file and the
 * back end, while the caption switch is settled when it is read or set. The back end has to be
 * installed before Initialize, which already needs its preferences, and each successful start is
 * paired with Terminate. The last tests cover the XMP export bits and the project path handed to
 * the back end.
 */
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <optional>

#include <Spindle/IBackEndPreferences.h>
#include <Spindle/MemoryBackEnd.h>
#include <Spindle/PreferenceKeys.h>
#include <Spindle/SpindleHost.h>
#include <TRN/Exception.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include "../spindle/TestBackEnds.h"

#include "PrefsTestSupport.h"

namespace {

using namespace OZR::foundation;
using ozr::testing::PrefsWithGroup;
using ozr::testing::WritePropListFile;
using qelcore::proplist::PropList;
using SPN::SerializeableValue;

// Installs a fresh in-memory back end and keeps a reference to inspect it; the
// base fixture puts back the built-in one at the end.
class BackEndSwitchesTest : public ozr::testing::FoundationHomeTest {
 protected:
  // The back end is in place before any test body runs, so values can be put into it ahead of
  // Initialize.
  void SetUp() override {
    FoundationHomeTest::SetUp();
    SPN::SetSpindle(backEnd_);
  }

  SPN::MemoryPreferences& BackEndPrefs() { return *backEnd_->Preferences(); }
  // Returns nullopt for a key the back end does not hold, which keeps "never set" apart from a
  // stored false.
  std::optional<bool> BackEndValue(qelcore::utility::ImmutableString key) {
    SerializeableValue<bool> value;
    if (!BackEndPrefs().GetSerializeableValue(key, value)) return std::nullopt;
    return value.Get();
  }
  std::optional<bool> OurValue(const std::string& key) {
    // Left without a value on purpose of the check below: it is read only after GetBool has
    // reported success.
    bool value;
    if (!CPreferences::GetInstance().mAppPrefs->GetBool(key, value)) return std::nullopt;
    return value;
  }

  // This reference keeps the object alive for inspection even after a test installs another back
  // end.
  const TRN::InterfaceRef<SPN::MemoryBackEnd> backEnd_{new SPN::MemoryBackEnd};
};

// The order of precedence is the back end's value, then the one in our file, then false. With true
// in the file and false in the back end, both sides end up false and the file is rewritten; with
// true in the file and nothing in the back end, the back end receives true.
TEST_F(BackEndSwitchesTest, TheBackEndsCachePlacementWinsElseItReceivesOurs) {
  const struct {
    std::optional<bool> inFile;
    std::optional<bool> inBackEnd;
    bool expected;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {false, std::nullopt, false},
      {true, std::nullopt, true},
      {std::nullopt, true, true},
      {false, true, true},
      {true, false, false},
      {true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << (c.inFile ? int(*c.inFile) : -1) << ", back end "
                                    << (c.inBackEnd ? int(*c.inBackEnd) : -1));
    // Each case needs an empty back end, because the value pushed by the previous case would win
    // over the file.
    SPN::SetSpindle(TRN::InterfaceRef<SPN::MemoryBackEnd>(new SPN::MemoryBackEnd));
    const auto backEnd = SPN::QueryInterface<SPN::IBackEndPreferences>(*SPN::GetSpindle());
    if (c.inBackEnd)
      backEnd->SetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, SerializeableValue<bool>(*c.inBackEnd), true,
                                     false);
    WritePropListFile(PrefsFilePath(), PrefsWithGroup([&](PropList& g) {
                        if (c.inFile) g.SetBool("CacheSideBySideKey", *c.inFile);
                      }));
    // Taken before Initialize, so that any write during the run shows up as a difference.
    const std::string before = ozr::testing::ReadFileBytes(PrefsFilePath());

    Initialize();
    EXPECT_EQ(OurValue(kCacheSideBySideKey), c.expected);
    SerializeableValue<bool> pushed;
    ASSERT_TRUE(backEnd->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, pushed));
    EXPECT_EQ(pushed.Get(), c.expected);
    // The file is examined only after shutdown, so a save at any point between start and end is
    // covered.
    Terminate();

    // The file is written only when the value that was loaded (false when
    // absent) had to change.
    if (c.inFile.value_or(false) == c.expected) {
      EXPECT_EQ(ozr::testing::ReadFileBytes(PrefsFilePath()), before);
    } else {
      // Starts as the opposite of the expected value, so a read that leaves it untouched cannot
      // pass the comparison.
      bool saved = !c.expected;
      EXPECT_TRUE(
          ozr::testing::ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetBool("CacheSideBySideKey", saved));
      EXPECT_EQ(saved, c.expected);
    }
  }
}

// With no value on either side, false is pushed to the back end, and as a persistent value.
TEST_F(BackEndSwitchesTest, OurPushedValueIsKeptByTheBackEnd) {
  Initialize();
  EXPECT_EQ(BackEndValue(SPN::kPrefsMediaCacheFilesSideBySide), false);
  EXPECT_TRUE(BackEndPrefs().IsPersistent(SPN::kPrefsMediaCacheFilesSideBySide));
  Terminate();
}

// Reading the switch does not store anything on our side: the default true is found in the back
// end while our key stays absent. Only the setter gives us a value, and from then on that value
// decides.
TEST_F(BackEndSwitchesTest, CaptionsDefaultToOnAndTheSetterWritesBothSides) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_EQ(OurValue(kIncludeCaptionsOnImport), std::nullopt);
  EXPECT_TRUE(preferences.GetIncludeCaptionsOnImport());
  EXPECT_EQ(BackEndValue(SPN::kPrefsCaptioningEnableScanningOnImport), true);
  EXPECT_EQ(OurValue(kIncludeCaptionsOnImport), std::nullopt);

  preferences.SetIncludeCaptionsOnImport(false);
  EXPECT_EQ(BackEndValue(SPN::kPrefsCaptioningEnableScanningOnImport), false);
  EXPECT_EQ(OurValue(kIncludeCaptionsOnImport), false);
  EXPECT_TRUE(BackEndPrefs().IsPersistent(SPN::kPrefsCaptioningEnableScanningOnImport));

  // Ours answers now, whatever the back end holds.
  BackEndPrefs().SetSerializeableValue(SPN::kPrefsCaptioningEnableScanningOnImport, SerializeableValue<bool>(true),
                                       true, false);
  EXPECT_FALSE(preferences.GetIncludeCaptionsOnImport());
  Terminate();
}

// The setter does not fail on a locked key. It leaves the back end at true and still records our
// false, so the two sides may differ afterwards.
TEST_F(BackEndSwitchesTest, AReadOnlyBackEndKeyIsNotOverridden) {
  BackEndPrefs().SetSerializeableValue(SPN::kPrefsCaptioningEnableScanningOnImport, SerializeableValue<bool>(true),
                                       true, false);
  // Locked after the value is stored, since a read-only key is not meant to take a new one.
  BackEndPrefs().SetReadOnly(SPN::kPrefsCaptioningEnableScanningOnImport, true);
  Initialize();
  CPreferences::GetInstance().SetIncludeCaptionsOnImport(false);
  EXPECT_EQ(BackEndValue(SPN::kPrefsCaptioningEnableScanningOnImport), true);
  EXPECT_EQ(OurValue(kIncludeCaptionsOnImport), false);
  Terminate();
}

TEST_F(BackEndSwitchesTest, ABackEndWithoutPreferencesStopsStartUpAndTheCaptionSwitch) {
  SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new ozr::testing::BackEndWithoutPreferences));
  EXPECT_THROW(Initialize(), TRN::NullInterfaceException);
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_THROW(preferences.GetIncludeCaptionsOnImport(), TRN::NullInterfaceException);
  EXPECT_THROW(preferences.SetIncludeCaptionsOnImport(true), TRN::NullInterfaceException);
  // The failed setter left no value behind, so the back end is reached before our side is written.
  EXPECT_EQ(OurValue(kIncludeCaptionsOnImport), std::nullopt);

  // A value of our own needs no back end to be read.
  preferences.mAppPrefs->SetBool(kIncludeCaptionsOnImport, false);
  // False is the opposite of the caption default, so this answer can only come from our own value.
  EXPECT_FALSE(preferences.GetIncludeCaptionsOnImport());
  Terminate();
}

// Only the two lowest bits matter, that is, options & 3. The value 10 is 8 + 2, so bit 1 is set
// and export stays on; 4 and 8 have both bits clear and switch it off, just like 0.
TEST_F(BackEndSwitchesTest, XMPExportIsOffExactlyWhenBitsZeroAndOneAreClear) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_FALSE(preferences.IsXMPExportDisabled()) << "default 10";
  const struct {
    unsigned int options;
    bool disabled;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {8, true}, {10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    preferences.mAppPrefs->SetUInt(kXMPExportOptions, c.options);
    EXPECT_EQ(preferences.IsXMPExportDisabled(), c.disabled);
  }
  // Without the key the default of 10 applies again, which means export is on.
  preferences.mAppPrefs->Remove(kXMPExportOptions);
  EXPECT_FALSE(preferences.IsXMPExportDisabled());
  Terminate();
}

TEST_F(BackEndSwitchesTest, TheProjectPathReachesTheBackEnd) {
  UString path = u"/projects/trailer.ozrproj";
  CPreferences::SetCurrentProjectPath(path);
  EXPECT_EQ(backEnd_->GetProjectPathTarget()->GetProjectPath(), path);

  // The back end is looked up at the time of the call, so the replacement is noticed at once and
  // its lack of preferences raises the exception.
  SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new ozr::testing::BackEndWithoutPreferences));
  EXPECT_THROW(CPreferences::SetCurrentProjectPath(path), TRN::NullInterfaceException);
}

}  // namespace
