#pragma once

#include <vector>

#include <ozr/foundation/OZRTypes.h>

// The numbering behind UniqueName::GenerateAutomaticFileName, shared with the
// preset-name suffix so that a suffixed path is numbered the same way. Reads
// the claimed names; main thread only, like them.
namespace OZR::foundation::AppUtils::PathUtils {

// The companion paths of an output named `name` with `mainExtension` in the
// folder of `mainPath`: one for each of `companionExtensions` (taken as they
// are) that differs from `mainExtension`.
std::vector<UString> CompanionPaths(const UString& mainPath, const UString& name, const UString& mainExtension,
                                    const std::vector<UString>& companionExtensions);

// The first free form of `path`: the path itself when it is free and none of
// `companionPaths` is on disk, else its first numbered form "<name>_<N>" that
// is free and has no reserved or companion path numbered alike on disk. Free
// means not claimed, not on disk and none of `reservedPaths` or
// `companionPaths`, ignoring letter case.
UString UniquePath(const UString& path, const std::vector<UString>& reservedPaths,
                   const std::vector<UString>& companionPaths);

}  // namespace OZR::foundation::AppUtils::PathUtils
