#include <ozr/foundation/OZRAppendPresetNameUtils.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <TRN/PathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/utility/FileNameCharacters.h>

#include "PreferenceReads.h"
#include "UniquePath.h"

namespace OZR::foundation::AppUtils::AppendPresetNameUtils {
namespace {

constexpr char16_t kSeparator[] = u"_";
constexpr char16_t kIllegalCharacterReplacement = u'-';
constexpr char16_t kExtensionMark = u'.';

UString Sanitised(UString text) {
  qelcore::utility::ReplaceIllegalFileNameCharacters(text, kIllegalCharacterReplacement);
  return text;
}

// The extension part of `path` (TRN::PathUtils::GetExtensionPart), where a "."
// inside an occurrence of `suffix` starts no extension: "clip_H.264_1" with
// the suffix "_H.264" has none, "clip.mp4_H.264" has ".mp4_H.264", like
// "clip.mp4_HD". For a suffix without a "." it is the extension part itself.
UString ExtensionPartOutsideSuffix(const UString& path, const UString& suffix) {
  if (suffix.find(kExtensionMark) == UString::npos) return TRN::PathUtils::GetExtensionPart(path);
  // The same path with the suffixes' dots replaced, split by the one rule.
  // The suffix starts with the separator, so a replaced "." is never a
  // leading one of a name.
  UString masked = path;
  for (std::size_t at = path.find(suffix); at != UString::npos; at = path.find(suffix, at + 1))
    std::replace(masked.begin() + at, masked.begin() + at + suffix.size(), kExtensionMark, kSeparator[0]);
  return path.substr(path.size() - TRN::PathUtils::GetExtensionPart(masked).size());
}

// A reserved path (another job's output) split for numbering as a path
// suffixed here is: after the last occurrence of `suffix` when only an
// extension of one "." follows it, or nothing ("other_H.264" numbers as
// "other_H.264_1", "other.mp4_H.264" as "other.mp4_H.264_1"); else at the last
// "." of its name, as the path operations split it.
PathUtils::NumberablePath SplitReservedPath(const UString& path, const UString& suffix) {
  const std::size_t at = path.rfind(suffix);
  if (at != UString::npos) {
    const std::size_t end = at + suffix.size();
    const bool oneExtension =
        end + 1 < path.size() && path[end] == kExtensionMark && path.find_first_of(u"./", end + 1) == UString::npos;
    if (end == path.size() || oneExtension) return {path.substr(0, end), path.substr(end)};
  }
  return PathUtils::SplitAtExtension(path);
}

}  // namespace

UString GetAppendPresetNameSeparator() { return kSeparator; }

UString AppendPresetNameIfNecessary(const UString& path, bool keepExtension, TRN::InterfaceRef<Kiln::IPreset> preset) {
  return AppendPresetNameIfNecessary(path, keepExtension, std::move(preset), {}, {});
}

UString AppendPresetNameIfNecessary(const UString& path, bool keepExtension, TRN::InterfaceRef<Kiln::IPreset> preset,
                                    const std::vector<UString>& companionExtensions,
                                    const std::vector<UString>& reservedPaths) {
  // The parameter itself may live until the end of the caller's expression;
  // the local goes before the function returns, on every path.
  const TRN::InterfaceRef<Kiln::IPreset> heldPreset = std::move(preset);
  UString result = path;
  if (!heldPreset) return result;
  // A preset that suppresses the suffix is not weighed against the preference.
  if (heldPreset->SuppressesPresetNameSuffix() || !ReadBoolPreference(kAppendPresetNameToFilename)) return result;

  const UString presetName = Sanitised(heldPreset->GetPresetName(true));
  if (path.empty() || presetName.empty()) return result;

  const qelcore::filesupport::File file(path);
  const UString extension = keepExtension ? file.GetExtension(false) : UString();
  if (!extension.empty()) result = file.FullPath().substr(0, path.size() - extension.size());
  result += kSeparator;
  result += presetName;
  // Everything up to here is the name the number follows: the preset name's
  // own dots are not an extension.
  const std::size_t stemLength = result.size();
  result += extension;

  // The path was made free before the suffix was added; the suffixed one is
  // made free the same way, so that no job overwrites another's output.
  if (!ReadBoolPreference(kIncrementOutputFilePath)) return result;
  const PathUtils::NumberablePath suffixed{result.substr(0, stemLength), extension};
  const std::vector<PathUtils::NumberablePath> companions =
      PathUtils::CompanionPaths(suffixed.stem, extension, companionExtensions);
  std::vector<PathUtils::NumberablePath> reserved;
  reserved.reserve(reservedPaths.size());
  for (const UString& other : reservedPaths) reserved.push_back(SplitReservedPath(other, kSeparator + presetName));
  return PathUtils::UniquePath(suffixed, reserved, companions);
}

UString GetBaseOutputFilePath(const UString& path, const UString& presetName) {
  const UString suffix = Sanitised(kSeparator + presetName);
  const UString base = path.substr(0, path.size() - ExtensionPartOutsideSuffix(path, suffix).size());
  const std::size_t position = base.rfind(suffix);
  return position == UString::npos ? base : base.substr(0, position);
}

}  // namespace OZR::foundation::AppUtils::AppendPresetNameUtils
