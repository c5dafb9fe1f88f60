#include <Knobs/ParamValue.h>

#include <memory>

#include <qelcore/utility/UTF16StringStream.h>

namespace Knobs {

ParamValueBase::~ParamValueBase() = default;

ParamValue<int>::~ParamValue() = default;

std::int32_t ParamValue<int>::GetTypeCode() const { return kTypeCode; }

std::int32_t ParamValue<int>::SetFromInt32(std::int32_t value) { return value_ = value; }

std::int32_t ParamValue<int>::GetInt32() const { return value_; }

// Signed decimal without grouping or padding, as printf's "%i" writes it.
qelcore::UString ParamValue<int>::ToText() const { return (qelcore::utility::UTF16StringStream() << value_).str(); }

ParamValueRef ParamValue<int>::Clone() const { return ParamValueRef(std::make_unique<ParamValue<int>>(value_)); }

}  // namespace Knobs
