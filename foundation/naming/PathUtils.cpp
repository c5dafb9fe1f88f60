#include <ozr/foundation/OZRPathUtils.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <TRN/PathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/os/Files.h>
#include <qelcore/utility/FileNameCharacters.h>
#include <qelcore/utility/StringUtils.h>

#include "PreferenceReads.h"
#include "UniquePath.h"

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

// Whether every code unit of `text` is ASCII, so that lower-casing it maps
// A-Z alone, one unit to one, whatever surrounds it.
bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

UString AsciiLowerCase(UString text) {
  for (char16_t& unit : text)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  return text;
}

// "<stem><N><extension>" for any number N, written into one buffer that is
// reused from one number to the next.
template <typename String>
class NumberedText {
 public:
  NumberedText(String stem, String extension) : buffer_(std::move(stem)), extension_(std::move(extension)) {
    stemLength_ = buffer_.size();
    buffer_.reserve(stemLength_ + kMaxDigits + extension_.size());
  }

  // The text numbered with `number`; valid until the next call.
  const String& With(std::uint32_t number) {
    char digits[kMaxDigits];
    const char* const end = std::to_chars(digits, digits + kMaxDigits, number).ptr;
    buffer_.resize(stemLength_);
    buffer_.append(static_cast<const char*>(digits), end);
    buffer_ += extension_;
    return buffer_;
  }

 private:
  static constexpr std::size_t kMaxDigits = std::numeric_limits<std::uint32_t>::digits10 + 1;

  String buffer_;
  String extension_;
  std::size_t stemLength_ = 0;
};

// The numbered forms of one path ("<stem>_<N><extension>"): as text, as the
// name the file system knows (made once; the digits are the same bytes there),
// and as the lower-case key the claimed names are compared by.
class NumberedPath {
 public:
  explicit NumberedPath(const NumberablePath& path) {
    const UString& extension = path.extension;
    UString stem = path.stem;
    stem += kNumberMark;
    // Without a name in the file system's bytes (a NUL, or text with no form
    // in names) the numbered paths name no entry.
    qelcore::os::Expected<qelcore::os::NativeName> nativeStem = qelcore::os::ToNativeName(stem);
    qelcore::os::Expected<qelcore::os::NativeName> nativeExtension = qelcore::os::ToNativeName(extension);
    if (nativeStem && nativeExtension) native_.emplace(std::move(*nativeStem), std::move(*nativeExtension));
    // A digit lower-cases to itself and ends no word, so an ASCII path's key
    // is the ASCII key of its stem and extension with the number between.
    if (IsAscii(stem) && IsAscii(extension)) asciiKey_.emplace(AsciiLowerCase(stem), AsciiLowerCase(extension));
    text_.emplace(std::move(stem), extension);
  }

  // The path numbered with `number`; valid until the next call.
  const UString& With(std::uint32_t number) { return text_->With(number); }

  // ToLowerCase of the path numbered with `number`; valid until the next call.
  const UString& KeyWith(std::uint32_t number) {
    if (asciiKey_) return asciiKey_->With(number);
    mappedKey_ = qelcore::utility::ToLowerCase(text_->With(number));
    return mappedKey_;
  }

  // Whether the path numbered with `number` names an entry on disk, as
  // TRN::PathUtils::ExistsOnDisk tells.
  bool ExistsOnDisk(std::uint32_t number) { return native_ && qelcore::os::EntryExists(native_->With(number)); }

 private:
  std::optional<NumberedText<UString>> text_;
  std::optional<NumberedText<qelcore::os::NativeName>> native_;
  std::optional<NumberedText<UString>> asciiKey_;
  UString mappedKey_;  // KeyWith's answer for a path that is not ASCII
};

}  // namespace

NumberablePath SplitAtExtension(const UString& path) {
  return {TRNPath::GetFullDirectoryPart(path) + TRNPath::GetFilePart(path), TRNPath::GetExtensionPart(path)};
}

