/*
 * Checks what AppUtils::CheckInstallCodec asks the codec installer and the preset, in which order,
 * and that borrowed references come back even when a call throws. Recording wrappers around a
 * SimplePreset and an installer with fixed answers write to one CallLog, whose strings the tests
 * compare with the expected sequence. The fixture's Run sets the installer, wraps a fresh preset,
 * makes the call and checks the reference counts. The wrappers and the installer hold only a C++
 * reference to the log, so the fixture that owns it has to outlive them.
 */
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Dropkit/CodecInstaller.h>
#include <Kiln/FourCharCode.h>
#include <Kiln/SimplePreset.h>
#include <TRN/RefCounted.h>
#include <ozr/foundation/OZRAppUtils.h>
#include <qelcore/utility/Unicode.h>

namespace {

using Dropkit::InstallableCodecID;
using Kiln::MakeFourCharCode;
using ParamMap = std::map<qelcore::UString, std::int32_t>;

// What the preset, its parameters and the installer were asked, in order. A
// call named in `throwOn` throws after being recorded.
struct CallLog {
  // Grows across runs; a test that calls Run more than once clears it in between.
  std::vector<std::string> calls;
  // Compared with the whole entry, so "GetValue VLMRAudioFormat" throws for that parameter and not
  // for the channel count.
  std::string throwOn;

  void Record(const std::string& call) {
    // Recording comes before the throw, so the failing call is the last entry, which
    // ReferencesComeBackWhenACallThrows checks.
    calls.push_back(call);
    if (call == throwOn) throw std::runtime_error(call);
  }
};

// Wrappers around a SimplePreset, its group and its parameters that record
// each call. A wrapper holds one reference on what it wraps, so a wrapper that
// is never released shows up in the SimplePreset's outstanding references.
class RecordingParam final : public TRN::RefCountedImpl<Kiln::IParam> {
 public:
  RecordingParam(CallLog& log, std::string key, TRN::InterfaceRef<Kiln::IParam> inner)
      : log_(log), key_(std::move(key)), inner_(std::move(inner)) {}
  void GetValue(Knobs::ParamValueBase& value) override {
    log_.Record("GetValue " + key_);
    inner_->GetValue(value);
  }

 private:
  CallLog& log_;
  const std::string key_;
  const TRN::InterfaceRef<Kiln::IParam> inner_;
};

class RecordingGroup final : public TRN::RefCountedImpl<Kiln::IParamGroup> {
 public:
  RecordingGroup(CallLog& log, TRN::InterfaceRef<Kiln::IParamGroup> inner) : log_(log), inner_(std::move(inner)) {}
  // The key is logged as UTF-8, with a suffix when subgroups are left out. No expected list has
  // that suffix, so a lookup limited to this group fails the comparison.
  TRN::InterfaceRef<Kiln::IParam> FindParam(const qelcore::UString& key, bool searchSubgroups) override {
    const std::string name(qelcore::utility::UTF16ToUTF8(key));
    log_.Record("FindParam " + name + (searchSubgroups ? "" : " (this group only)"));
    TRN::InterfaceRef<Kiln::IParam> found = inner_->FindParam(key, searchSubgroups);
    // An absent parameter stays an empty reference. A wrapper around nothing would look like a
    // found parameter and hide the fallback from one format key to the other.
    if (!found) return {};
    return TRN::InterfaceRef<Kiln::IParam>(new RecordingParam(log_, name, std::move(found)));
  }

