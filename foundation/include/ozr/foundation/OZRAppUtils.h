#pragma once

#include <TRN/InterfaceRef.h>

#include <Kiln/IPreset.h>
#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>

// Free functions of the application utilities, grouped by topic.
namespace OZR::foundation::AppUtils {

// --- Folders ----------------------------------------------------------------
// Both folders lie under CPreferences::GetSystemPrefsDir(). The user's own
// folder there is named from the current user's name by the same rule as the
// user's preferences folder (see CPreferences), so no name leads outside it.

// The folder of the user's presets: with `skipUserFolder` false and a current
// user whose folder "<user>/Presets" exists, that folder (never created here);
// otherwise the common folder "Presets", created when missing. When the host
// application type is 8 a failure to create the common folder throws
// qelcore::filesupport::dir_exception; for every other type it is dropped and
// the folder is returned all the same (an empty Dir when the system
// preferences folder itself cannot be made).
OZR_FOUNDATION_API qelcore::filesupport::Dir GetUserPresetDir(bool skipUserFolder);

// The folder "Export Templates" (`exportTemplates` true) or "Preservation
// Rules" (false), created when missing; throws
// qelcore::filesupport::dir_exception when it cannot be made.
OZR_FOUNDATION_API qelcore::filesupport::Dir GetXMPTemplateFolderDir(bool exportTemplates);

// --- Codecs ---------------------------------------------------------------

// Installs the on-demand codecs that `preset` needs and that are not installed
// yet: first the Dolby audio codec, for a preset whose audio format (the
// "VLMRAudioFormat" parameter, else "VLMRMPEGAudioFormat") is "DOLB" or "DLBY"
// and which has an "VLMRAudioNumChannels" parameter; then the HEVC video codec,
// for a preset of the exporter file type "QHVC". Each codec's installed state
// is asked once, before its need is worked out, so nothing is read from the
// preset for a codec that is already there. An empty reference does nothing.
//
// Exceptions from the preset, its parameters and the installer pass through;
// every reference taken here (and `preset` itself) is released on every path.
// Runs on any thread that the preset and the installer allow; returns when the
// installer does.
OZR_FOUNDATION_API void CheckInstallCodec(TRN::InterfaceRef<Kiln::IPreset> preset);

// --- Usage record ---------------------------------------------------------

// Records the import of a project document with the process's usage logger:
// one event ("QEL", 0, "add_source", docID) with the attribute "source" set to
// `sourceName`. Returns false, and does nothing more, when no usage logger is
// installed or the logger makes no event. Exceptions from the logger pass
// through. Any thread the logger allows.
OZR_FOUNDATION_API bool LogImportedProjectDocID(const UTF8String& docID, const UTF8String& sourceName);

// --- Durations ------------------------------------------------------------

// Splits `totalSeconds` (read only) into whole hours, minutes (0-59) and
// seconds (0-59), dropping the fraction of a second: 59.9 gives 0, 0, 59 and
// 3661 gives 1, 1, 1. Hours are not capped. A negative, not-a-number or
// infinite duration, or one of 2^64 seconds or more, gives zeros.
OZR_FOUNDATION_API void SecondsToHHMMSS(double& totalSeconds, double& hours, double& minutes, double& seconds);

// Fills the three outputs as SecondsToHHMMSS does and returns them as
// "HH:MM:SS", each field at least two digits ("00:01:01", "100:00:00"). The
// hours field is printed from the low 32 bits of the hour count.
OZR_FOUNDATION_API UString SecondsToHHMMSSString(double& totalSeconds, double& hours, double& minutes, double& seconds);

}  // namespace OZR::foundation::AppUtils
