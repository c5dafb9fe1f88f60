#pragma once

#include <Spindle/Export.h>
#include <Spindle/InterfaceID.h>
#include <Spindle/SerializeableValue.h>
#include <TRN/RefCounted.h>
#include <qelcore/utility/ImmutableString.h>

namespace SPN {

// The warning traced (category "SPN") when a write overrides a read-only
// preference.
SPINDLE_API extern const char* const OverrideReadOnlyPropertyWarningMessage;

// The back end's own preferences: typed values under interned keys, shared by
// everything in the process that talks to the back end. Obtained from the
// back-end object with ISpindle::QueryInterface(kIID, ...). Implementations
// are safe to call from any thread.
class SPINDLE_API IBackEndPreferences : public TRN::IRefCounted {
 public:
  // {814DDA28-5B41-4F12-B67A-7450BFA3191E}
  static constexpr InterfaceID kIID = {0x814DDA28, 0x5B41, 0x4F12, {0xB6, 0x7A, 0x74, 0x50, 0xBF, 0xA3, 0x19, 0x1E}};

  // Copies the value stored under `key` into `value`. True when the key holds
  // a value; false leaves `value` as it was. exSerializeableTypeMismatch when
  // the stored value is of another type than `value`.
  virtual bool GetSerializeableValue(qelcore::utility::ImmutableString key, SerializeableValueBase& value) = 0;

  // Stores a copy of `value` under `key`.
  // - `persist`: true makes the value part of the user's saved back-end
  //   settings, kept across sessions; false sets it for this session only.
  // - `overrideReadOnly`: a key the host declared read-only is written only
  //   when this is true, and then OverrideReadOnlyPropertyWarningMessage is
  //   traced; when false the write is refused.
  // Returns whether the value was stored. exSerializeableTypeMismatch when the
  // key already holds a value of another type (nothing is stored).
  virtual bool SetSerializeableValue(qelcore::utility::ImmutableString key, const SerializeableValueBase& value,
                                     bool persist, bool overrideReadOnly) = 0;

 protected:
  ~IBackEndPreferences() = default;
};

}  // namespace SPN