 private:
  CallLog& log_;
  const TRN::InterfaceRef<Kiln::IParamGroup> inner_;
};

class RecordingPreset final : public TRN::RefCountedImpl<Kiln::IPreset> {
 public:
  RecordingPreset(CallLog& log, TRN::InterfaceRef<Kiln::IPreset> inner) : log_(log), inner_(std::move(inner)) {}
  // No expected list holds this call, nor the name suffix, ingest and encode settings calls below,
  // so a case fails if CheckInstallCodec starts to make them.
  qelcore::UString GetPresetName(bool forDisplay) override {
    log_.Record("GetPresetName");
    return inner_->GetPresetName(forDisplay);
  }
  Kiln::FourCharCode GetFileType() override {
    log_.Record("GetFileType");
    return inner_->GetFileType();
  }
  TRN::InterfaceRef<Kiln::IParamGroup> GetParamGroup() override {
    log_.Record("GetParamGroup");
    TRN::InterfaceRef<Kiln::IParamGroup> group = inner_->GetParamGroup();
    // Passes the lack of a group on as an empty reference; the "no parameter group" case, run with
    // no parameter map, expects no FindParam after it.
    if (!group) return {};
    return TRN::InterfaceRef<Kiln::IParamGroup>(new RecordingGroup(log_, std::move(group)));
  }
  bool SuppressesPresetNameSuffix() override {
    log_.Record("SuppressesPresetNameSuffix");
    return inner_->SuppressesPresetNameSuffix();
  }
  Kiln::IngestSettings GetIngestSettings() override {
    log_.Record("GetIngestSettings");
    return inner_->GetIngestSettings();
  }
  bool HasEncodeSettings() override {
    log_.Record("HasEncodeSettings");
    return inner_->HasEncodeSettings();
  }

 private:
  CallLog& log_;
  const TRN::InterfaceRef<Kiln::IPreset> inner_;
};

// An installer with fixed installed states that records its calls in the same
// log as the preset, so the order of both is visible.
class RecordingInstaller final : public Dropkit::CodecInstaller {
 public:
  RecordingInstaller(CallLog& log, std::set<InstallableCodecID> installed) : log_(log), installed_(installed) {}
  bool IsInstalled(InstallableCodecID codec) override {
    // The codec is logged as its number. In the expected lists 1 is the Dolby codec and 2 the HEVC
    // one.
    log_.Record("installed? " + std::to_string(static_cast<int>(codec)));
    return installed_.count(codec) != 0;
  }
  // Reports success but leaves installed_ as it was, so the answers of IsInstalled do not change
  // during a run.
  bool CheckInstallFiles(InstallableCodecID codec) override {
    log_.Record("install " + std::to_string(static_cast<int>(codec)));
    return true;
  }

 private:
  CallLog& log_;
  const std::set<InstallableCodecID> installed_;
};

// Cast to signed because ParamMap holds std::int32_t values. The trailing space in "AAC " fills
// the fourth character.
const std::int32_t kDOLB = static_cast<std::int32_t>(MakeFourCharCode("DOLB"));
const std::int32_t kDLBY = static_cast<std::int32_t>(MakeFourCharCode("DLBY"));
const std::int32_t kAAC = static_cast<std::int32_t>(MakeFourCharCode("AAC "));
const Kiln::FourCharCode kQHVC = MakeFourCharCode("QHVC");
const Kiln::FourCharCode kH264 = MakeFourCharCode("H264");

// The case table keeps references to these sets, so they live at namespace scope and not in a test
// body.
const std::set<InstallableCodecID> kNone;
const std::set<InstallableCodecID> kDolbyOnly{InstallableCodecID::kDolbyAudio};
const std::set<InstallableCodecID> kHEVCOnly{InstallableCodecID::kHEVCVideo};
const std::set<InstallableCodecID> kBoth{InstallableCodecID::kDolbyAudio, InstallableCodecID::kHEVCVideo};

class CodecInstallTest : public ::testing::Test {
 protected:
  // The installer stays set after Run returns and refers to log_. This body runs before log_ is
  // destroyed, so the installer is taken out while its log still exists.
  ~CodecInstallTest() override { Dropkit::SetCodecInstaller(nullptr); }

  // Runs CheckInstallCodec on a recording preset over a SimplePreset and checks
  // that every reference borrowed during the call came back.
  void Run(const std::set<InstallableCodecID>& installed, std::optional<ParamMap> params, Kiln::FourCharCode fileType) {
    Dropkit::SetCodecInstaller(std::make_shared<RecordingInstaller>(log_, installed));
    Kiln::SimplePresetValues values;
    values.fileType = fileType;
    values.parameters = std::move(params);
    const TRN::InterfaceRef<Kiln::SimplePreset> inner = Kiln::SimplePreset::Create(values);
    const TRN::InterfaceRef<RecordingPreset> preset(new RecordingPreset(log_, inner));
    try {
      OZR::foundation::AppUtils::CheckInstallCodec(preset);
    } catch (...) {
      // Checked here, before rethrowing: the call's own references are already unwound, while
      // preset and inner are still alive to be counted. The rethrow lets the test see the
      // exception.
      ExpectAllReturned(*preset, *inner);
      throw;
    }
    ExpectAllReturned(*preset, *inner);
  }

