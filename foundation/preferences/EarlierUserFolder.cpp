#include "EarlierUserFolder.h"

#include <optional>
#include <string>
#include <system_error>

#include <qelcore/os/Files.h>
#include <qelcore/utility/FileNameCharacters.h>
#include <qelcore/utility/Unicode.h>

#include "PreferencesTrace.h"
#include "UserFolderName.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::Dir;

}  // namespace

UString EarlierUserFolderName(const UString& userName) {
  auto first = userName.begin();
  auto last = userName.end();
  while (first != last && IsUserNameWhiteSpace(*first)) ++first;
  while (last != first && IsUserNameWhiteSpace(*(last - 1))) --last;
  UString name(first, last);
  qelcore::utility::ReplaceIllegalFileNameCharacters(name, u'_');
  if (name.empty() || name == u"." || name == u"..") name.assign(1, u'_');
  return name;
}

void TakeOverEarlierUserFolder(const Dir& systemFolder, const UString& userName) {
  if (userName.empty() || systemFolder.FullPath().empty()) return;
  // Only a name spelled as its earlier folder takes it: every earlier folder
  // is also the one the earlier rule gave the name spelled as the folder, so
  // any other name that had it shared it with that one.
  const UString earlierName = EarlierUserFolderName(userName);
  if (earlierName != userName || earlierName == UserFolderName(userName) || IsClaimedFolderName(earlierName)) return;
  const Dir folder = UserFolder(systemFolder, userName);
  const Dir earlier(systemFolder, earlierName);
  if (folder.Exists() || !earlier.Exists()) return;
  const qelcore::os::Expected<qelcore::os::NativeName> from = qelcore::os::ToNativeName(earlier.FullPath());
  const qelcore::os::Expected<qelcore::os::NativeName> to = qelcore::os::ToNativeName(folder.FullPath());
  bool oldNameLeft = false;
  const std::error_code error = !from ? from.error()
                                : !to ? to.error()
                                      : qelcore::os::MoveWithoutReplacing(*from, *to, oldNameLeft);
  if (error) {
    TracePreferencesProblem("user folder '" + TraceText(folder.FullPath()) + "' not taken over from '" +
                            TraceText(earlier.FullPath()) + "': " + error.message());
    return;
  }
  TracePreferencesChange("user folder '" + TraceText(folder.FullPath()) + "' taken over from '" +
                         TraceText(earlier.FullPath()) + "', the name an earlier version gave it");
}

}  // namespace OZR::foundation
