#pragma once

#include <exception>
#include <string>

#include <TRN/Export.h>

namespace TRN {

// Base of the application-support layer's exceptions.
class TRN_API Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  ~Exception() override;
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// Thrown when a call is made through an empty interface reference, or when an
// interface that an operation needs cannot be obtained.
class TRN_API NullInterfaceException : public Exception {
 public:
  NullInterfaceException();
  ~NullInterfaceException() override;
};

}  // namespace TRN
