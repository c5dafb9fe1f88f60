#pragma once

#include <qelcore/Error.h>
#include <qelcore/Export.h>

namespace qelcore::proplist {

// Raised when a property list cannot be read from or written to its XML form:
// what() names the document or key and the reason (a malformed document, an
// unknown element, a number out of range, a text that XML cannot carry...).
// A file that cannot be read or written raises filesupport::file_exception
// instead.
class QELCORE_API proplist_exception : public Error {
 public:
  using Error::Error;
  ~proplist_exception() override;
};

}  // namespace qelcore::proplist
