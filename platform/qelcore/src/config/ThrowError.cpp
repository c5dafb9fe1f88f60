/*
 * Localizes the key, converts the result to UTF-8 and throws it as a LocalizedError that still
 * carries the original key.
 */
#include <qelcore/config/ThrowError.h>

#include <string>

#include <qelcore/config/LocalizedError.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/utility/Unicode.h>

namespace qelcore::config {

void ThrowError(std::string_view key) {
  const UTF8String text = utility::UTF16ToUTF8(Localizer::Get().Localize(key));
  throw LocalizedError(key, std::string(text.data(), text.size()));
}

}  // namespace qelcore::config
