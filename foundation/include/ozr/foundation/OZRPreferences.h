#pragma once

#include <string>
#include <system_error>
#include <vector>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropList.h>

namespace qelworkspace::workspace {
class TopLevelWindow;
}  // namespace qelworkspace::workspace

namespace OZR::foundation {

// The process-wide store of the current user's preferences.
//
// The store keeps the whole tree of the user's preferences file
// ("OZRPrefs.xml") in memory; the application's values live in its child list
// "OZR", the application group, which mAppPrefs points at. A second, small
// list holds the accounts file ("OZRVQprefs"), which names the current user;
// that user's file lies in a subfolder of the system preferences folder named
// after the user. Distinct user names always have distinct folders, and none
// leads outside that folder: characters that a file name may not hold, white
// space at either end and a "%" that would read as such an escape are written
// as "%" and hexadecimal digits ("a/b" lives in "a%2Fb"), "." and ".." as
// "%2E" and "%2E%2E"; a name that the system preferences folder uses for its
// own files and folders has its first letter escaped too ("Presets" lives in
// "%50resets"), and a folder name over 255 bytes keeps its start followed by
// "%23" and a hash of the whole, so every user's folder can be made; other
// names ("50%" among them) are the folder's name as they are. A user whose
// folder is missing takes over the folder that an earlier version gave the
// name, unless that folder is another user's today.
//
// Loading fills every missing key of OZRPreferenceKeys.h that has a default;
// a file that is missing or cannot be read counts as empty and is left as it
// is on disk. SaveCurrentPrefs writes the file only when the application group
// differs from the copy taken at the last load or save. It merges rather than
// overwrites: under an advisory lock on "OZRPrefs.xml.lock" beside the file it
// reads the file as it stands, puts onto it the keys that this instance
// changed, and replaces it as a whole, so another instance's changes to other
// keys survive and a failed save leaves the previous file intact. A file that
// exists but cannot be read is never lost: before it is replaced (also the
// accounts file) its bytes are kept beside it as "<name>.unreadable-<UTC
// time>" (the newest five such copies). Save failures are not thrown to the
// caller; they are traced under "OZR", LastSaveError says why the last save
// failed, and the next save tries again.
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
  // is created. Computed once and cached until the library's last Terminate,
  // which drops the cache with the singleton, so that a later start-up finds
  // the folder again from the environment and the application's identity as
  // they are then; calls in between all get the same folder. When a level
  // cannot be checked or created the result is an empty Dir and the next call
  // tries again.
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

  // Saves the preferences if they changed. No exception leaves it: a save
  // that throws is lost, and traced under "OZR" when the trace takes it.
  virtual ~CPreferences();
  CPreferences(const CPreferences&) = delete;
  CPreferences& operator=(const CPreferences&) = delete;

  // The files that the store found but could not read as a property list
  // (cut short, garbage, wrong root, no read permission) when it last loaded
  // them: the accounts file "OZRVQprefs", read when the store is made, then
  // the current user's preferences file, read then and whenever the current
  // user changes. Empty when each was read or is missing. Each such file
  // counted as empty; it stays on disk as it is until a save replaces it,
  // which first keeps its bytes beside it as "<name>.unreadable-<UTC time>". A
  // save does not change the answer; the next load does. Main thread only,
  // like the store.
  static std::vector<qelcore::filesupport::File> LastLoadUnreadableFiles();

  // Writes the user preferences file if the application group changed since
  // the last load or save, merged onto the file on disk as described above.
  // First every declared credential name takes in memory what the file on
  // disk holds under it (its value, or nothing), so a credential that another
  // writer stored is not overwritten and none is written that is not stored.
  // Does nothing after ClearPreferences. File and folder errors are traced,
  // not thrown; LastSaveError tells them.
  void SaveCurrentPrefs();

  // Why a save did not write the preferences file.
  struct SaveError {
    // The reason: the operating system's error for a file or folder that
    // could not be made, locked, read or replaced (such as
    // std::errc::no_space_on_device); std::errc::invalid_argument for a value
    // that the file form cannot carry; std::errc::not_enough_memory, or
    // std::errc::operation_canceled for any other exception, when the final
    // save was broken off. Empty when the save wrote the file or had nothing
    // to write.
    std::error_code code;
    // The file or folder that the failing step worked on (the preferences
    // file, the user's folder, the lock file beside it); empty when the final
    // save was broken off by an exception, and when `code` is empty.
    UString path;
    // The text of the trace, in UTF-8: the file and the system's reason, such
    // as "cannot replace file '...': No space left on device", never a value;
    // empty when `code` is empty.
    std::string message;
  };
  // What the last save did not do: the last SaveCurrentPrefs, the one that
  // SetCurrentUser starts with, or, after the library's last Terminate, the
  // final save. A save that fails keeps the changes, so the next one tries
  // again and clears the error when it writes or finds nothing to write. A
  // save that fails is traced under "OZR" as well. A SaveCurrentPrefs that
  // throws (memory that runs out) leaves the error empty: its caller has the
  // exception. Main thread only, like the store.
  static SaveError LastSaveError();

