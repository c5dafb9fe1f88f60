#pragma once

namespace OZR::foundation {

// Destroys the preferences singleton if there is one (its destructor saves
// changed preferences); the next CPreferences::GetInstance loads afresh.
// Called by the library's last Terminate.
void DestroyPreferencesInstance();

}  // namespace OZR::foundation
