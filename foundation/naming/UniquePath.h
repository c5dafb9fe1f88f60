#pragma once

#include <vector>

#include <ozr/foundation/OZRTypes.h>

// The numbering behind UniqueName::GenerateAutomaticFileName, shared with the
// preset-name suffix so that a suffixed path is numbered the same way. Reads
// the claimed names; main thread only, like them.
namespace OZR::foundation::AppUtils::PathUtils {

// A path as the numbering takes it: the path is `stem` + `extension`, and its
// form numbered with N is `stem` + "_" + N + `extension`. Whoever makes the
// path knows where its name ends; a name that holds dots of its own ("clip_H.264"
// with no extension) keeps them in the stem.
struct NumberablePath {
  UString stem;
  UString extension;

  UString Path() const { return stem + extension; }
};

// `path` split as the path operations split it: the stem is its folder and
// file part, the extension its extension part (from the last "." of the name).
NumberablePath SplitAtExtension(const UString& path);

// The companion paths of an output whose path without extension is `stem`:
// one for each of `companionExtensions` that differs from `mainExtension`
// (exact comparison), with the same stem and that extension, a "." put in
// front when it lacks one, as TRN::PathUtils::MakeFullPath puts it.
std::vector<NumberablePath> CompanionPaths(const UString& stem, const UString& mainExtension,
                                           const std::vector<UString>& companionExtensions);

// The first free form of `path`: the path itself when it is free and none of
// `companionPaths` is on disk, else its first numbered form that is free and
// has no reserved or companion path numbered alike on disk; each of them is
// numbered as its caller split it. Free means not claimed, not on disk and
// none of `reservedPaths` or `companionPaths`, ignoring letter case.
UString UniquePath(const NumberablePath& path, const std::vector<NumberablePath>& reservedPaths,
                   const std::vector<NumberablePath>& companionPaths);

}  // namespace OZR::foundation::AppUtils::PathUtils
