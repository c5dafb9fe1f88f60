#include <Kiln/SimplePreset.h>

#include <utility>

namespace Kiln {
namespace {

TRN::InterfaceRef<SimpleParamGroup> MakeGroup(const SimplePresetValues& values) {
  if (!values.parameters) return {};
  return SimpleParamGroup::Create(*values.parameters);
}

}  // namespace

TRN::InterfaceRef<SimplePreset> SimplePreset::Create(SimplePresetValues values) {
  return TRN::InterfaceRef<SimplePreset>(new SimplePreset(std::move(values)));
}

SimplePreset::SimplePreset(SimplePresetValues values) : values_(std::move(values)), group_(MakeGroup(values_)) {}

SimplePreset::~SimplePreset() = default;

qelcore::UString SimplePreset::GetPresetName(bool /*forDisplay*/) { return values_.name; }

FourCharCode SimplePreset::GetFileType() { return values_.fileType; }

TRN::InterfaceRef<IParamGroup> SimplePreset::GetParamGroup() { return group_; }

bool SimplePreset::SuppressesPresetNameSuffix() { return values_.suppressesPresetNameSuffix; }

IngestSettings SimplePreset::GetIngestSettings() { return values_.ingestSettings; }

bool SimplePreset::HasEncodeSettings() { return values_.hasEncodeSettings; }

std::uint32_t SimplePreset::OutstandingReferenceCount() const noexcept {
  std::uint32_t count = RefCount();
  if (group_) count += group_->OutstandingReferenceCount() - 1;
  return count;
}

}  // namespace Kiln
