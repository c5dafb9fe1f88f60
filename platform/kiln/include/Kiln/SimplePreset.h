#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Kiln/FourCharCode.h>
#include <Kiln/IPreset.h>
#include <Kiln/IngestSettings.h>
#include <Kiln/SimpleParamGroup.h>

namespace Kiln {

// What a SimplePreset answers. Every member has a default, so a host names
// only the ones it sets (SimplePreset::Create({.name = u"..."})).
struct SimplePresetValues {
  qelcore::UString name{};
  FourCharCode fileType = 0;
  bool suppressesPresetNameSuffix = false;
  IngestSettings ingestSettings{};
  bool hasEncodeSettings = false;
  // The parameters by identifier; without them the preset has no parameter
  // group at all (an empty map gives an empty group).
  std::optional<std::map<qelcore::UString, std::int32_t>> parameters{};
};

// A preset built from plain values, for hosts that make presets in code and
// for tests. It answers both forms of its name with the one name it holds.
// The preset holds one reference on its parameter group. Immutable after
// creation, so any thread may use it; it lives as long as a reference does.
//
// Every reference is counted per object, so a caller can check that code it
// handed the preset to returned everything it borrowed from the preset, its
// group and its parameters (OutstandingReferenceCount).
class KILN_API SimplePreset final : public TRN::RefCountedImpl<IPreset> {
 public:
  static TRN::InterfaceRef<SimplePreset> Create(SimplePresetValues values);

  qelcore::UString GetPresetName(bool forDisplay) override;
  FourCharCode GetFileType() override;
  TRN::InterfaceRef<IParamGroup> GetParamGroup() override;
  bool SuppressesPresetNameSuffix() override;
  IngestSettings GetIngestSettings() override;
  bool HasEncodeSettings() override;

  // The parameter group for inspection, or nullptr; no reference is taken.
  const SimpleParamGroup* ParamGroup() const noexcept { return group_.Get(); }

  // The references held now on the preset, its group and its parameters,
  // leaving out those these objects hold on one another. With one reference
  // handed out and everything borrowed since returned, it is 1.
  std::uint32_t OutstandingReferenceCount() const noexcept;

 private:
  explicit SimplePreset(SimplePresetValues values);
  ~SimplePreset() override;

  const SimplePresetValues values_;
  const TRN::InterfaceRef<SimpleParamGroup> group_;
};

}  // namespace Kiln
