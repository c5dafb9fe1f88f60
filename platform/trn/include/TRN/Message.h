#pragma once

#include <cstdint>
#include <string_view>

#include <TRN/Export.h>

namespace TRN {

// The 32-bit id of a message type: the 32-bit FNV-1a hash (offset basis
// 0x811C9DC5, prime 0x01000193) of the bytes of the message class's qualified
// type name, e.g. "TRN::OperationCompleteMessage". The value is stable across
// builds and processes, so ids may be compared between modules.
TRN_API std::uint32_t HashMessageTypeNameToMessageID(std::string_view typeName) noexcept;

namespace internal {
// The hash of HashMessageTypeNameToMessageID, for the compiler to work out.
constexpr std::uint32_t Fnv1a32(std::string_view text) noexcept {
  std::uint32_t hash = 0x811C9DC5u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x01000193u;
  }
  return hash;
}
}  // namespace internal

template <class Derived>
class MessageType;

// Base of every message that travels through a station. A message carries the
// id of its type (see HashMessageTypeNameToMessageID), which a listener
// compares with the id of the types it handles; MessageCast does both steps.
// Messages are immutable once built and may be read from any thread. Every
// message class derives from MessageType<itself>, which sets the id.
class TRN_API Message {
 public:
  virtual ~Message();

  std::uint32_t GetMessageID() const noexcept { return messageID_; }

 protected:
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;

 private:
  template <class Derived>
  friend class MessageType;
  explicit Message(std::uint32_t messageID) noexcept : messageID_(messageID) {}

  std::uint32_t messageID_;
};

// Gives the message class Derived its id. Derived declares
//   static constexpr std::string_view TypeName() { return "NS::Derived"; }
// with its qualified name; the id is hashed from it as the program is
// compiled, so that reading it costs nothing. Two message classes must not
// share a type name.
template <class Derived>
class MessageType : public Message {
 public:
  static constexpr std::uint32_t ID() noexcept {
    constexpr std::uint32_t id = internal::Fnv1a32(Derived::TypeName());
    return id;
  }

 protected:
  MessageType() noexcept : Message(ID()) {}
};

// The message as a T if its id is T's, else nullptr.
template <class T>
const T* MessageCast(const Message& message) noexcept {
  return message.GetMessageID() == T::ID() ? static_cast<const T*>(&message) : nullptr;
}

}  // namespace TRN
