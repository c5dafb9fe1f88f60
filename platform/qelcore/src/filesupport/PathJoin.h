#pragma once

#include <qelcore/UString.h>

#include "filesupport/PlatformFileSystem.h"

namespace qelcore::filesupport {

// `folder` and `name` joined by one separator. An empty folder gives `name`;
// an empty name gives `folder`; the root gives "/name".
inline UString JoinPath(const UString& folder, const UString& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  UString path = folder;
  if (path.back() != platform::kPathSeparator) path.push_back(platform::kPathSeparator);
  path.append(name);
  return path;
}

}  // namespace qelcore::filesupport
