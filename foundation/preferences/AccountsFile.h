#pragma once

#include <qelcore/filesupport/File.h>

namespace OZR::foundation {

// The accounts file "OZRVQprefs" in the system preferences folder, or a file
// with no path when that folder could not be made.
qelcore::filesupport::File AccountsFile();

}  // namespace OZR::foundation
