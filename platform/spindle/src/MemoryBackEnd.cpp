#include <Spindle/MemoryBackEnd.h>

#include <qelcore/debug/Trace.h>

namespace SPN {

const char* const OverrideReadOnlyPropertyWarningMessage = "A read-only back-end preference was overridden.";

MemoryPreferences::MemoryPreferences() = default;
MemoryPreferences::~MemoryPreferences() = default;

bool MemoryPreferences::GetSerializeableValue(qelcore::utility::ImmutableString key, SerializeableValueBase& value) {
  qelcore::threads::MutexLock lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end() || !found->second.value) return false;
  value.Assign(*found->second.value);
  return true;
}

bool MemoryPreferences::SetSerializeableValue(qelcore::utility::ImmutableString key,
                                              const SerializeableValueBase& value, bool persist,
                                              bool overrideReadOnly) {
  qelcore::threads::MutexLock lock(mutex_);
  Entry& entry = entries_[key];
  if (entry.readOnly && !overrideReadOnly) return false;
  if (entry.value)
    entry.value->Assign(value);
  else
    entry.value = value.Clone();
  entry.persistent = persist;
  // Warned only once the value is in: a write of the wrong type overrides nothing.
  if (entry.readOnly && qelcore::debug::TraceEnabled("SPN", 1, true))
    qelcore::debug::Trace(OverrideReadOnlyPropertyWarningMessage);
  return true;
}

void MemoryPreferences::SetReadOnly(qelcore::utility::ImmutableString key, bool readOnly) {
  qelcore::threads::MutexLock lock(mutex_);
  entries_[key].readOnly = readOnly;
}

bool MemoryPreferences::IsPersistent(qelcore::utility::ImmutableString key) {
  qelcore::threads::MutexLock lock(mutex_);
  auto found = entries_.find(key);
  return found != entries_.end() && found->second.value && found->second.persistent;
}

MemoryProjectPath::MemoryProjectPath() = default;
MemoryProjectPath::~MemoryProjectPath() = default;

void MemoryProjectPath::SetProjectPath(qelcore::UString& path) {
  qelcore::threads::MutexLock lock(mutex_);
  path_ = path;
}

qelcore::UString MemoryProjectPath::GetProjectPath() {
  qelcore::threads::MutexLock lock(mutex_);
  return path_;
}

MemoryBackEnd::MemoryBackEnd() : preferences_(new MemoryPreferences), projectPath_(new MemoryProjectPath) {}
MemoryBackEnd::~MemoryBackEnd() = default;

Result MemoryBackEnd::QueryInterface(const InterfaceID& iid, void** result) {
  if (iid == IBackEndPreferences::kIID) {
    *result = static_cast<IBackEndPreferences*>(TRN::InterfaceRef<MemoryPreferences>(preferences_).Detach());
    return kResultOK;
  }
  *result = nullptr;
  return kResultNoInterface;
}

TRN::InterfaceRef<IProjectPathTarget> MemoryBackEnd::GetProjectPathTarget() { return projectPath_; }

}  // namespace SPN
