/*
 * A message ID is the 32-bit FNV-1a hash of the type name.
 */
#include <TRN/Message.h>

namespace TRN {

std::uint32_t HashMessageTypeNameToMessageID(std::string_view typeName) noexcept { return internal::Fnv1a32(typeName); }

Message::~Message() = default;

}  // namespace TRN
