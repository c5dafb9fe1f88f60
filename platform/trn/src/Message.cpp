#include <TRN/Message.h>

namespace TRN {

std::uint32_t HashMessageTypeNameToMessageID(std::string_view typeName) noexcept {
  constexpr std::uint32_t kOffsetBasis = 0x811C9DC5u;
  constexpr std::uint32_t kPrime = 0x01000193u;
  std::uint32_t hash = kOffsetBasis;
  for (unsigned char byte : typeName) {
    hash ^= byte;
    hash *= kPrime;
  }
  return hash;
}

Message::~Message() = default;

}  // namespace TRN
