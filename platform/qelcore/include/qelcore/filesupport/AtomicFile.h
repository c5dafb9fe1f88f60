#pragma once

// The earlier name of ReplaceFileContents.h, kept so that code which includes
// it still builds.
#include <qelcore/filesupport/ReplaceFileContents.h>
