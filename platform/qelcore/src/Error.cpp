/*
 * Defines the base error out of line; its message goes straight to std::runtime_error.
 */
#include <qelcore/Error.h>

namespace qelcore {

Error::Error(const std::string& message) : std::runtime_error(message) {}
Error::~Error() = default;

}  // namespace qelcore
