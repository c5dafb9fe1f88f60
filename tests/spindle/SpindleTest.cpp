/*
 * Exercises the process-wide back end that GetSpindle() hands out and SetSpindle() replaces, and
 * the typed preferences reached through it. Tests that go through GetSpindle() share one back end
 * across the program, so those that expect an absent key or an empty project path need earlier
 * tests to have left these unwritten. The tests of persistence, type checks and read-only keys
 * make a MemoryBackEnd of their own and start empty whatever ran before. The last test replaces
 * the shared back end while several threads write to it and read from it.
 */
#include <Spindle/IBackEndPreferences.h>
#include <Spindle/MemoryBackEnd.h>
#include <Spindle/PreferenceKeys.h>
#include <Spindle/SerializeableValue.h>
#include <Spindle/Spindle.h>
#include <Spindle/SpindleHost.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <TraceCapture.h>
#include <gtest/gtest.h>

#include "TestBackEnds.h"

// A second value type, so that type checks can be exercised; the back end
// itself stores only bool.
template <>
struct SPN::SerializeableTypeTagOf<int> {
  // Has to differ from bool's 12, or an int and a bool would pass for the same type; the mismatch
  // test expects this 3 back from the exception.
  static constexpr SPN::SerializeableTypeTag value = 3;
};

namespace {

using qelcore::utility::ImmutableString;
using SPN::SerializeableValue;

// Gives an empty reference when the back end does not offer the interface, which the replacement
// test relies on. The back end itself is dereferenced, so it must not be empty.
TRN::InterfaceRef<SPN::IBackEndPreferences> PreferencesOf(const TRN::InterfaceRef<SPN::ISpindle>& backEnd) {
  return SPN::QueryInterface<SPN::IBackEndPreferences>(*backEnd);
}

TEST(SpindleTest, TheBoolTypeTagIsTwelve) {
  EXPECT_EQ(SerializeableValue<bool>::kTypeTag, 12);
  EXPECT_EQ(SerializeableValue<bool>(true).TypeTag(), 12);
}

TEST(SpindleTest, TheDefaultBackEndStaysTheSameAndAnswersThePreferencesIdentifier) {
  const TRN::InterfaceRef<SPN::ISpindle> first = SPN::GetSpindle();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, SPN::GetSpindle());

  // Spelled out in full instead of taken from kIID, so that a changed identifier fails here.
  const SPN::InterfaceID preferencesID = {0x814DDA28, 0x5B41, 0x4F12, {0xB6, 0x7A, 0x74, 0x50, 0xBF, 0xA3, 0x19, 0x1E}};
  EXPECT_EQ(SPN::IBackEndPreferences::kIID, preferencesID);
  void* raw = nullptr;
  ASSERT_GE(first->QueryInterface(preferencesID, &raw), 0);
  ASSERT_NE(raw, nullptr);
  // Takes over the reference that came with the raw pointer and drops it at the end of the
  // statement. The cast from void* holds only because the pointer was asked for under this very
  // interface's identifier.
  TRN::InterfaceRef<SPN::IBackEndPreferences>::Adopt(static_cast<SPN::IBackEndPreferences*>(raw));

  // Differs from the real identifier in its last byte alone, 0x1F for 0x1E, so a comparison that
  // stops short would wrongly match.
  const SPN::InterfaceID other = {0x814DDA28, 0x5B41, 0x4F12, {0xB6, 0x7A, 0x74, 0x50, 0xBF, 0xA3, 0x19, 0x1F}};
  // Any non-null value will do: the null seen afterwards then proves that the failed query cleared
  // the pointer.
  raw = &raw;
  EXPECT_LT(first->QueryInterface(other, &raw), 0);
  EXPECT_EQ(raw, nullptr);
}

