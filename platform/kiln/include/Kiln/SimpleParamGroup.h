#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Kiln/IParamGroup.h>
#include <Kiln/SimpleParam.h>

namespace Kiln {

// A flat parameter group built from identifier -> integer pairs. The group
// holds one reference on each of its parameters. Immutable after creation, so
// any thread may use it.
class KILN_API SimpleParamGroup final : public TRN::RefCountedImpl<IParamGroup> {
 public:
  static TRN::InterfaceRef<SimpleParamGroup> Create(const std::map<qelcore::UString, std::int32_t>& values);

  // The group has no subgroups, so `searchSubgroups` changes nothing.
  TRN::InterfaceRef<IParam> FindParam(const qelcore::UString& key, bool searchSubgroups) override;

  // The parameter `key`, for inspection, or nullptr; no reference is taken.
  const SimpleParam* Param(const qelcore::UString& key) const;

  // The references held now on the group and its parameters, leaving out the
  // group's own references on its parameters. With one reference handed out
  // and everything borrowed since returned, it is 1.
  std::uint32_t OutstandingReferenceCount() const noexcept;

 private:
  SimpleParamGroup() = default;
  ~SimpleParamGroup() override;

  std::unordered_map<qelcore::UString, TRN::InterfaceRef<SimpleParam>, qelcore::UStringHash> params_;
};

}  // namespace Kiln
