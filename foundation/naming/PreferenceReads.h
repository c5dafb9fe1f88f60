#pragma once

#include <string>

#include <ozr/foundation/OZRTypes.h>

// Reads of single values from the application group of the preferences store,
// for the output-naming functions. The store is the singleton, created on
// first use; main thread only, like the store itself.
namespace OZR::foundation::AppUtils {

// The Boolean under `key`; false when the key is absent or when the store has
// no application group (after CPreferences::ClearPreferences).
bool ReadBoolPreference(const std::string& key);

// The string under `key`; empty when the key is absent or when the store has
// no application group.
UString ReadStringPreference(const std::string& key);

}  // namespace OZR::foundation::AppUtils
