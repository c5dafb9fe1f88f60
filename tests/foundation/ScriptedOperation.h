#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <TRN/BatchOperation.h>
#include <TRN/InterfaceRef.h>
#include <TRN/OperationMessages.h>
#include <TRN/RefCounted.h>
#include <TRN/StationUtils.h>
#include <qelcore/utility/ImmutableString.h>

namespace ozr::testing {

// A batch operation whose Start runs a script given by the test (which may
// broadcast at once, on the calling thread, or start a thread of its own). It
// counts its Start and Cancel calls and broadcasts the operation messages on
// its station.
class ScriptedOperation : public TRN::RefCountedImpl<TRN::IBatchOperation> {
 public:
  using Script = std::function<void(ScriptedOperation&)>;

  ScriptedOperation(const std::string& station, Script onStart)
      : station_(qelcore::utility::ImmutableString::CreateStatic(station)), onStart_(std::move(onStart)) {}

  static TRN::InterfaceRef<TRN::IBatchOperation> Make(const std::string& station, Script onStart,
                                                      ScriptedOperation** out = nullptr) {
    auto* operation = new ScriptedOperation(station, std::move(onStart));
    if (out) *out = operation;
    return TRN::InterfaceRef<TRN::IBatchOperation>(operation);
  }

  qelcore::utility::ImmutableString GetMessageStation() override { return station_; }
  void Start() override {
    ++starts_;
    if (onStart_) onStart_(*this);
  }
  void Cancel() override { ++cancels_; }

  int Starts() const { return starts_.load(); }
  int Cancels() const { return cancels_.load(); }

  void Progress(float fraction) const { Broadcast(TRN::UpdateOperationProgressMessage(fraction)); }
  void SecondaryProgress(float fraction) const { Broadcast(TRN::UpdateOperationSecondaryProgressMessage(fraction)); }
  void Describe(const qelcore::UString& text) const { Broadcast(TRN::UpdateOperationDescriptionMessage(text)); }
  void Complete() const { Broadcast(TRN::OperationCompleteMessage()); }
  void Broadcast(const TRN::Message& message) const { TRN::StationUtils::BroadcastMessage(station_, message); }

 private:
  const qelcore::utility::ImmutableString station_;
  const Script onStart_;
  std::atomic<int> starts_{0};
  std::atomic<int> cancels_{0};
};

}  // namespace ozr::testing
