#pragma once

#include <string_view>

#include <TRN/Export.h>
#include <TRN/Message.h>
#include <qelcore/UString.h>

namespace TRN {

// The messages that a batch operation broadcasts on its station while it runs
// (see IBatchOperation): progress, secondary progress, the description of the
// current step, and completion.

// A message whose content is a fraction, 0 to 1.
template <class Derived>
class FractionMessage : public MessageType<Derived> {
 public:
  float GetFraction() const noexcept { return fraction_; }

 protected:
  explicit FractionMessage(float fraction) noexcept : fraction_(fraction) {}

 private:
  float fraction_;
};

// Progress of the whole operation.
class TRN_API UpdateOperationProgressMessage : public FractionMessage<UpdateOperationProgressMessage> {
 public:
  explicit UpdateOperationProgressMessage(float fraction) noexcept : FractionMessage(fraction) {}
  ~UpdateOperationProgressMessage() override;
  static constexpr std::string_view TypeName() { return "TRN::UpdateOperationProgressMessage"; }
};

// Progress of the operation's current step.
class TRN_API UpdateOperationSecondaryProgressMessage
    : public FractionMessage<UpdateOperationSecondaryProgressMessage> {
 public:
  explicit UpdateOperationSecondaryProgressMessage(float fraction) noexcept : FractionMessage(fraction) {}
  ~UpdateOperationSecondaryProgressMessage() override;
  static constexpr std::string_view TypeName() { return "TRN::UpdateOperationSecondaryProgressMessage"; }
};

// A user-visible description of what the operation does now.
class TRN_API UpdateOperationDescriptionMessage : public MessageType<UpdateOperationDescriptionMessage> {
 public:
  explicit UpdateOperationDescriptionMessage(qelcore::UString description);
  ~UpdateOperationDescriptionMessage() override;

  static constexpr std::string_view TypeName() { return "TRN::UpdateOperationDescriptionMessage"; }
  const qelcore::UString& GetDescription() const noexcept { return description_; }

 private:
  qelcore::UString description_;
};

// The operation has finished its work.
class TRN_API OperationCompleteMessage : public MessageType<OperationCompleteMessage> {
 public:
  OperationCompleteMessage() noexcept = default;
  ~OperationCompleteMessage() override;

  static constexpr std::string_view TypeName() { return "TRN::OperationCompleteMessage"; }
};

}  // namespace TRN
