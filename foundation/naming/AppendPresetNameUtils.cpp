#include <ozr/foundation/OZRAppendPresetNameUtils.h>

#include <utility>
#include <vector>

#include <TRN/PathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/utility/FileUtils.h>

#include "PreferenceReads.h"
#include "UniquePath.h"

namespace OZR::foundation::AppUtils::AppendPresetNameUtils {
namespace {

constexpr char16_t kSeparator[] = u"_";
constexpr char16_t kIllegalCharacterReplacement = u'-';

UString Sanitised(UString text) {
  qelcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(text, kIllegalCharacterReplacement);
  return text;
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
  result += extension;

  // The path was made free before the suffix was added; the suffixed one is
  // made free the same way, so that no job overwrites another's output.
  if (!ReadBoolPreference(kIncrementOutputFilePath)) return result;
  const UString suffixedName = qelcore::filesupport::File(result).GetName();
  const UString name = suffixedName.substr(0, suffixedName.size() - extension.size());
  return PathUtils::UniquePath(result, reservedPaths,
                               PathUtils::CompanionPaths(result, name, extension, companionExtensions));
}

UString GetBaseOutputFilePath(const UString& path, const UString& presetName) {
  const UString base =
      TRN::PathUtils::MakeFullPath(TRN::PathUtils::GetDrivePart(path), TRN::PathUtils::GetDirectoryPart(path),
                                   TRN::PathUtils::GetFilePart(path), UString());
  const UString suffix = Sanitised(kSeparator + presetName);
  const std::size_t position = base.rfind(suffix);
  return position == UString::npos ? base : base.substr(0, position);
}

}  // namespace OZR::foundation::AppUtils::AppendPresetNameUtils
