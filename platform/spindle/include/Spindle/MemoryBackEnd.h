#pragma once

#include <map>
#include <memory>

#include <Spindle/Export.h>
#include <Spindle/IBackEndPreferences.h>
#include <Spindle/IProjectPathTarget.h>
#include <Spindle/Spindle.h>
#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/threads/Mutex.h>

namespace SPN {

// Back-end preferences kept in memory for the life of the object. Values set
// with `persist` false are marked as session values (see IsPersistent); a host
// declares keys read-only with SetReadOnly. Every member takes the object's
// lock, so any thread may call it.
class SPINDLE_API MemoryPreferences final : public TRN::RefCountedImpl<IBackEndPreferences> {
 public:
  MemoryPreferences();

  bool GetSerializeableValue(qelcore::utility::ImmutableString key, SerializeableValueBase& value) override;
  bool SetSerializeableValue(qelcore::utility::ImmutableString key, const SerializeableValueBase& value, bool persist,
                             bool overrideReadOnly) override;

  // Host side: a read-only key accepts writes only with `overrideReadOnly`.
  void SetReadOnly(qelcore::utility::ImmutableString key, bool readOnly);
  // Whether `key` holds a value that was last written with `persist` true.
  bool IsPersistent(qelcore::utility::ImmutableString key);

 private:
  ~MemoryPreferences() override;

  struct Entry {
    std::unique_ptr<SerializeableValueBase> value;
    bool persistent = false;
    bool readOnly = false;
  };
  qelcore::threads::Mutex mutex_;
  std::map<qelcore::utility::ImmutableString, Entry> entries_ QEL_GUARDED_BY(mutex_);
};

// The current project path kept in memory. Any thread may call it.
class SPINDLE_API MemoryProjectPath final : public TRN::RefCountedImpl<IProjectPathTarget> {
 public:
  MemoryProjectPath();

  void SetProjectPath(qelcore::UString& path) override;
  qelcore::UString GetProjectPath() override;

 private:
  ~MemoryProjectPath() override;

  qelcore::threads::Mutex mutex_;
  qelcore::UString path_ QEL_GUARDED_BY(mutex_);
};

// The built-in back end: a MemoryPreferences behind IBackEndPreferences::kIID
// and a MemoryProjectPath as the project path target, both owned by it for its
// whole life. GetSpindle returns one when no host installed another; hosts and
// tests make their own to start from chosen values.
class SPINDLE_API MemoryBackEnd final : public TRN::RefCountedImpl<ISpindle> {
 public:
  MemoryBackEnd();

  Result QueryInterface(const InterfaceID& iid, void** result) override;
  TRN::InterfaceRef<IProjectPathTarget> GetProjectPathTarget() override;

  const TRN::InterfaceRef<MemoryPreferences>& Preferences() const noexcept { return preferences_; }

 private:
  ~MemoryBackEnd() override;

  const TRN::InterfaceRef<MemoryPreferences> preferences_;
  const TRN::InterfaceRef<MemoryProjectPath> projectPath_;
};

}  // namespace SPN
