/*
 * Defines the operation messages' destructors out of line, and a constructor that takes its
 * description by value and moves it into place, sparing a second copy.
 */
#include <TRN/OperationMessages.h>

#include <utility>

namespace TRN {

UpdateOperationProgressMessage::~UpdateOperationProgressMessage() = default;

UpdateOperationSecondaryProgressMessage::~UpdateOperationSecondaryProgressMessage() = default;

UpdateOperationDescriptionMessage::UpdateOperationDescriptionMessage(qelcore::UString description)
    : description_(std::move(description)) {}
UpdateOperationDescriptionMessage::~UpdateOperationDescriptionMessage() = default;

OperationCompleteMessage::~OperationCompleteMessage() = default;

}  // namespace TRN
