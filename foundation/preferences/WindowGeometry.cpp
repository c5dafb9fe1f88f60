/*
 * Keeps window rectangles and the main window's state as child lists of the application group in
 * mPrefs. Getters look the group up and add nothing; setters create it on first use, and both
 * share the pointer cached in mAppPrefs. The setters change only the lists in memory; nothing here
 * saves them to disk.
 */
#include <ozr/foundation/OZRPreferences.h>

#include <qelworkspace/workspace/TopLevelWindow.h>

namespace OZR::foundation {
namespace {

using qelcore::proplist::PropList;

// The four out-values of a rectangle getter.
struct RectEdges {
  // References, so that ReadRect writes to the caller's variables although it takes the struct by
  // value.
  int& left;
  int& top;
  int& right;
  int& bottom;
};

PropList& FindOrAddChild(PropList& parent, const std::string& key) {
  PropList* child = parent.FindPropList(key);
  return child != nullptr ? *child : *parent.AddPropList(key);
}

// Puts each edge stored under `windowKey` of `group` into `edges`; a missing
// edge keeps its value. False when there is no group or no such rectangle.
bool ReadRect(const PropList* group, const std::string& windowKey, RectEdges edges) {
  const PropList* rect = group == nullptr ? nullptr : group->FindPropList(windowKey);
  if (rect == nullptr) return false;
  rect->GetInt(kLeft, edges.left);
  rect->GetInt(kTop, edges.top);
  rect->GetInt(kRight, edges.right);
  rect->GetInt(kBottom, edges.bottom);
  return true;
}

// Writes the four edges under `windowKey` of `group`, creating its list.
bool WriteRect(PropList* group, const std::string& windowKey, int left, int top, int right, int bottom) {
  if (group == nullptr) return false;
  PropList& rect = FindOrAddChild(*group, windowKey);
  rect.SetInt(kLeft, left);
  rect.SetInt(kTop, top);
  rect.SetInt(kRight, right);
  rect.SetInt(kBottom, bottom);
  return true;
}

}  // namespace

PropList* CPreferences::FindAppPrefs() {
  // Only a found group is remembered: while it is null, each call looks again. The pointer leads
  // into mPrefs, so it must not outlive that list's contents.
  if (mAppPrefs == nullptr) mAppPrefs = mPrefs.FindPropList(kApplicationGroupKey);
  return mAppPrefs;
}

PropList* CPreferences::FindOrAddAppPrefs() {
  // FindAppPrefs fills mAppPrefs when the group exists, so only a missing one is added.
  if (FindAppPrefs() == nullptr) mAppPrefs = mPrefs.AddPropList(kApplicationGroupKey);
  return mAppPrefs;
}

bool CPreferences::GetWindowPos(int& left, int& top, int& right, int& bottom) {
  // Set before the read, so a false return still leaves a full rectangle; with only a left edge of
  // 40 stored, the result is 40, 100, 909, 735 and true.
  left = 100, top = 100, right = 909, bottom = 735;
  return ReadRect(FindAppPrefs(), kWindowPos, {left, top, right, bottom});
}

bool CPreferences::GetSettingsWindowPos(int& left, int& top, int& right, int& bottom) {
  left = 0, top = 0, right = 1151, bottom = 686;
  return ReadRect(FindAppPrefs(), kSettingsWindowPos, {left, top, right, bottom});
}

bool CPreferences::GetMetadataWindowPos(int& left, int& top, int& right, int& bottom) {
  // No defaults here: when nothing is stored, the caller's four values stay as they were.
  return ReadRect(FindAppPrefs(), kMetadataWindowPos, {left, top, right, bottom});
}

bool CPreferences::SetWindowPos(int left, int top, int right, int bottom) {
  return WriteRect(FindOrAddAppPrefs(), kWindowPos, left, top, right, bottom);
}

bool CPreferences::SetSettingsWindowPos(int left, int top, int right, int bottom) {
  return WriteRect(FindOrAddAppPrefs(), kSettingsWindowPos, left, top, right, bottom);
}

bool CPreferences::SetMetadataWindowPos(int left, int top, int right, int bottom) {
  return WriteRect(FindOrAddAppPrefs(), kMetadataWindowPos, left, top, right, bottom);
}

bool CPreferences::GetMainWindowState(qelworkspace::workspace::TopLevelWindow& window) {
  const PropList* group = FindAppPrefs();
  const PropList* state = group == nullptr ? nullptr : group->FindPropList(kMainWindowState);
  // False both when no state is stored and when the window reports that it did not restore it.
  return state != nullptr && window.RestoreWindowStateData(*state);
}

bool CPreferences::SetMainWindowState(const qelworkspace::workspace::TopLevelWindow& window) {
  PropList* group = FindOrAddAppPrefs();
  if (group == nullptr) return false;
  window.SaveWindowStateData(FindOrAddChild(*group, kMainWindowState));
  return true;
}

}  // namespace OZR::foundation