  static void ExpectAllReturned(const RecordingPreset& preset, const Kiln::SimplePreset& inner) {
    // The one reference left is Run's local preset.
    EXPECT_EQ(preset.RefCount(), 1u) << "the preset reference came back";
    // The two are Run's local inner and the one held by the RecordingPreset. A group or parameter
    // wrapper still alive would push the count above 2.
    EXPECT_EQ(inner.OutstandingReferenceCount(), 2u) << "group and parameter references came back";
  }

  CallLog log_;
};

// A Dolby format leads to an install with channel counts 6, 2 and 0 alike, but not when the count
// is absent: being found matters, not the value. Likewise the MPEG format is looked up only when
// VLMRAudioFormat is absent, so even a format of 0 shadows it.
TEST_F(CodecInstallTest, AsksTheInstallerAndThePresetInOrder) {
  // In the first row codec 1 is missing, so the group is fetched, the format DOLB and the count 6
  // are read, and codec 1 is installed. Codec 2 is then asked about and is present, so the file
  // type is not read.
  const struct {
    const char* name;
    const std::set<InstallableCodecID>& installed;
    std::optional<ParamMap> params;
    Kiln::FourCharCode fileType;
    // The complete log, so an extra, repeated or reordered call fails the case as much as a
    // missing one.
    std::vector<std::string> calls;
  } cases[] = {
      {"DOLB, multichannel",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", kDOLB}, {u"VLMRAudioNumChannels", 6}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat",
        "FindParam VLMRAudioNumChannels", "GetValue VLMRAudioNumChannels", "install 1", "installed? 2"}},
      {"DLBY, two channels",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", kDLBY}, {u"VLMRAudioNumChannels", 2}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat",
        "FindParam VLMRAudioNumChannels", "GetValue VLMRAudioNumChannels", "install 1", "installed? 2"}},
      {"DOLB, channel count 0",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", kDOLB}, {u"VLMRAudioNumChannels", 0}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat",
        "FindParam VLMRAudioNumChannels", "GetValue VLMRAudioNumChannels", "install 1", "installed? 2"}},
      {"DOLB without channel count",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", kDOLB}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat",
        "FindParam VLMRAudioNumChannels", "installed? 2"}},
      {"another audio format shadows a Dolby MPEG format",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", kAAC}, {u"VLMRMPEGAudioFormat", kDOLB}, {u"VLMRAudioNumChannels", 2}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat", "installed? 2"}},
      {"audio format 0 shadows a Dolby MPEG format",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioFormat", 0}, {u"VLMRMPEGAudioFormat", kDLBY}, {u"VLMRAudioNumChannels", 2}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat", "installed? 2"}},
      {"MPEG audio format DLBY stands in",
       kHEVCOnly,
       ParamMap{{u"VLMRMPEGAudioFormat", kDLBY}, {u"VLMRAudioNumChannels", 6}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "FindParam VLMRMPEGAudioFormat",
        "GetValue VLMRMPEGAudioFormat", "FindParam VLMRAudioNumChannels", "GetValue VLMRAudioNumChannels", "install 1",
        "installed? 2"}},
      {"no audio format at all",
       kHEVCOnly,
       ParamMap{{u"VLMRAudioNumChannels", 6}},
       kH264,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "FindParam VLMRMPEGAudioFormat", "installed? 2"}},
      {"no parameter group", kHEVCOnly, std::nullopt, kH264, {"installed? 1", "GetParamGroup", "installed? 2"}},
      {"Dolby installed: parameters not read",
       kBoth,
       ParamMap{{u"VLMRAudioFormat", kDOLB}, {u"VLMRAudioNumChannels", 6}},
       kQHVC,
       {"installed? 1", "installed? 2"}},
      {"QHVC, HEVC missing",
       kDolbyOnly,
       std::nullopt,
       kQHVC,
       {"installed? 1", "installed? 2", "GetFileType", "install 2"}},
      {"QHVC, HEVC installed: file type not read", kBoth, std::nullopt, kQHVC, {"installed? 1", "installed? 2"}},
      {"another file type, HEVC missing",
       kDolbyOnly,
       std::nullopt,
       kH264,
       {"installed? 1", "installed? 2", "GetFileType"}},
      {"both missing and needed",
       kNone,
       ParamMap{{u"VLMRAudioFormat", kDLBY}, {u"VLMRAudioNumChannels", 2}},
       kQHVC,
       {"installed? 1", "GetParamGroup", "FindParam VLMRAudioFormat", "GetValue VLMRAudioFormat",
        "FindParam VLMRAudioNumChannels", "GetValue VLMRAudioNumChannels", "install 1", "installed? 2", "GetFileType",
        "install 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's log is shared by all rows; without this the second row would be compared with
    // the calls of the first as well.
    log_.calls.clear();
    Run(c.installed, c.params, c.fileType);
    EXPECT_EQ(log_.calls, c.calls);
  }
}

