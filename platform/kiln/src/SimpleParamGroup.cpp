#include <Kiln/SimpleParamGroup.h>

namespace Kiln {

TRN::InterfaceRef<SimpleParamGroup> SimpleParamGroup::Create(const std::map<qelcore::UString, std::int32_t>& values) {
  TRN::InterfaceRef<SimpleParamGroup> group(new SimpleParamGroup());
  for (const auto& [key, value] : values) group->params_.emplace(key, SimpleParam::Create(value));
  return group;
}

SimpleParamGroup::~SimpleParamGroup() = default;

TRN::InterfaceRef<IParam> SimpleParamGroup::FindParam(const qelcore::UString& key, bool /*searchSubgroups*/) {
  const auto found = params_.find(key);
  if (found == params_.end()) return {};
  return found->second;
}

const SimpleParam* SimpleParamGroup::Param(const qelcore::UString& key) const {
  const auto found = params_.find(key);
  return found == params_.end() ? nullptr : found->second.Get();
}

std::uint32_t SimpleParamGroup::OutstandingReferenceCount() const noexcept {
  std::uint32_t count = RefCount();
  for (const auto& entry : params_) count += entry.second->RefCount() - 1;
  return count;
}

}  // namespace Kiln
