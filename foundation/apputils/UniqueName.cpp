#include <ozr/foundation/OZRPathUtils.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>

#include <TRN/PathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/utility/FileUtils.h>
#include <qelcore/utility/StringUtils.h>

#include "PreferenceReads.h"

namespace OZR::foundation::AppUtils::PathUtils {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
namespace TRNPath = TRN::PathUtils;

constexpr char16_t kExtensionMark = u'.';
constexpr char16_t kIllegalCharacterReplacement = u'-';
constexpr char16_t kNumberMark = u'_';

// The claimed paths in lower case, ordered by code unit. A namespace-scope
// object rather than a function-local static: it is built when the library is
// loaded, before any static object of a host that links the library, and so it
// is destroyed after all of them; a host object that releases its name from
// its destructor at exit still finds the set.
std::set<UString> gClaimedNames;

UString WithLeadingDot(const UString& extension) {
  if (extension.empty() || extension.front() == kExtensionMark) return extension;
  UString dotted;
  dotted.reserve(extension.size() + 1);
  dotted += kExtensionMark;
  dotted += extension;
  return dotted;
}

// The folder to write into when the caller names none: the preferred folder
// when there is one and it exists or can be created, else the source's folder.
Dir DefaultOutputFolder(const UString& sourcePath, const UString& preferredFolder) {
  const Dir sourceFolder = File(sourcePath).Parent();
  if (preferredFolder.empty()) return sourceFolder;
  const Dir preferred(preferredFolder);
  if (preferred.Exists()) return preferred;
  try {
    preferred.Create();
    return preferred;
  } catch (const std::exception&) {
    // A file in the way, no permission, ...: the output goes beside the source.
    return sourceFolder;
  }
}

// The numbered forms of one path ("<folder>/<name>_<N><extension>"), written
// into one buffer that is reused from one number to the next.
class NumberedPath {
 public:
  explicit NumberedPath(const UString& path) : extension_(TRNPath::GetExtensionPart(path)) {
    const UString folder = TRNPath::GetFullDirectoryPart(path);
    const UString name = TRNPath::GetFilePart(path);
    buffer_.reserve(folder.size() + name.size() + 1 + kMaxDigits + extension_.size());
    buffer_ += folder;
    buffer_ += name;
    buffer_ += kNumberMark;
    stemLength_ = buffer_.size();
  }

  // The path numbered with `number`; valid until the next call.
  const UString& With(std::uint32_t number) {
    char digits[kMaxDigits];
    const char* const end = std::to_chars(digits, digits + kMaxDigits, number).ptr;
    buffer_.resize(stemLength_);
    buffer_.append(static_cast<const char*>(digits), end);
    buffer_ += extension_;
    return buffer_;
  }

 private:
  static constexpr std::size_t kMaxDigits = std::numeric_limits<std::uint32_t>::digits10 + 1;

  UString extension_;
  UString buffer_;
  std::size_t stemLength_ = 0;
};

// The first free form of `path`: the path itself, else its first numbered form
// that is free and has no companion numbered alike on disk. Free means not
// claimed, not on disk and not one of `companions`, ignoring letter case.
UString UniquePath(const UString& path, const std::vector<UString>& companions) {
  std::vector<UString> companionKeys;
  companionKeys.reserve(companions.size());
  for (const UString& companion : companions) companionKeys.push_back(qelcore::utility::ToLowerCase(companion));

  // Lower-casing is the costly part of a test; it is done only when there is
  // something to compare the candidate with.
  const bool comparesNames = !gClaimedNames.empty() || !companionKeys.empty();
  const auto isFree = [&](const UString& candidate) {
    const UString key = comparesNames ? qelcore::utility::ToLowerCase(candidate) : UString();
    return !gClaimedNames.contains(key) && !TRNPath::ExistsOnDisk(candidate) &&
           std::find(companionKeys.begin(), companionKeys.end(), key) == companionKeys.end();
  };
  if (isFree(path)) return path;

  std::vector<NumberedPath> numberedCompanions(companions.begin(), companions.end());
  const auto companionExists = [&](std::uint32_t number) {
    return std::any_of(numberedCompanions.begin(), numberedCompanions.end(),
                       [number](NumberedPath& companion) { return TRNPath::ExistsOnDisk(companion.With(number)); });
  };
  NumberedPath numbered(path);
  // No upper bound: the search ends at the first free number.
  for (std::uint32_t number = 1;; ++number) {
    if (companionExists(number)) continue;
    const UString& candidate = numbered.With(number);
    if (isFree(candidate)) return candidate;
  }
}

}  // namespace

void UniqueName::AddName(const UString& name) {
  if (name.empty()) return;
  gClaimedNames.insert(qelcore::utility::ToLowerCase(name));
}

void UniqueName::DeleteName(const UString& name) {
  if (name.empty()) return;
  gClaimedNames.erase(qelcore::utility::ToLowerCase(name));
}

void UniqueName::ClearNamesSet() { gClaimedNames.clear(); }

UString UniqueName::GenerateAutomaticFileName(const UString& sourcePath, const UString& extension,
                                              const std::vector<UString>& companionExtensions,
                                              const UString& outputFolder, const UString& outputName,
                                              const std::vector<UString>& reservedPaths) {
  const UString mainExtension = WithLeadingDot(extension);
  const UString preferredFolder =
      AppUtils::ReadBoolPreference(kUseOutputFilePath) ? AppUtils::ReadStringPreference(kOutputFilePath) : UString();
  const Dir folder = outputFolder.empty() ? DefaultOutputFolder(sourcePath, preferredFolder) : Dir(outputFolder);

  UString name = outputName.empty() ? File(sourcePath).GetTitle() : outputName;
  qelcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(name, kIllegalCharacterReplacement);

  const UString folderPath = TRNPath::AddTrailingSlash(folder.FullPath());
  const UString mainPath = TRNPath::MakeFullPath(TRNPath::GetDrivePart(folderPath),
                                                 TRNPath::GetDirectoryPart(folderPath), name, mainExtension);

  std::vector<UString> companions(reservedPaths);
  const UString mainDrive = TRNPath::GetDrivePart(mainPath);
  const UString mainDirectory = TRNPath::GetDirectoryPart(mainPath);
  for (const UString& companionExtension : companionExtensions) {
    if (companionExtension != mainExtension)
      companions.push_back(TRNPath::MakeFullPath(mainDrive, mainDirectory, name, companionExtension));
  }

  if (!AppUtils::ReadBoolPreference(kIncrementOutputFilePath)) return mainPath;
  return UniquePath(mainPath, companions);
}

}  // namespace OZR::foundation::AppUtils::PathUtils
