#pragma once

#include <stdexcept>
#include <string>

#include <qelcore/Export.h>

namespace qelcore {

// Base of every exception that the core layer throws. what() is UTF-8 text
// meant for a developer (a path and the operating system's reason, or a
// resolved localisation text for errors raised through config::ThrowError).
class QELCORE_API Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  ~Error() override;
};

}  // namespace qelcore
