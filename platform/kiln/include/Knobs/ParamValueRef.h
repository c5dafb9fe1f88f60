#pragma once

#include <cstdint>
#include <memory>

#include <Kiln/Export.h>

namespace Knobs {

class ParamValueBase;

// A shared, counted handle to a value holder, as ParamValueBase::Clone hands it
// out. The handle owns the holder together with every copy of itself: the
// 32-bit count, which starts at 1, lives in a block of its own allocated with
// TRN::Allocator::Allocate(4), so that the messaging layer can free it; the
// last handle to go deletes the holder and disposes of the count.
//
// Distinct handles to one holder may be copied and dropped on different
// threads (the count is changed atomically); the holder itself is not
// synchronised.
class KILN_API ParamValueRef {
 public:
  ParamValueRef() noexcept = default;
  // Takes ownership of `value` with a count of 1; a null value gives an empty
  // handle. Throws std::bad_alloc when the count cannot be allocated (the value
  // is then deleted).
  explicit ParamValueRef(std::unique_ptr<ParamValueBase> value);

  ParamValueRef(const ParamValueRef& other) noexcept;
  ParamValueRef(ParamValueRef&& other) noexcept;
  ParamValueRef& operator=(ParamValueRef other) noexcept;
  ~ParamValueRef();

  ParamValueBase* Get() const noexcept { return value_; }
  ParamValueBase* operator->() const noexcept { return value_; }
  ParamValueBase& operator*() const noexcept { return *value_; }
  explicit operator bool() const noexcept { return value_ != nullptr; }

  // The number of handles sharing the holder (0 for an empty handle); another
  // thread may change it at any moment.
  std::uint32_t UseCount() const noexcept;

  void Swap(ParamValueRef& other) noexcept;

 private:
  ParamValueBase* value_ = nullptr;
  std::uint32_t* count_ = nullptr;
};

}  // namespace Knobs
