#include <Spindle/SerializeableValue.h>

#include <string>

namespace SPN {

exSerializeableTypeMismatch::exSerializeableTypeMismatch(SerializeableTypeTag expected, SerializeableTypeTag found)
    : TRN::Exception("serialisable value of type " + std::to_string(found) + " where type " + std::to_string(expected) +
                     " was expected"),
      expected_(expected),
      found_(found) {}

exSerializeableTypeMismatch::~exSerializeableTypeMismatch() = default;

SerializeableValueBase::~SerializeableValueBase() = default;

void SerializeableValueBase::CheckSameType(const SerializeableValueBase& other) const {
  if (other.tag_ != tag_) throw exSerializeableTypeMismatch(tag_, other.tag_);
}

}  // namespace SPN
