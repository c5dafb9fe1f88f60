#pragma once

#include <qelcore/Export.h>
#include <qelcore/UString.h>

// The client application's identity, handed to the core layer at start-up and
// read by the layers above it (the preferences folder is named after it). Every
// value is empty until set. Safe from any thread: reads and writes are
// serialised by one lock, and the getters return copies.
namespace qelcore::config {

QELCORE_API void SetClientName(const UString& name);
QELCORE_API void SetClientVersion(const UString& version);
QELCORE_API void SetClientInternalVersion(const UString& version);
QELCORE_API void SetCompanyName(const UString& name);
QELCORE_API void SetClientBuildNumber(const UString& number);
QELCORE_API void SetClientPatchNumber(const UString& number);

// The client name.
QELCORE_API UString GetApplicationName();
QELCORE_API UString GetCompanyName();
QELCORE_API UString GetClientVersion();
QELCORE_API UString GetClientInternalVersion();
QELCORE_API UString GetClientBuildNumber();
QELCORE_API UString GetClientPatchNumber();
// The client's internal version (the same value as GetClientInternalVersion).
QELCORE_API UString GetSuiteClientVersion_NumberOnly();

}  // namespace qelcore::config
