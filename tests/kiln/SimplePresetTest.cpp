#include <Kiln/SimplePreset.h>

#include <map>

#include <gtest/gtest.h>

#include <Kiln/FourCharCode.h>
#include <Knobs/ParamValue.h>

namespace {

using Kiln::SimplePreset;
using Kiln::SimplePresetValues;

int ReadParam(Kiln::IParamGroup& group, const qelcore::UString& key) {
  const TRN::InterfaceRef<Kiln::IParam> param = group.FindParam(key, true);
  Knobs::ParamValue<int> value;
  param->GetValue(value);
  return value.GetInt32();
}

TEST(SimplePresetTest, AnswersTheValuesItWasBuiltFrom) {
  SimplePresetValues values;
  values.name = u"HEVC 4K";
  values.fileType = Kiln::MakeFourCharCode("QHVC");
  values.suppressesPresetNameSuffix = true;
  values.ingestSettings.copyEnabled = true;
  values.ingestSettings.copyDestination = u"/media/copies";
  values.ingestSettings.renamePresetPath = u"/presets/rename.xml";
  values.hasEncodeSettings = true;
  values.parameters = std::map<qelcore::UString, std::int32_t>{{u"VLMRAudioNumChannels", 6}, {u"Bitrate", -1}};
  const TRN::InterfaceRef<Kiln::IPreset> preset = SimplePreset::Create(values);

  EXPECT_EQ(preset->GetPresetName(true), u"HEVC 4K");
  EXPECT_EQ(preset->GetPresetName(false), u"HEVC 4K");
  EXPECT_EQ(preset->GetFileType(), 0x51485643u);
  EXPECT_TRUE(preset->SuppressesPresetNameSuffix());
  EXPECT_EQ(preset->GetIngestSettings(), values.ingestSettings);
  EXPECT_TRUE(preset->HasEncodeSettings());

  const TRN::InterfaceRef<Kiln::IParamGroup> group = preset->GetParamGroup();
  ASSERT_TRUE(group);
  EXPECT_EQ(ReadParam(*group, u"VLMRAudioNumChannels"), 6);
  EXPECT_EQ(ReadParam(*group, u"Bitrate"), -1);
  EXPECT_FALSE(group->FindParam(u"bitrate", true)) << "identifiers compare exactly";
  EXPECT_FALSE(group->FindParam(u"Missing", false));
}

TEST(SimplePresetTest, ParameterGroupOnlyWhenParametersAreGiven) {
  const TRN::InterfaceRef<SimplePreset> without = SimplePreset::Create({});
  EXPECT_FALSE(without->GetParamGroup());
  EXPECT_EQ(without->ParamGroup(), nullptr);

  SimplePresetValues values;
  values.parameters.emplace();
  const TRN::InterfaceRef<SimplePreset> empty = SimplePreset::Create(values);
  const TRN::InterfaceRef<Kiln::IParamGroup> group = empty->GetParamGroup();
  ASSERT_TRUE(group);
  EXPECT_FALSE(group->FindParam(u"VLMRAudioFormat", true));
}

TEST(SimplePresetTest, CountsEveryReferenceHandedOut) {
  SimplePresetValues values;
  values.parameters = std::map<qelcore::UString, std::int32_t>{{u"A", 1}, {u"B", 2}};
  const TRN::InterfaceRef<SimplePreset> preset = SimplePreset::Create(values);
  EXPECT_EQ(preset->RefCount(), 1u);
  EXPECT_EQ(preset->OutstandingReferenceCount(), 1u);
  {
    const TRN::InterfaceRef<Kiln::IPreset> asInterface = preset;
    EXPECT_EQ(preset->OutstandingReferenceCount(), 2u);
    TRN::InterfaceRef<Kiln::IParamGroup> group = asInterface->GetParamGroup();
    EXPECT_EQ(preset->ParamGroup()->RefCount(), 2u);
    EXPECT_EQ(preset->OutstandingReferenceCount(), 3u);
    const TRN::InterfaceRef<Kiln::IParam> a = group->FindParam(u"A", true);
    const TRN::InterfaceRef<Kiln::IParam> alsoA = group->FindParam(u"A", true);
    EXPECT_EQ(preset->ParamGroup()->Param(u"A")->RefCount(), 3u);
    EXPECT_EQ(preset->ParamGroup()->Param(u"B")->RefCount(), 1u);
    EXPECT_EQ(preset->ParamGroup()->OutstandingReferenceCount(), 4u);
    EXPECT_EQ(preset->OutstandingReferenceCount(), 5u);
    group.Reset();
    // The parameters outlive the reference to their group that found them.
    EXPECT_EQ(preset->OutstandingReferenceCount(), 4u);
  }
  EXPECT_EQ(preset->OutstandingReferenceCount(), 1u);
  EXPECT_EQ(preset->ParamGroup()->Param(u"Missing"), nullptr);
}

TEST(SimplePresetTest, ParametersOutliveTheirPreset) {
  SimplePresetValues values;
  values.parameters = std::map<qelcore::UString, std::int32_t>{{u"A", 11}};
  TRN::InterfaceRef<Kiln::IParam> param;
  {
    const TRN::InterfaceRef<Kiln::IPreset> preset = SimplePreset::Create(values);
    param = preset->GetParamGroup()->FindParam(u"A", true);
  }
  // The preset and its group are gone; the parameter still answers (the
  // sanitiser build checks that nothing was freed under it).
  Knobs::ParamValue<int> value;
  param->GetValue(value);
  EXPECT_EQ(value.GetInt32(), 11);
}

}  // namespace