  // Empties the store (leaving no application group, so readers fall back to
  // their defaults and saves write nothing), deletes the core layer's
  // versioned preferences folder of this client (the logs and codec markers
  // there make it again when they next need it; the credential key lies
  // outside it and stays) and resets the current user's preferences file, so
  // the next start has the defaults: the file keeps only the stored
  // credentials (the values under declared names and every value in the
  // protected form) in its group "OZR", and goes when it holds none (a file
  // that is a symbolic link is emptied instead, and the link stays). The
  // accounts file and other users' files stay as they are. A file that cannot
  // be read is first kept aside as a save keeps it and then goes, and stays
  // when no copy can be kept. File and folder errors on that file are traced,
  // not thrown; the core layer's folder is deleted last, and a folder error
  // there (something other than a folder in its place) raises dir_exception
  // once all else is done. Returns 0.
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

  // --- Window geometry and main window state --------------------------------
  // Rectangles are child lists of the application group holding the edges
  // "Left", "Top", "Right" and "Bottom" in screen coordinates. The getters
  // first put the window's built-in rectangle into the out-values (main
  // window 100, 100, 909, 735; settings window 0, 0, 1151, 686; the metadata
  // window has none, so the caller's values stay), then each edge the store
  // holds over it; they return whether a rectangle is stored, and never create
  // anything. The setters create the group and the window's list when missing
  // and return true. Only memory changes; SaveCurrentPrefs writes the file.
  bool GetWindowPos(int& left, int& top, int& right, int& bottom);
  bool GetSettingsWindowPos(int& left, int& top, int& right, int& bottom);
  bool GetMetadataWindowPos(int& left, int& top, int& right, int& bottom);
  bool SetWindowPos(int left, int top, int right, int bottom);
  bool SetSettingsWindowPos(int left, int top, int right, int bottom);
  bool SetMetadataWindowPos(int left, int top, int right, int bottom);
  // Restores the main window's layout from the child list "MainWindowState";
  // false, without touching the window, when there is none, else what the
  // window's RestoreWindowStateData says.
  bool GetMainWindowState(qelworkspace::workspace::TopLevelWindow& window);
  // Has the window write its layout into "MainWindowState" (over the keys
  // already there). Returns true.
  bool SetMainWindowState(const qelworkspace::workspace::TopLevelWindow& window);

  // --- Accounts and credentials ----------------------------------------------
  // Credentials are read from and written to the current user's preferences
  // file directly, never from memory, so a value that another process stored
  // is seen at once. A value is stored protected: "pv1:" followed by the
  // standard base64 form (with padding) of a 24-byte random nonce and the
  // value's UTF-8 text sealed under the user's credential key. The key is 32
  // random bytes in the file "OZRCredentialKey" of the user's private
  // configuration folder for the company and application (on Linux
  // $XDG_CONFIG_HOME, else ~/.config, then company and application name),
  // made once with mode 0600 and never put in a preferences file; a key file
  // of another size, or open to other users, is refused. A stored value without
  // the mark was written by an earlier version in the clear and is returned
  // as it is. A value is never traced or put into an exception message.

  // The stored value of credential `name` (declared or not). False, leaving
  // `value` as it was, when the preferences file is missing, cannot be read,
  // holds no such string, or holds a protected value that does not open
  // (altered, or sealed under another key, or the key cannot be used; the
  // reason is traced under "OZR").
  bool GetCredential(const UTF8String& name, UString& value);
  // Stores `value` under `name` in the current user's preferences file, which
  // is rewritten as a whole under the same lock as a save; memory takes the
  // value at the next SaveCurrentPrefs. File and folder errors are traced and swallowed (the
  // result stays true, and a file that exists but cannot be read is not
  // replaced). False, with nothing written, when the value cannot be
  // protected (the credential key cannot be made or used, or the value is not
  // well-formed text); the reason is traced under "OZR".
  bool SetCredential(const UTF8String& name, const UString& value);
  // Makes `user` the current user: first the changes of the user before are
  // saved (SaveCurrentPrefs), then the accounts file "OZRVQprefs" is written
  // with the user name and last login value (errors traced and swallowed), and
  // the new user's preferences file, when it exists, replaces the preferences
  // in memory; the defaults are filled in and the snapshot retaken. A user
  // without a file of their own keeps the settings in memory, but never the
  // credentials of the user before: the values under declared names and every
  // value in the protected form are dropped. The user's folder is named by the
  // rule above.
  void SetCurrentUser(const UString& user, const UString& lastLogin);

 private:
  CPreferences();

  // Loads the current user's preferences file into mPrefs, finds or adds the
  // application group, fills in defaults and takes the snapshot.
  void LoadUserPreferences();
  // SaveCurrentPrefs without retaking the snapshot: takes the stored
  // credentials, then writes the file if the group changed. True when it wrote.
  bool WriteChangedPrefs();
  // Makes the application group hold, under each declared credential name,
  // what the stored tree holds there: its value, or nothing.
  void TakeStoredCredentials(const qelcore::proplist::PropList& stored);

  // The application group: mAppPrefs, looked up in mPrefs first when it is
  // null; FindOrAddAppPrefs also creates it there.
  qelcore::proplist::PropList* FindAppPrefs();
  qelcore::proplist::PropList* FindOrAddAppPrefs();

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
