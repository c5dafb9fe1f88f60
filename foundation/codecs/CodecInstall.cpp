#include <ozr/foundation/OZRAppUtils.h>

#include <utility>

#include <Dropkit/CodecInstaller.h>
#include <Dropkit/InstallableCodecID.h>
#include <Kiln/FourCharCode.h>
#include <Kiln/IParam.h>
#include <Kiln/IParamGroup.h>
#include <Knobs/ParamValue.h>

namespace OZR::foundation::AppUtils {
namespace {

constexpr Kiln::FourCharCode kDolbyAudioFormat = Kiln::MakeFourCharCode("DOLB");
constexpr Kiln::FourCharCode kDolbyAudioFormatAlternative = Kiln::MakeFourCharCode("DLBY");
constexpr Kiln::FourCharCode kHEVCFileType = Kiln::MakeFourCharCode("QHVC");

constexpr char16_t kAudioFormatParam[] = u"VLMRAudioFormat";
constexpr char16_t kMPEGAudioFormatParam[] = u"VLMRMPEGAudioFormat";
constexpr char16_t kAudioChannelCountParam[] = u"VLMRAudioNumChannels";

// The parameter's value read into an integer holder that starts at 0.
std::int32_t ReadIntParam(const TRN::InterfaceRef<Kiln::IParam>& param) {
  Knobs::ParamValue<int> value(0);
  param->GetValue(value);
  return value.GetInt32();
}

// A preset needs the Dolby codec when its audio format is a Dolby format and it
// has a channel count parameter (two-channel and multichannel Dolby audio use
// the same codec). The MPEG audio format stands in only when the preset has no
// audio format parameter at all.
bool NeedsDolbyCodec(TRN::InterfaceRef<Kiln::IPreset> preset) {
  const TRN::InterfaceRef<Kiln::IParamGroup> group = preset->GetParamGroup();
  if (!group) return false;
  TRN::InterfaceRef<Kiln::IParam> audioFormat = group->FindParam(kAudioFormatParam, true);
  if (!audioFormat) audioFormat = group->FindParam(kMPEGAudioFormatParam, true);
  if (!audioFormat) return false;
  const auto format = static_cast<Kiln::FourCharCode>(ReadIntParam(audioFormat));
  if (format != kDolbyAudioFormat && format != kDolbyAudioFormatAlternative) return false;
  const TRN::InterfaceRef<Kiln::IParam> channelCount = group->FindParam(kAudioChannelCountParam, true);
  if (!channelCount) return false;
  // The count is read as the encoder host expects, but every count qualifies.
  ReadIntParam(channelCount);
  return true;
}

bool NeedsHEVCCodec(TRN::InterfaceRef<Kiln::IPreset> preset) { return preset->GetFileType() == kHEVCFileType; }

}  // namespace

void CheckInstallCodec(TRN::InterfaceRef<Kiln::IPreset> presetArgument) {
  // The caller destroys a by-value argument only after the call's full
  // expression; moving it into a local releases the reference before return.
  const TRN::InterfaceRef<Kiln::IPreset> preset = std::move(presetArgument);
  if (!preset) return;
  if (!Dropkit::CodecInstalled(Dropkit::InstallableCodecID::kDolbyAudio) && NeedsDolbyCodec(preset))
    Dropkit::CheckInstallCodecFiles(Dropkit::InstallableCodecID::kDolbyAudio);
  if (!Dropkit::CodecInstalled(Dropkit::InstallableCodecID::kHEVCVideo) && NeedsHEVCCodec(preset))
    Dropkit::CheckInstallCodecFiles(Dropkit::InstallableCodecID::kHEVCVideo);
}

}  // namespace OZR::foundation::AppUtils
