#include <Knobs/ParamValueRef.h>

#include <atomic>
#include <new>
#include <utility>

#include <TRN/Allocator.h>

#include <Knobs/ParamValueBase.h>

namespace Knobs {
namespace {

constexpr std::size_t kCountSize = sizeof(std::uint32_t);
static_assert(kCountSize == 4);

std::atomic_ref<std::uint32_t> Counter(std::uint32_t* count) noexcept { return std::atomic_ref<std::uint32_t>(*count); }

}  // namespace

ParamValueRef::ParamValueRef(std::unique_ptr<ParamValueBase> value) {
  if (!value) return;
  count_ = new (TRN::Allocator::Allocate(kCountSize)) std::uint32_t(1);
  value_ = value.release();
}

ParamValueRef::ParamValueRef(const ParamValueRef& other) noexcept : value_(other.value_), count_(other.count_) {
  if (count_) Counter(count_).fetch_add(1, std::memory_order_relaxed);
}

ParamValueRef::ParamValueRef(ParamValueRef&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}

ParamValueRef& ParamValueRef::operator=(ParamValueRef other) noexcept {
  Swap(other);
  return *this;
}

ParamValueRef::~ParamValueRef() {
  if (!count_ || Counter(count_).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  delete value_;
  TRN::Allocator::Dispose(count_, kCountSize);
}

std::uint32_t ParamValueRef::UseCount() const noexcept {
  return count_ ? Counter(count_).load(std::memory_order_relaxed) : 0;
}

void ParamValueRef::Swap(ParamValueRef& other) noexcept {
  std::swap(value_, other.value_);
  std::swap(count_, other.count_);
}

}  // namespace Knobs
