#pragma once

#include <vector>

#include <TRN/InterfaceRef.h>

#include <Kiln/IPreset.h>
#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

// The optional preset-name suffix of output file names: "<name>_<preset>" when
// the "AppendPresetNameToFilename" preference asks for it, and the way back
// from such a path to its base. The host builds and parses names with the same
// separator. Main thread only, like the preferences these functions read.
namespace OZR::foundation::AppUtils::AppendPresetNameUtils {

// "_", the text between an output name and the preset name.
OZR_FOUNDATION_API UString GetAppendPresetNameSeparator();

// `path` with "_" and the preset's display name added when the preference is on
// and the preset does not suppress the suffix. Characters of the preset name
// that a file name may not hold become "-". With `keepExtension` true the
// suffix goes in front of the path's extension (at the end when it has none);
// with false it goes at the very end. An empty reference, an empty path or an
// empty preset name leave the path as it is.
//
// When the suffix is added and the "IncrementOutputFilePath" preference is on,
// the suffixed path is numbered the way UniqueName::GenerateAutomaticFileName
// numbers an output ("clip_HD_1.mp4", "clip_HD_2.mp4", ...) until it is free
// of claimed names, files on disk, `reservedPaths` and companions on disk
// (paths with the same folder and name and one of `companionExtensions`). The
// number follows the whole suffix, whatever dots the preset name holds, and
// precedes only the extension that the suffix went in front of: "clip_H.264_1"
// for "clip", "clip_H.264_1.mp4" for "clip.mp4", and "clip.mp4_HD_1" with
// `keepExtension` false. A companion is numbered alike ("clip_HD_1.en.srt"
// beside "clip_HD_1.mp4"). So the road GenerateAutomaticFileName,
// AppendPresetNameIfNecessary, UniqueName::AddName never hands out a path that
// is taken; a free path comes back as it was built.
//
// `preset` is released before the function returns, on every path. Exceptions
// from the preset and the preferences pass to the caller.
OZR_FOUNDATION_API UString AppendPresetNameIfNecessary(const UString& path, bool keepExtension,
                                                       TRN::InterfaceRef<Kiln::IPreset> preset);
OZR_FOUNDATION_API UString AppendPresetNameIfNecessary(const UString& path, bool keepExtension,
                                                       TRN::InterfaceRef<Kiln::IPreset> preset,
                                                       const std::vector<UString>& companionExtensions,
                                                       const std::vector<UString>& reservedPaths);

// `path` without its extension and, when it holds "_" + `presetName` (the name
// sanitised as above), without the last occurrence of it and everything after.
// A "." of the suffix itself starts no extension, so a numbered path and a
// preset name with dots give the base of the plain suffixed path:
// "clip_H.264_1.mp4", "clip_H.264_1" and "clip.mp4_H.264_1" all give "clip".
// The search covers the whole path, folders included; an empty `presetName`
// cuts at the last "_". Not guaranteed: a source name that itself holds the
// suffix where the extension ends may be cut there too.
OZR_FOUNDATION_API UString GetBaseOutputFilePath(const UString& path, const UString& presetName);

}  // namespace OZR::foundation::AppUtils::AppendPresetNameUtils
