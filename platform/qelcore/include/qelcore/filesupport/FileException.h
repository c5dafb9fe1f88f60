#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include <qelcore/Error.h>
#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::filesupport {

// Base of the errors raised by the file and folder classes: the path that an
// operation worked on and the operating system's reason for the failure.
// what() reads "<action> '<path>': <reason>", for example
// "cannot create folder '/home/u/.config/Velmora': Permission denied".
class QELCORE_API path_exception : public Error {
 public:
  // `action` says what failed ("cannot open file for writing"); `reason` is the
  // operating system's error (its message() becomes Reason()).
  path_exception(std::string_view action, const UString& path, std::error_code reason);
  ~path_exception() override;

  const UString& Path() const noexcept { return path_; }
  const UTF8String& PathUTF8() const noexcept { return pathUTF8_; }
  // The operating system's reason as text ("No such file or directory").
  const std::string& Reason() const noexcept { return reason_; }
  const std::error_code& Code() const noexcept { return code_; }

 private:
  path_exception(std::string_view action, const UString& path, UTF8String pathUTF8, std::error_code code,
                 std::string reason);

  UString path_;
  UTF8String pathUTF8_;
  std::error_code code_;
  std::string reason_;
};

// A file could not be created, opened, written, deleted or replaced.
class QELCORE_API file_exception : public path_exception {
 public:
  using path_exception::path_exception;
  ~file_exception() override;
};

// A folder could not be created, deleted or located.
class QELCORE_API dir_exception : public path_exception {
 public:
  using path_exception::path_exception;
  ~dir_exception() override;
};

}  // namespace qelcore::filesupport
