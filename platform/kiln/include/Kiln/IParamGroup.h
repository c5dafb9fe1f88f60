#pragma once

#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Kiln/IParam.h>

namespace Kiln {

// The parameters of a preset, keyed by identifier ("VLMRAudioFormat"), reached
// through TRN::InterfaceRef. The slot order (AddRef, Release, FindParam) is
// part of the encoder host's interface.
class KILN_API IParamGroup : public TRN::IRefCounted {
 public:
  // The parameter with identifier `key` (exact comparison), or an empty
  // reference when there is none. `searchSubgroups` also searches the groups
  // nested in this one.
  virtual TRN::InterfaceRef<IParam> FindParam(const qelcore::UString& key, bool searchSubgroups) = 0;

 protected:
  ~IParamGroup() = default;
};

}  // namespace Kiln
