#pragma once

#include <string_view>

#include <TRN/Export.h>
#include <TRN/Message.h>
#include <qelcore/UString.h>

namespace TRN {

// The messages that a batch operation broadcasts on its station while it runs
// (see IBatchOperation): progress, secondary progress, the description of the
// current step, and completion.

// Progress of the operation as a fraction, 0 to 1.
class TRN_API UpdateOperationProgressMessage : public MessageType<UpdateOperationProgressMessage> {
 public:
  explicit UpdateOperationProgressMessage(float fraction) noexcept : fraction_(fraction) {}
  ~UpdateOperationProgressMessage() override;

  static constexpr std::string_view TypeName() { return "TRN::UpdateOperationProgressMessage"; }
  float GetFraction() const noexcept { return fraction_; }

 private:
  float fraction_;
};

// Progress of the current step of the operation as a fraction, 0 to 1.
class TRN_API UpdateOperationSecondaryProgressMessage : public MessageType<UpdateOperationSecondaryProgressMessage> {
 public:
  explicit UpdateOperationSecondaryProgressMessage(float fraction) noexcept : fraction_(fraction) {}
  ~UpdateOperationSecondaryProgressMessage() override;

  static constexpr std::string_view TypeName() { return "TRN::UpdateOperationSecondaryProgressMessage"; }
  float GetFraction() const noexcept { return fraction_; }

 private:
  float fraction_;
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
