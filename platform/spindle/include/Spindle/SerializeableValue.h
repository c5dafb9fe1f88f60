#pragma once

#include <cstdint>
#include <memory>

#include <Spindle/Export.h>
#include <TRN/Exception.h>

namespace SPN {

// The type tags of the values that the back end's preferences hold. A tag names
// one C++ type; two holders with the same tag hold the same type.
using SerializeableTypeTag = std::int32_t;
inline constexpr SerializeableTypeTag kSerializeableTypeBool = 12;

// Maps a C++ type to its tag; specialised for each type the back end stores.
template <typename T>
struct SerializeableTypeTagOf;
template <>
struct SerializeableTypeTagOf<bool> {
  static constexpr SerializeableTypeTag value = kSerializeableTypeBool;
};

// Raised when a value is read into, or written over, a holder of another type:
// for example a bool read from a key that holds an integer.
class SPINDLE_API exSerializeableTypeMismatch : public TRN::Exception {
 public:
  exSerializeableTypeMismatch(SerializeableTypeTag expected, SerializeableTypeTag found);
  ~exSerializeableTypeMismatch() override;

  SerializeableTypeTag Expected() const noexcept { return expected_; }
  SerializeableTypeTag Found() const noexcept { return found_; }

 private:
  SerializeableTypeTag expected_;
  SerializeableTypeTag found_;
};

// A typed value that crosses the back end's preferences interface. The caller
// owns the holder; the back end copies values in and out of it, checking the
// type by tag (no run-time type information crosses the library boundary).
class SPINDLE_API SerializeableValueBase {
 public:
  virtual ~SerializeableValueBase();

  SerializeableTypeTag TypeTag() const noexcept { return tag_; }

  // A new holder of the same type and value.
  virtual std::unique_ptr<SerializeableValueBase> Clone() const = 0;
  // Takes the value of `other`; exSerializeableTypeMismatch when its tag differs.
  virtual void Assign(const SerializeableValueBase& other) = 0;

 protected:
  explicit SerializeableValueBase(SerializeableTypeTag tag) noexcept : tag_(tag) {}
  SerializeableValueBase(const SerializeableValueBase&) = default;
  SerializeableValueBase& operator=(const SerializeableValueBase&) = default;

  // Throws exSerializeableTypeMismatch unless `other` has this holder's tag.
  void CheckSameType(const SerializeableValueBase& other) const;

 private:
  SerializeableTypeTag tag_;
};

// The holder of one value of type T, tagged with SerializeableTypeTagOf<T>.
template <typename T>
class SerializeableValue final : public SerializeableValueBase {
 public:
  static constexpr SerializeableTypeTag kTypeTag = SerializeableTypeTagOf<T>::value;

  SerializeableValue() : SerializeableValueBase(kTypeTag), value_() {}
  explicit SerializeableValue(const T& value) : SerializeableValueBase(kTypeTag), value_(value) {}

  const T& Get() const noexcept { return value_; }
  void Set(const T& value) { value_ = value; }

  std::unique_ptr<SerializeableValueBase> Clone() const override { return std::make_unique<SerializeableValue>(*this); }
  void Assign(const SerializeableValueBase& other) override {
    CheckSameType(other);
    value_ = static_cast<const SerializeableValue&>(other).value_;
  }

 private:
  T value_;
};

}  // namespace SPN