TEST_F(CodecInstallTest, EmptyPresetAsksNothing) {
  // With no codec installed, an installer that was asked would leave entries, so an empty log
  // shows that the function returns before its first question.
  Dropkit::SetCodecInstaller(std::make_shared<RecordingInstaller>(log_, kNone));
  OZR::foundation::AppUtils::CheckInstallCodec({});
  EXPECT_TRUE(log_.calls.empty());
}

// The reference handed in is the function's own and goes before it returns,
// not only when the caller's full expression ends.
TEST_F(CodecInstallTest, TheReferenceHandedInIsReleasedBeforeReturn) {
  // Only HEVC is missing and the file type is QHVC, so the call runs through to its last step,
  // "install 2", and does not end early.
  Dropkit::SetCodecInstaller(std::make_shared<RecordingInstaller>(log_, kDolbyOnly));
  Kiln::SimplePresetValues values;
  values.fileType = kQHVC;
  const TRN::InterfaceRef<RecordingPreset> preset(new RecordingPreset(log_, Kiln::SimplePreset::Create(values)));
  // Set on the right of a comma operator: that side runs after the call has returned but before
  // the full expression ends. A reference kept alive until the end of the expression would still
  // be counted, giving 2 and not 1.
  std::uint32_t countAtReturn = 0;
  (OZR::foundation::AppUtils::CheckInstallCodec(preset), countAtReturn = preset->RefCount());
  EXPECT_EQ(countAtReturn, 1u);
  EXPECT_EQ(log_.calls.back(), "install 2");
}

TEST_F(CodecInstallTest, ReferencesComeBackWhenACallThrows) {
  // With no codec installed, these parameters and a QHVC file type make both installs necessary,
  // so a run without a throw would reach each of the ten calls listed below.
  const ParamMap dolby{{u"VLMRAudioFormat", kDOLB}, {u"VLMRAudioNumChannels", 6}};
  const char* const throwingCalls[] = {"installed? 1",
                                       "GetParamGroup",
                                       "FindParam VLMRAudioFormat",
                                       "GetValue VLMRAudioFormat",
                                       "FindParam VLMRAudioNumChannels",
                                       "GetValue VLMRAudioNumChannels",
                                       "install 1",
                                       "installed? 2",
                                       "GetFileType",
                                       "install 2"};
  for (const char* call : throwingCalls) {
    SCOPED_TRACE(call);
    log_.calls.clear();
    log_.throwOn = call;
    // The reference counts are checked inside Run, in its catch block, before the exception gets
    // here. A throw from "GetValue VLMRAudioNumChannels", for example, comes while a parameter
    // wrapper is in use.
    EXPECT_THROW(Run(kNone, dolby, kQHVC), std::runtime_error);
    EXPECT_EQ(log_.calls.back(), call) << "nothing runs after the exception";
  }
}

}  // namespace
