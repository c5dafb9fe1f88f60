#pragma once

#include <vector>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropList.h>

namespace OZR::foundation {

// The process-wide store of the current user's preferences.
//
// The store keeps the whole tree of the user's preferences file
// ("OZRPrefs.xml") in memory; the application's values live in its child list
// "OZR", the application group, which mAppPrefs points at. A second, small
// list holds the accounts file ("OZRVQprefs"), which names the current user;
// that user's file lies in a subfolder of the system preferences folder named
// after the user. A user name never leads outside that folder: blanks at its
// ends are dropped, characters that a file name may not hold become "_", and
// a name left empty, "." or ".." becomes "_".
//
// Loading fills every missing key of OZRPreferenceKeys.h that has a default;
// a file that is missing or cannot be read counts as empty and is left as it
// is on disk. SaveCurrentPrefs writes the file only when the application group
// differs from the copy taken at the last load or save, and replaces it as a
// whole, so a failed save leaves the previous file intact. Save failures are
// not reported to the caller; they are traced under "OZR" and the next save
// tries again.
//
// The singleton is created by the library's first Initialize and destroyed,
// with a final save, by its last Terminate; one still alive when the process
// exits is neither saved nor destroyed. Nothing here takes a lock: the
// store and its folder cache belong to the main thread.
class OZR_FOUNDATION_API CPreferences {
 public:
  // The singleton, created and loaded on first use.
  static CPreferences& GetInstance();

  // The system preferences folder: the documents folder, then the company
  // name, the application name ("Ozrin" unless the host application type says
  // the host names its own folders) and the suite version; every missing level
  // is created. Computed once and cached; when a level cannot be checked or
  // created the result is an empty Dir and the next call tries again.
  static qelcore::filesupport::Dir GetSystemPrefsDir();
  // The preferences file of a user: "OZRPrefs.xml" in the user's folder under
  // the system preferences folder, or directly in it for an empty name. The
  // user's folder is not created here.
  static qelcore::filesupport::File GetPrefsFile(const UString& userName);
  // "Presets": the name of the user presets folder.
  static UString GetPresetsSubFolderName();
  // Hands the current project path to the media back end. Throws
  // TRN::NullInterfaceException when there is no back end or it takes no
  // project path.
  static void SetCurrentProjectPath(UString& path);

  // Saves the preferences if they changed.
  virtual ~CPreferences();
  CPreferences(const CPreferences&) = delete;
  CPreferences& operator=(const CPreferences&) = delete;

  // Writes the user preferences file if the application group changed since
  // the last load or save. First the stored value of every declared credential
  // name is taken from the file on disk into memory, so a credential that
  // another writer stored is not overwritten. Does nothing after
  // ClearPreferences. File and folder errors are traced, not thrown.
  void SaveCurrentPrefs();

  // Empties the store (leaving no application group, so readers fall back to
  // their defaults and saves write nothing) and deletes the core layer's
  // preferences folder of this client. Returns 0.
  int ClearPreferences();

  // The current user's name from the accounts file; empty when none.
  UString GetCurrentUser();
  // The current user's name and last login value; both left untouched when the
  // accounts file has no account list.
  void GetCurrentUser(UString& user, UString& lastLogin);
  // Declares a credential name: its value in the application group follows the
  // file on disk at every save. A name declared twice is kept twice.
  void DeclareCredentialName(const UTF8String& name);

  // Whether captions are scanned on import: the application group's value
  // when it has one; otherwise true, which is also handed to the media back
  // end. Throws TRN::NullInterfaceException when the back end has no
  // preferences interface and the group has no value.
  bool GetIncludeCaptionsOnImport();
  // Sets the caption scanning switch in the media back end and in the
  // application group. Throws TRN::NullInterfaceException when the back end
  // has no preferences interface.
  void SetIncludeCaptionsOnImport(bool include);
  // Whether XMP export is off: true when bits 0 and 1 of "XMPExportOptions"
  // (10 when absent) are both clear. Reads the singleton's group, whatever
  // instance it is called on.
  bool IsXMPExportDisabled();

 private:
  CPreferences();

  // Loads the current user's preferences file into mPrefs, finds or adds the
  // application group, fills in defaults and takes the snapshot.
  void LoadUserPreferences();
  // SaveCurrentPrefs without retaking the snapshot: takes the stored
  // credentials, then writes the file if the group changed. True when it wrote.
  bool WriteChangedPrefs();
  // Copies the stored value of each declared credential name from the file on
  // disk into the application group.
  void TakeStoredCredentials(const qelcore::filesupport::File& file);

  qelcore::proplist::PropList mPrefs;
  qelcore::proplist::PropList mAccounts;

 public:
  // The application group: the child list "OZR" of mPrefs (not owned); null
  // after ClearPreferences.
  qelcore::proplist::PropList* mAppPrefs = nullptr;

 private:
  // The application group as it stood after the last load or save.
  qelcore::proplist::PropList mLoadedAppPrefs;
  std::vector<UTF8String> mCredentialNames;
};

}  // namespace OZR::foundation
