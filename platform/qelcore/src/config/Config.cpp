/*
 * Keeps the identity strings of the client for the whole process behind one mutex. The setters and
 * getters hand a pointer to a member to Store or Load, which find the shared object and hold its
 * lock for a single copy. Each call locks for itself, so a reader that fetches several fields
 * while another thread sets them can see old and new values mixed.
 */
#include <qelcore/config/Config.h>

#include <qelcore/threads/Mutex.h>

namespace qelcore::config {
namespace {

struct ClientIdentity {
  UString name;
  UString version;
  UString internalVersion;
  UString companyName;
  UString buildNumber;
  UString patchNumber;
};

// The identity with the lock that guards it. Built on first use and never
// destroyed, so late readers during process exit still find it.
struct GuardedIdentity {
  threads::Mutex mutex;
  ClientIdentity identity QEL_GUARDED_BY(mutex);
};

GuardedIdentity& Shared() {
  static GuardedIdentity* const shared = new GuardedIdentity;
  return *shared;
}

// The pointer to member picks the field, so the locking is written once: SetCompanyName passes
// &ClientIdentity::companyName.
void Store(UString ClientIdentity::*field, const UString& value) {
  GuardedIdentity& shared = Shared();
  threads::MutexLock lock(shared.mutex);
  shared.identity.*field = value;
}

// Returns a copy, made while the lock is still held; a reference would let the caller read the
// field unguarded.
UString Load(UString ClientIdentity::*field) {
  GuardedIdentity& shared = Shared();
  threads::MutexLock lock(shared.mutex);
  return shared.identity.*field;
}

}  // namespace

void SetClientName(const UString& name) { Store(&ClientIdentity::name, name); }
void SetClientVersion(const UString& version) { Store(&ClientIdentity::version, version); }
void SetClientInternalVersion(const UString& version) { Store(&ClientIdentity::internalVersion, version); }
void SetCompanyName(const UString& name) { Store(&ClientIdentity::companyName, name); }
void SetClientBuildNumber(const UString& number) { Store(&ClientIdentity::buildNumber, number); }
void SetClientPatchNumber(const UString& number) { Store(&ClientIdentity::patchNumber, number); }

UString GetApplicationName() { return Load(&ClientIdentity::name); }
UString GetCompanyName() { return Load(&ClientIdentity::companyName); }
UString GetClientVersion() { return Load(&ClientIdentity::version); }
UString GetClientInternalVersion() { return Load(&ClientIdentity::internalVersion); }
UString GetClientBuildNumber() { return Load(&ClientIdentity::buildNumber); }
UString GetClientPatchNumber() { return Load(&ClientIdentity::patchNumber); }
// Gives the internal version, not the string set by SetClientVersion.
UString GetSuiteClientVersion_NumberOnly() { return GetClientInternalVersion(); }

}  // namespace qelcore::config
