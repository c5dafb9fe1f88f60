/*
 * Tests the functions that add "_<preset name>" to an output path and that strip it again to get
 * the base path back. Tables of cases drive the calls; where numbering matters, files are made
 * under HOME and names are claimed through UniqueName, so a path can be taken in either way.
 * Preferences decide whether the suffix and the number are added, so a test sets them before it
 * calls. The tests also watch the preset's reference count, on normal return and after an
 * exception.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Kiln/SimplePreset.h>
#include <TRN/InterfaceRef.h>
#include <TRN/PathUtils.h>
#include <TRN/RefCounted.h>
#include <ozr/foundation/OZRAppendPresetNameUtils.h>
#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/utility/Unicode.h>

#include "NamingTestSupport.h"

namespace {

namespace Suffix = OZR::foundation::AppUtils::AppendPresetNameUtils;
using OZR::foundation::kAppendPresetNameToFilename;
using OZR::foundation::kIncrementOutputFilePath;
using OZR::foundation::AppUtils::PathUtils::UniqueName;
using qelcore::UString;

using AppendPresetNameTest = ozr::testing::NamingTest;

// What the function returned, and the references on the preset at that moment:
// still inside the caller's expression, where the argument itself may live.
struct Outcome {
  UString path;
  // Stays 0 when there is no preset, as nothing can be counted then.
  std::uint32_t referencesAtReturn = 0;
};

// Each case runs with its own preference value and its own preset. Where a suffix was added in
// front of the extension, the result is also sent back through GetBaseOutputFilePath, so the two
// functions are held to the same idea of where the suffix starts.
TEST_F(AppendPresetNameTest, AddsTheSuffixWhenAskedFor) {
  // The expected paths below spell the separator out, so another separator would make the whole
  // table meaningless; ASSERT stops the test here instead of failing case by case.
  ASSERT_EQ(Suffix::GetAppendPresetNameSeparator(), u"_");
  struct Case {
    const char* label;
    UString path;
    bool keepExtension;
    // An empty string is a different case from none: it still creates a preset, whose name is then
    // empty.
    std::optional<UString> presetName;  // none: an empty reference
    bool suppressesSuffix;
    bool preferenceOn;
    UString expected;
  };
  // The extension starts at the last dot of the file name: "/out/clip.tar.gz" becomes
  // "/out/clip.tar_HD.gz". A dot in a folder does not count, so "/out.v2/clip" has no extension
  // and the suffix goes to its end. In the name "Web: 16/9?" the colon, the slash and the question
  // mark each turn into a dash while the spaces stay, which gives "Web- 16-9-".
  const Case cases[] = {
      {"before the extension", u"/out/clip.mp4", true, u"HD 1080p", false, true, u"/out/clip_HD 1080p.mp4"},
      {"after the extension", u"/out/clip.mp4", false, u"HD 1080p", false, true, u"/out/clip.mp4_HD 1080p"},
      {"path without extension", u"/out/clip", true, u"HD", false, true, u"/out/clip_HD"},
      {"a dot in a folder name only", u"/out.v2/clip", true, u"HD", false, true, u"/out.v2/clip_HD"},
      {"only the last extension kept", u"/out/clip.tar.gz", true, u"HD", false, true, u"/out/clip.tar_HD.gz"},
      {"illegal characters of the name become dashes", u"/out/clip.mp4", true, u"Web: 16/9?", false, true,
       u"/out/clip_Web- 16-9-.mp4"},
      {"non-ASCII name kept", u"/out/clip.mp4", true, u"\u00c9t\u00e9 \u2192 4K", false, true,
       u"/out/clip_\u00c9t\u00e9 \u2192 4K.mp4"},
      {"suppressed suffix", u"/out/clip.mp4", true, u"HD", true, true, u"/out/clip.mp4"},
      {"preference off", u"/out/clip.mp4", true, u"HD", false, false, u"/out/clip.mp4"},
      {"empty preset name", u"/out/clip.mp4", true, u"", false, true, u"/out/clip.mp4"},
      {"empty path", u"", true, u"HD", false, true, u""},
      {"empty preset reference", u"/out/clip.mp4", true, std::nullopt, false, true, u"/out/clip.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set in each round, because the "preference off" case would otherwise run with the value left
    // by the case before it.
    SetPreference(kAppendPresetNameToFilename, c.preferenceOn);
    TRN::InterfaceRef<Kiln::SimplePreset> preset;
    // Without a name the reference stays null, and the call below has to cope with that and return
    // the path as it came.
    if (c.presetName)
      preset = Kiln::SimplePreset::Create({.name = *c.presetName, .suppressesPresetNameSuffix = c.suppressesSuffix});
    // The body runs while the call that produced `path` is still part of the same full expression.
    // A by-value argument may be destroyed only at the end of that expression, so a count taken in
    // the next statement could not tell whether the function itself let go of the preset.
    const auto observe = [&](UString path) {
      return Outcome{std::move(path), preset ? preset->OutstandingReferenceCount() : 0};
    };

    // The call must stay nested inside observe(). Storing its result first and counting afterwards
    // would end the expression and hide a reference that was held too long.
    const Outcome outcome = observe(Suffix::AppendPresetNameIfNecessary(c.path, c.keepExtension, preset));

    EXPECT_EQ(outcome.path, c.expected);
    if (preset) {
      // The one reference left is the local `preset`; a count of 2 would mean that the argument
      // still holds the object.
      EXPECT_EQ(outcome.referencesAtReturn, 1u) << "the argument is released before the function returns";
      EXPECT_EQ(preset->OutstandingReferenceCount(), 1u);
    }
    // A changed path occurs only in cases that have a preset name, so *c.presetName has a value
    // here. Cases that place the suffix after the extension are left out, since there the base
    // loses the old extension along with the suffix.
    if (c.keepExtension && outcome.path != c.path) {
      // The source path put together again with an empty extension. For "/out/clip.tar.gz" that is
      // "/out/clip.tar", which is also what "/out/clip.tar_HD.gz" has to lead back to.
      const UString base =
          TRN::PathUtils::MakeFullPath(TRN::PathUtils::GetDrivePart(c.path), TRN::PathUtils::GetDirectoryPart(c.path),
                                       TRN::PathUtils::GetFilePart(c.path), UString());
      EXPECT_EQ(Suffix::GetBaseOutputFilePath(outcome.path, *c.presetName), base) << "the way back";
    }
  }
}

// A missing key counts as off. The preference is first switched on so that the clearing has
// something to remove, and the preset has a usable name, so only the cleared preference can
// account for the unchanged path.
TEST_F(AppendPresetNameTest, ClearedPreferencesAddNoSuffix) {
  OZR::foundation::CPreferences::GetInstance().mAppPrefs->SetBool(kAppendPresetNameToFilename, true);
  OZR::foundation::CPreferences::GetInstance().ClearPreferences();
  const auto preset = Kiln::SimplePreset::Create({.name = u"HD"});

  EXPECT_EQ(Suffix::AppendPresetNameIfNecessary(u"/out/clip.mp4", true, preset), u"/out/clip.mp4");
  EXPECT_EQ(preset->OutstandingReferenceCount(), 1u);
}

// The error a preset raises, passed through unchanged.
class PresetFault : public std::runtime_error {
 public:
  // A type of its own lets EXPECT_THROW tell this error from any other std::runtime_error,
  // including a copy rethrown as the base class.
  PresetFault() : std::runtime_error("preset fault") {}
};

// A preset that fails in one of the two operations the suffix asks for.
class FailingPreset final : public TRN::RefCountedImpl<Kiln::IPreset> {
 public:
  // Names the operation that throws; the other one answers normally, so each failure is seen by
  // itself.
  enum class Failing { kSuppressesSuffix, kPresetName };
  explicit FailingPreset(Failing failing) : failing_(failing) {}

  UString GetPresetName(bool) override {
    if (failing_ == Failing::kPresetName) throw PresetFault();
    return u"HD";
  }
  Kiln::FourCharCode GetFileType() override { return 0; }
  TRN::InterfaceRef<Kiln::IParamGroup> GetParamGroup() override { return {}; }
  // The normal answer is false, which keeps the suffix wanted, so with kPresetName chosen there is
  // still a reason to ask for the name and reach that failure.
  bool SuppressesPresetNameSuffix() override {
    if (failing_ == Failing::kSuppressesSuffix) throw PresetFault();
    return false;
  }
  Kiln::IngestSettings GetIngestSettings() override { return {}; }
  bool HasEncodeSettings() override { return false; }

 private:
  const Failing failing_;
};

// Covers the way out by exception: whichever question to the preset fails, the caller sees the
// original error type and the reference count is back where it started.
TEST_F(AppendPresetNameTest, AFailingPresetIsReleasedAndItsErrorPassesThrough) {
  // With the preference off no suffix is wanted, and the preset would have no cause to fail.
  SetPreference(kAppendPresetNameToFilename, true);
  for (const auto failing : {FailingPreset::Failing::kSuppressesSuffix, FailingPreset::Failing::kPresetName}) {
    SCOPED_TRACE(failing == FailingPreset::Failing::kPresetName ? "name fails" : "suppression fails");
    const TRN::InterfaceRef<FailingPreset> preset(new FailingPreset(failing));
    // Fixes the starting point: the new object is owned by `preset` alone, so the same figure
    // after the throw means that nothing was leaked or released twice.
    ASSERT_EQ(preset->RefCount(), 1u);
    EXPECT_THROW(Suffix::AppendPresetNameIfNecessary(u"/out/clip.mp4", true, preset), PresetFault);
    EXPECT_EQ(preset->RefCount(), 1u);
  }
}

// The road of a job: name the output, add the suffix, claim the path. The
// suffixed path is numbered like an unsuffixed one when it is claimed or on
// disk, with the same rule for companions; the source "clip.mov" lies in
// "media" under HOME and the paths in the table are relative to HOME.
TEST_F(AppendPresetNameTest, TheSuffixedPathIsNumberedWhenItIsTaken) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::vector<std::string> onDisk;
    std::vector<std::string> claimed;  // claimed in capitals
    std::vector<UString> companionExtensions;
    bool increment;
    std::string expected;
  };
  // Two steps can each add a number. With "clip.mp4" on disk the first step yields "clip_1.mp4"
  // and the suffix then gives "clip_1_HD.mp4". With only "clip_HD.mp4" taken, the first step
  // leaves "clip.mp4" and the second one numbers, giving "clip_HD_1.mp4". Disk and claims count
  // together: the plain path and 1 on disk plus 2 claimed lead to 3.
  const Case cases[] = {
      {"nothing taken", {}, {}, {}, true, "media/clip_HD.mp4"},
      {"suffixed path claimed by a running job", {}, {"media/clip_HD.mp4"}, {}, true, "media/clip_HD_1.mp4"},
      {"suffixed path on disk", {"media/clip_HD.mp4"}, {}, {}, true, "media/clip_HD_1.mp4"},
      {"numbered ones on disk and claimed",
       {"media/clip_HD.mp4", "media/clip_HD_1.mp4"},
       {"media/clip_HD_2.mp4"},
       {},
       true,
       "media/clip_HD_3.mp4"},
      {"the unsuffixed path taken is numbered first, as before", {"media/clip.mp4"}, {}, {}, true,
       "media/clip_1_HD.mp4"},
      {"a companion of the suffixed path on disk", {"media/clip_HD.srt"}, {}, {u"srt"}, true, "media/clip_HD_1.mp4"},
      {"a companion numbered 1 on disk",
       {"media/clip_HD.mp4", "media/clip_HD_1.srt"},
       {},
       {u"srt"},
       true,
       "media/clip_HD_2.mp4"},
      {"without numbering nothing is checked", {"media/clip_HD.mp4"}, {}, {}, false, "media/clip_HD.mp4"},
  };
  // One preset serves all cases, so a reference leaked in one round would show in the count check
  // at its end.
  const auto preset = Kiln::SimplePreset::Create({.name = u"HD"});
  SetPreference(kAppendPresetNameToFilename, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Files left by the previous case would count as taken and shift the numbers.
    fs::remove_all(Media());
    MakeEntry(Media() / "clip.mov");
    for (const std::string& entry : c.onDisk) MakeEntry(home() / entry);
    // Claims are kept in UniqueName and not in the fixture, so they outlast a round unless they
    // are cleared.
    UniqueName::ClearNamesSet();
    // The claim is in capitals while the expected path is not, so the case passes only if claims
    // are compared without regard to letter case.
    for (const std::string& entry : c.claimed) UniqueName::AddName(UpperCaseASCII(Home(entry)));
    SetPreference(kIncrementOutputFilePath, c.increment);

    // The companion extensions go to both steps, so a path is judged by the same rule before and
    // after the suffix is added.
    UString output = UniqueName::GenerateAutomaticFileName(Home("media/clip.mov"), u"mp4", c.companionExtensions,
                                                           {}, {}, {});
    // Cases without companions use the short call with three arguments, the others the long one,
    // so both forms are exercised.
    output = c.companionExtensions.empty()
                 ? Suffix::AppendPresetNameIfNecessary(output, true, preset)
                 : Suffix::AppendPresetNameIfNecessary(output, true, preset, c.companionExtensions, {});
    EXPECT_EQ(output, Home(c.expected));
    EXPECT_EQ(preset->OutstandingReferenceCount(), 1u);
  }
}

// The number of a suffixed path follows the whole "_<preset>" and precedes
// only the extension the path had before the suffix, whatever dots the preset
// name holds, and the way back from a numbered path is the source's base. The
// paths in the table are relative to the folder "media" under HOME.
TEST_F(AppendPresetNameTest, TheNumberFollowsTheWholeSuffix) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::string path;
    bool keepExtension;
    UString presetName;
    std::vector<std::string> onDisk;
    std::vector<std::string> claimed;
    std::vector<UString> companionExtensions;
    std::string expected;
    std::string base;                        // GetBaseOutputFilePath of the result
    // A number is skipped if it would collide for one of these paths too. In the table
    // "clip_H.264" is taken, and 1 is refused because "other_H.264_1" exists, so the result is
    // "clip_H.264_2".
    std::vector<std::string> reserved = {};  // other jobs' outputs, suffixed alike
  };
  // The dots in a preset name must not be read as the start of an extension. For "clip" and
  // "H.264" the taken path "clip_H.264" becomes "clip_H.264_1", not "clip_H_1.264". With a kept
  // extension the number goes before it, as in "clip_H.264 1080p_1.mp4"; with the suffix after the
  // extension it goes to the very end, as in "clip.mp4_H.264_2".
  const Case cases[] = {
      {"no extension, dotted name, nothing taken", "clip", true, u"H.264", {}, {}, {}, "clip_H.264", "clip"},
      {"no extension, dotted name taken", "clip", true, u"H.264", {"clip_H.264"}, {}, {}, "clip_H.264_1", "clip"},
      {"no extension, dotted name and its number 1 taken",
       "clip",
       true,
       u"H.264",
       {"clip_H.264"},
       {"clip_H.264_1"},
       {},
       "clip_H.264_2",
       "clip"},
      {"name of dots only taken", "clip", true, u"..", {"clip_.."}, {}, {}, "clip_.._1", "clip"},
      {"extension kept, dotted name taken",
       "clip.mp4",
       true,
       u"H.264 1080p",
       {"clip_H.264 1080p.mp4"},
       {},
       {},
       "clip_H.264 1080p_1.mp4",
       "clip"},
      {"dotted source, extension kept, dotted name taken",
       "my.clip.mov",
       true,
       u"v1.2",
       {"my.clip_v1.2.mov"},
       {},
       {},
       "my.clip_v1.2_1.mov",
       "my.clip"},
      {"after the extension, nothing taken", "clip.mp4", false, u"HD", {}, {}, {}, "clip.mp4_HD", "clip"},
      {"after the extension, taken", "clip.mp4", false, u"HD", {"clip.mp4_HD"}, {}, {}, "clip.mp4_HD_1", "clip"},
      {"after the extension, dotted name, nothing taken",
       "clip.mp4",
       false,
       u"H.264",
       {},
       {},
       {},
       "clip.mp4_H.264",
       "clip"},
      {"after the extension, dotted name taken",
       "clip.mp4",
       false,
       u"H.264",
       {"clip.mp4_H.264"},
       {"clip.mp4_H.264_1"},
       {},
       "clip.mp4_H.264_2",
       "clip"},
      {"no extension: a companion numbered 1 skips 1",
       "clip",
       true,
       u"H.264",
       {"clip_H.264", "clip_H.264_1.srt"},
       {},
       {u"srt"},
       "clip_H.264_2",
       "clip"},
      {"a dotted companion extension is numbered where the main path is",
       "clip.mp4",
       true,
       u"HD",
       {"clip_HD.mp4", "clip_HD_1.en.srt"},
       {},
       {u".en.srt"},
       "clip_HD_2.mp4",
       "clip"},
      {"after the extension: a companion numbered 1 skips 1",
       "clip.mp4",
       false,
       u"H.264",
       {"clip.mp4_H.264.srt", "clip.mp4_H.264_1.srt"},
       {},
       {u".srt"},
       "clip.mp4_H.264_2",
       "clip"},
      {"no extension: a reserved path numbered 1 on disk skips 1",
       "clip",
       true,
       u"H.264",
       {"clip_H.264", "other_H.264_1"},
       {},
       {},
       "clip_H.264_2",
       "clip",
       {"other_H.264"}},
      {"after the extension: a reserved path numbered 1 on disk skips 1",
       "clip.mp4",
       false,
       u"H.264",
       {"clip.mp4_H.264", "other.mp4_H.264_1"},
       {},
       {},
       "clip.mp4_H.264_2",
       "clip",
       {"other.mp4_H.264"}},
  };
  SetPreference(kAppendPresetNameToFilename, true);
  SetPreference(kIncrementOutputFilePath, true);
  const auto inMedia = [&](const std::string& relative) { return Home("media/" + relative); };
  // Compared as UTF-8, relative to "media", so that a failure reads as a name.
  const UString mediaFolder = inMedia("");
  // A result outside the folder gets a prefix that no expected value has, so it cannot match by
  // accident.
  const auto relative = [&](const UString& path) {
    const bool inside = path.starts_with(mediaFolder);
    const qelcore::UTF8String text = qelcore::utility::UTF16ToUTF8(inside ? path.substr(mediaFolder.size()) : path);
    return (inside ? "" : "outside media: ") + std::string(text.begin(), text.end());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Media());
    // Needed for cases with nothing on disk, where no entry is made that could bring the folder
    // back.
    fs::create_directories(Media());
    for (const std::string& entry : c.onDisk) MakeEntry(Media() / entry);
    UniqueName::ClearNamesSet();
    for (const std::string& entry : c.claimed) UniqueName::AddName(inMedia(entry));
    const auto preset = Kiln::SimplePreset::Create({.name = c.presetName});

    std::vector<UString> reserved;
    for (const std::string& entry : c.reserved) reserved.push_back(inMedia(entry));
    // The path goes in directly, without GenerateAutomaticFileName, so any number in the result
    // comes from the suffix step alone.
    const UString output =
        Suffix::AppendPresetNameIfNecessary(inMedia(c.path), c.keepExtension, preset, c.companionExtensions, reserved);

    EXPECT_EQ(relative(output), c.expected);
    // The lookup gets the numbered path and the plain preset name, so it must drop the number
    // together with the suffix.
    EXPECT_EQ(relative(Suffix::GetBaseOutputFilePath(output, c.presetName)), c.base);
  }
}

// The extension goes first, then the path is cut at the last "_" plus sanitised name, and whatever
// follows that point is dropped. So "/out/clip_HD_HD.mp4" becomes "/out/clip_HD_HD" and then
// "/out/clip_HD".
TEST_F(AppendPresetNameTest, BasePathDropsTheExtensionAndTheLastSuffix) {
  struct Case {
    const char* label;
    UString path;
    UString presetName;
    UString expected;
  };
  // The search covers the whole path, folders included: "/out/take_HD/clip" is cut to "/out/take".
  // An empty name leaves just "_" to look for, so "/out_dir/clip" ends up as "/out". In
  // "/out/clip.mp4_HD" the extension is ".mp4_HD", and removing it already takes the suffix away.
  const Case cases[] = {
      {"suffixed path", u"/out/clip_HD 1080p.mp4", u"HD 1080p", u"/out/clip"},
      {"unsanitised name finds the sanitised suffix", u"/out/clip_Web- 16-9-.mp4", u"Web: 16/9?", u"/out/clip"},
      {"suffix twice: cut at the last", u"/out/clip_HD_HD.mp4", u"HD", u"/out/clip_HD"},
      {"a suffix after the extension belongs to the extension", u"/out/clip.mp4_HD", u"HD", u"/out/clip"},
      {"no suffix: only the extension goes", u"/out/clip.mp4", u"HD", u"/out/clip"},
      {"empty name cuts at the last separator", u"/out/my_clip_x.mp4", u"", u"/out/my_clip"},
      {"empty name cuts in a folder when the file has none", u"/out_dir/clip.mp4", u"", u"/out"},
      {"suffix found in a folder", u"/out/take_HD/clip.mp4", u"HD", u"/out/take"},
      {"empty path", u"", u"HD", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Suffix::GetBaseOutputFilePath(c.path, c.presetName), c.expected);
  }
}

}  // namespace
