/*
 * Keeps the lookup key beside the localized text, which becomes the message of Error.
 */
#include <qelcore/config/LocalizedError.h>

namespace qelcore::config {

LocalizedError::LocalizedError(std::string_view key, const std::string& localizedText)
    : Error(localizedText), key_(key) {}

LocalizedError::~LocalizedError() = default;

}  // namespace qelcore::config
