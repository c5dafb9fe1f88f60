#pragma once

#include <optional>
#include <string_view>

#include <qelcore/Export.h>
#include <qelcore/UString.h>

// How the file system's names travel through UString paths. Linux names files
// with bytes, which are UTF-8 text by convention but need not be. A name that
// is valid UTF-8 is its text; every byte of a sequence that is not valid UTF-8
// is carried as the code unit U+DC00 + byte (U+DC80 to U+DCFF, which
// well-formed text never holds alone), so that such a name comes back byte for
// byte. Any other unpaired surrogate has no form in the file system's names:
// a path that holds one names no file, in every layer alike, so examining it
// finds nothing and opening or making it fails (never is it replaced by
// U+FFFD, which would name another file). Every file and folder operation of
// the application names files this way, through qelcore/os/Files.h.
namespace qelcore::filesupport {

// The path for the file system's name `native`.
QELCORE_API UString PathFromNativeBytes(std::string_view native);

// The bytes by which the file system names `path`; nothing when `path` holds an
// unpaired surrogate other than U+DC80 to U+DCFF, which names no file.
QELCORE_API std::optional<UTF8String> NativeBytesOfPath(std::u16string_view path);

}  // namespace qelcore::filesupport
