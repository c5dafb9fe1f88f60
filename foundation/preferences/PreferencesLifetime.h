#pragma once

namespace OZR::foundation {

// Destroys the preferences singleton if there is one (its destructor saves
// changed preferences); the next CPreferences::GetInstance loads afresh.
// Called by the library's last Terminate.
void DestroyPreferencesInstance();

// Drops the cached system preferences folder, so that the next
// CPreferences::GetSystemPrefsDir computes it again from the environment and
// the application's identity. Called by the library's last Terminate, after
// the singleton's final save, and by a start-up that failed.
void ForgetSystemPrefsDir();

}  // namespace OZR::foundation