TEST(SpindleTest, PreferencesReadBackWhatWasWrittenAndLeaveTheHolderWhenAbsent) {
  const auto preferences = PreferencesOf(SPN::GetSpindle());
  ASSERT_TRUE(preferences);

  // Starts as true, so that a failed read that reset the holder to false would show.
  SerializeableValue<bool> value(true);
  EXPECT_FALSE(preferences->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, value));
  EXPECT_TRUE(value.Get());

  // The second round writes over a stored false, so replacing a value is covered as well as adding
  // one.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    EXPECT_TRUE(preferences->SetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide,
                                                   SerializeableValue<bool>(stored), true, false));
    // Holds the opposite of what was stored, so the comparison passes only if the read really
    // filled it.
    SerializeableValue<bool> read(!stored);
    EXPECT_TRUE(preferences->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, read));
    EXPECT_EQ(read.Get(), stored);
  }
  // A key not written here stays absent although its neighbour now has a value.
  SerializeableValue<bool> other;
  EXPECT_FALSE(preferences->GetSerializeableValue(SPN::kPrefsCaptioningEnableScanningOnImport, other));
}

TEST(SpindleTest, ThePersistFlagDecidesWhetherAValueIsKept) {
  const TRN::InterfaceRef<SPN::MemoryBackEnd> backEnd(new SPN::MemoryBackEnd);
  SPN::MemoryPreferences& preferences = *backEnd->Preferences();
  const ImmutableString key = SPN::kPrefsCaptioningEnableScanningOnImport;
  EXPECT_FALSE(preferences.IsPersistent(key));
  preferences.SetSerializeableValue(key, SerializeableValue<bool>(true), /*persist=*/false, false);
  EXPECT_FALSE(preferences.IsPersistent(key));
  // The value is the same as before and only the flag changes, so a write that skipped equal
  // values altogether would fail here.
  preferences.SetSerializeableValue(key, SerializeableValue<bool>(true), /*persist=*/true, false);
  EXPECT_TRUE(preferences.IsPersistent(key));
}

TEST(SpindleTest, ValuesOfAnotherTypeAreRefusedBothWays) {
  const TRN::InterfaceRef<SPN::MemoryBackEnd> backEnd(new SPN::MemoryBackEnd);
  SPN::MemoryPreferences& preferences = *backEnd->Preferences();
  const ImmutableString key = ImmutableString::CreateStatic("Test.Number");
  ASSERT_TRUE(preferences.SetSerializeableValue(key, SerializeableValue<int>(7), true, false));

  SerializeableValue<bool> asBool(true);
  // Caught by hand because EXPECT_THROW would not give access to the two tags: 12 for the bool
  // asked for, 3 for the int stored.
  try {
    preferences.GetSerializeableValue(key, asBool);
    FAIL() << "a bool was read from an int";
  } catch (const SPN::exSerializeableTypeMismatch& error) {
    EXPECT_EQ(error.Expected(), 12);
    EXPECT_EQ(error.Found(), 3);
  }
  EXPECT_TRUE(asBool.Get());
  // The last argument is the read-only override; even with it, a stored int does not give way to a
  // bool.
  EXPECT_THROW(preferences.SetSerializeableValue(key, SerializeableValue<bool>(false), true, true),
               SPN::exSerializeableTypeMismatch);

  // The refused write must have left both the type and the 7 in place.
  SerializeableValue<int> asInt;
  ASSERT_TRUE(preferences.GetSerializeableValue(key, asInt));
  EXPECT_EQ(asInt.Get(), 7);
}

