#include <ozr/foundation/OZRAppUtils.h>

#include <system_error>

#include <KTZ/ApplicationType.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/filesupport/FileException.h>

#include "../preferences/UserFolderName.h"

namespace OZR::foundation::AppUtils {
namespace {

using qelcore::filesupport::Dir;

// The folder `name` in the system preferences folder. Throws dir_exception
// when the system preferences folder cannot be made, so that nothing is ever
// formed relative to the working folder.
Dir AppFolder(const UString& name) {
  const Dir prefs = CPreferences::GetSystemPrefsDir();
  if (prefs.FullPath().empty())
    throw qelcore::filesupport::dir_exception("cannot locate the preferences folder for", name,
                                              std::make_error_code(std::errc::no_such_file_or_directory));
  return Dir(prefs, name);
}

void CreateIfMissing(const Dir& folder) {
  if (!folder.Exists()) folder.Create();
}

}  // namespace

Dir GetUserPresetDir(bool skipUserFolder) {
  if (!skipUserFolder) {
    const UString user = CPreferences::GetInstance().GetCurrentUser();
    const Dir prefs = CPreferences::GetSystemPrefsDir();
    if (!user.empty() && !prefs.FullPath().empty()) {
      const Dir userPresets(UserFolder(prefs, user), CPreferences::GetPresetsSubFolderName());
      if (userPresets.Exists()) return userPresets;
    }
  }
  // A host of type 8 needs the folder; every other host makes do without it.
  const bool mustCreate = KTZ::GetApplicationType() == KTZ::ApplicationType::kSuiteHostedEncoder;
  Dir common;
  try {
    common = AppFolder(CPreferences::GetPresetsSubFolderName());
    CreateIfMissing(common);
  } catch (const qelcore::filesupport::dir_exception&) {
    if (mustCreate) throw;
  }
  return common;
}

Dir GetXMPTemplateFolderDir(bool exportTemplates) {
  const Dir folder = AppFolder(exportTemplates ? u"Export Templates" : u"Preservation Rules");
  CreateIfMissing(folder);
  return folder;
}

}  // namespace OZR::foundation::AppUtils
