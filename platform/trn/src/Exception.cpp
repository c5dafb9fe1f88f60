/*
 * Exceptions that own their message text: the pointer from what() is good only as long as the
 * exception object lives.
 */
#include <TRN/Exception.h>

#include <utility>

namespace TRN {

Exception::Exception(std::string message) : message_(std::move(message)) {}
Exception::~Exception() = default;
const char* Exception::what() const noexcept { return message_.c_str(); }

NullInterfaceException::NullInterfaceException() : Exception("A NULL interface pointer has been dereferenced.") {}
NullInterfaceException::~NullInterfaceException() = default;

}  // namespace TRN