TEST(SpindleTest, AReadOnlyKeyTakesAWriteOnlyWithTheOverrideAndWarns) {
  ozr::testing::TraceCapture trace("SPN");

  const TRN::InterfaceRef<SPN::MemoryBackEnd> backEnd(new SPN::MemoryBackEnd);
  SPN::MemoryPreferences& preferences = *backEnd->Preferences();
  const ImmutableString key = SPN::kPrefsMediaCacheFilesSideBySide;
  // Written before the key is locked, since a plain write afterwards is refused.
  preferences.SetSerializeableValue(key, SerializeableValue<bool>(false), true, false);
  preferences.SetReadOnly(key, true);

  // A read-only key is reported by the return value, whereas a wrong type throws.
  EXPECT_FALSE(preferences.SetSerializeableValue(key, SerializeableValue<bool>(true), true, false));
  SerializeableValue<bool> read;
  preferences.GetSerializeableValue(key, read);
  EXPECT_FALSE(read.Get());
  // An override that the value's type refuses overrides nothing, so it does
  // not warn either.
  EXPECT_THROW(preferences.SetSerializeableValue(key, SerializeableValue<int>(1), true, true),
               SPN::exSerializeableTypeMismatch);
  EXPECT_TRUE(trace.Lines().empty());

  EXPECT_TRUE(preferences.SetSerializeableValue(key, SerializeableValue<bool>(true), true, true));
  preferences.GetSerializeableValue(key, read);
  EXPECT_TRUE(read.Get());
  // Compares the whole capture, so the override must warn exactly once and nothing else may have
  // been traced.
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{SPN::OverrideReadOnlyPropertyWarningMessage});
}

TEST(SpindleTest, TheProjectPathTargetKeepsThePath) {
  const auto target = SPN::GetSpindle()->GetProjectPathTarget();
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->GetProjectPath().empty());
  qelcore::UString path = u"/projects/launch.ozrproj";
  target->SetProjectPath(path);
  // Fetches the target anew, which shows that the path outlives the first reference and belongs to
  // the back end.
  EXPECT_EQ(SPN::GetSpindle()->GetProjectPathTarget()->GetProjectPath(), path);
}

TEST(SpindleTest, AnInstalledBackEndReplacesTheDefaultUntilItIsRemoved) {
  // Held to the end of the test: it keeps the old back end alive, so the fresh one cannot turn up
  // at the same address and make the inequality below fail by chance.
  const TRN::InterfaceRef<SPN::ISpindle> builtIn = SPN::GetSpindle();
  PreferencesOf(builtIn)->SetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, SerializeableValue<bool>(true),
                                                true, false);

  // This back end answers every interface query with a null pointer and has no path target, so
  // callers have to cope with both being empty.
  SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new ozr::testing::BackEndWithoutPreferences));
  EXPECT_FALSE(PreferencesOf(SPN::GetSpindle()));
  EXPECT_FALSE(SPN::GetSpindle()->GetProjectPathTarget());

  // Removing it brings a fresh built-in back end, without the old values.
  SPN::SetSpindle({});
  const TRN::InterfaceRef<SPN::ISpindle> fresh = SPN::GetSpindle();
  EXPECT_NE(fresh, builtIn);
  SerializeableValue<bool> value;
  EXPECT_FALSE(PreferencesOf(fresh)->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, value));
  // The earlier reference still works.
  EXPECT_TRUE(PreferencesOf(builtIn)->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, value));
}

TEST(SpindleThreadsTest, ThreadsShareTheBackEndWhileItIsReplaced) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 500;
  std::atomic<bool> stop{false};
  // Captures stop by reference, so the thread has to be joined before this function's locals go.
  std::thread swapper([&] {
    while (!stop.load()) SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new SPN::MemoryBackEnd));
  });
  std::vector<std::future<int>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::async(std::launch::async, [w] {
      int readBack = 0;
      for (int round = 0; round < kRounds; ++round) {
        // Taken once a round and used for both the write and the read, so both reach the same back
        // end even if it is replaced in between. After this statement the preferences reference is
        // all this thread holds.
        const auto preferences = PreferencesOf(SPN::GetSpindle());
        // Neighbouring writers disagree in the same round: in round 0, writer 0 stores true and
        // writer 1 false.
        const bool value = (round + w) % 2 == 0;
        preferences->SetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, SerializeableValue<bool>(value), true,
                                           false);
        SerializeableValue<bool> read;
        // Only the presence of a value is counted; another writer sharing this back end may have
        // changed it since the write above.
        if (preferences->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, read)) ++readBack;
      }
      return readBack;
    }));
  }
  for (auto& writer : writers) {
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(writer.get(), kRounds);
  }
  // Set only after the writers are done, so that replacements go on for as long as they run.
  stop = true;
  swapper.join();
}

}  // namespace
