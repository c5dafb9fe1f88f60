#pragma once

#include <qelcore/UString.h>

namespace OZR::foundation {

// The string types of the whole interface, brought in from the core layer so
// that hosts write OZR::foundation::UString(u"clip.mov").
using qelcore::UString;
using qelcore::UTF8String;

}  // namespace OZR::foundation
