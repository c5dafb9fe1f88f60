#pragma once

#include <string>
#include <string_view>

#include <qelcore/Error.h>
#include <qelcore/Export.h>

namespace qelcore::config {

// An error whose message comes from a localisation key: what() is the key's
// localised text in UTF-8, Key() the key as raised, so that a caller can tell
// errors apart without comparing translated text.
class QELCORE_API LocalizedError : public Error {
 public:
  LocalizedError(std::string_view key, const std::string& localizedText);
  ~LocalizedError() override;

  const std::string& Key() const noexcept { return key_; }

 private:
  std::string key_;
};

}  // namespace qelcore::config