std::vector<NumberablePath> CompanionPaths(const UString& stem, const UString& mainExtension,
                                           const std::vector<UString>& companionExtensions) {
  std::vector<NumberablePath> companions;
  for (const UString& companionExtension : companionExtensions) {
    // MakeFullPath with nothing before the extension gives the extension as
    // it goes after a name.
    if (companionExtension != mainExtension)
      companions.push_back({stem, TRNPath::MakeFullPath({}, {}, {}, companionExtension)});
  }
  return companions;
}

UString UniquePath(const NumberablePath& path, const std::vector<NumberablePath>& reservedPaths,
                   const std::vector<NumberablePath>& companionPaths) {
  std::vector<NumberablePath> avoided;
  avoided.reserve(reservedPaths.size() + companionPaths.size());
  avoided.insert(avoided.end(), reservedPaths.begin(), reservedPaths.end());
  avoided.insert(avoided.end(), companionPaths.begin(), companionPaths.end());
  std::vector<UString> avoidedKeys;
  avoidedKeys.reserve(avoided.size());
  for (const NumberablePath& other : avoided) avoidedKeys.push_back(qelcore::utility::ToLowerCase(other.Path()));

  // Lower-casing is the costly part of a test; it is done only when there is
  // something to compare the candidate with.
  const bool comparesNames = !gClaimedNames.empty() || !avoidedKeys.empty();
  const auto isFree = [&](const UString& candidate) {
    const UString key = comparesNames ? qelcore::utility::ToLowerCase(candidate) : UString();
    return !gClaimedNames.contains(key) && !TRNPath::ExistsOnDisk(candidate) &&
           std::find(avoidedKeys.begin(), avoidedKeys.end(), key) == avoidedKeys.end();
  };
  // A companion already on disk takes the plain path too: its job would
  // overwrite it.
  const UString plainPath = path.Path();
  if (isFree(plainPath) && std::none_of(companionPaths.begin(), companionPaths.end(), [](const NumberablePath& other) {
        return TRNPath::ExistsOnDisk(other.Path());
      }))
    return plainPath;

  std::vector<NumberedPath> numberedAvoided(avoided.begin(), avoided.end());
  const auto avoidedExists = [&](std::uint32_t number) {
    return std::any_of(numberedAvoided.begin(), numberedAvoided.end(),
                       [number](NumberedPath& other) { return other.ExistsOnDisk(number); });
  };
  NumberedPath numbered(path);
  // The same test as isFree, on the numbered path's prepared forms.
  const auto numberIsFree = [&](std::uint32_t number) {
    if (comparesNames) {
      const UString& key = numbered.KeyWith(number);
      if (gClaimedNames.contains(key) || std::find(avoidedKeys.begin(), avoidedKeys.end(), key) != avoidedKeys.end())
        return false;
    }
    return !numbered.ExistsOnDisk(number);
  };
  // No upper bound: the search ends at the first free number.
  for (std::uint32_t number = 1;; ++number) {
    if (!avoidedExists(number) && numberIsFree(number)) return numbered.With(number);
  }
}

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
  qelcore::utility::ReplaceIllegalFileNameCharacters(name, kIllegalCharacterReplacement);

  const UString folderPath = TRNPath::AddTrailingSlash(folder.FullPath());
  const UString mainPath = TRNPath::MakeFullPath(TRNPath::GetDrivePart(folderPath),
                                                 TRNPath::GetDirectoryPart(folderPath), name, mainExtension);

  if (!AppUtils::ReadBoolPreference(kIncrementOutputFilePath)) return mainPath;
  // The output and its companions are numbered at the last "." of their
  // names, as the path operations split them.
  std::vector<NumberablePath> companions =
      CompanionPaths(TRNPath::GetFullDirectoryPart(mainPath) + name, mainExtension, companionExtensions);
  for (NumberablePath& companion : companions) companion = SplitAtExtension(companion.Path());
  std::vector<NumberablePath> reserved;
  reserved.reserve(reservedPaths.size());
  for (const UString& other : reservedPaths) reserved.push_back(SplitAtExtension(other));
  return UniquePath(SplitAtExtension(mainPath), reserved, companions);
}

}  // namespace OZR::foundation::AppUtils::PathUtils
