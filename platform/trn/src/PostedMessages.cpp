#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <TRN/Message.h>
#include <TRN/StationUtils.h>
#include <qelcore/threads/MainThread.h>

namespace TRN::StationUtils {
namespace {

using qelcore::utility::ImmutableString;

// Messages posted with replacePending that wait for the main thread, one per
// station and message type. Each waiting message belongs to one queued
// delivery, identified by a ticket; a later post replaces the message but
// keeps the ticket, so the queued delivery takes the newest one.
class PendingMessages {
 public:
  struct Key {
    ImmutableString station;
    std::uint32_t messageID;
    bool operator==(const Key&) const = default;
  };

  // Never destroyed: deliveries may still be queued while the process exits.
  static PendingMessages& Get() {
    static PendingMessages* const pending = new PendingMessages;
    return *pending;
  }

  // Stores `message` for `key`. Returns the ticket of a new delivery that the
  // caller must queue, or 0 when a queued delivery will take it.
  std::uint64_t Store(const Key& key, boost::shared_ptr<const Message> message) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = waiting_.try_emplace(key);
    it->second.message = std::move(message);
    if (inserted) it->second.ticket = ++lastTicket_;
    return inserted ? it->second.ticket : 0;
  }

  // Removes and returns the message of the delivery `ticket`; empty if the
  // delivery has already taken it.
  boost::shared_ptr<const Message> Take(const Key& key, std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(key);
    if (it == waiting_.end() || it->second.ticket != ticket) return {};
    auto message = std::move(it->second.message);
    waiting_.erase(it);
    return message;
  }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept { return key.station.Hash() ^ key.messageID; }
  };
  struct Waiting {
    boost::shared_ptr<const Message> message;
    std::uint64_t ticket = 0;
  };

  PendingMessages() = default;

  std::mutex mutex_;
  std::unordered_map<Key, Waiting, KeyHash> waiting_;
  std::uint64_t lastTicket_ = 0;
};

// The queued delivery of a replaceable message. If the executor drops the
// task without running it, the waiting message goes with it, so that later
// posts queue a delivery of their own instead of waiting for this one.
class PendingDelivery {
 public:
  PendingDelivery(PendingMessages::Key key, std::uint64_t ticket) : key_(key), ticket_(ticket) {}
  PendingDelivery(const PendingDelivery&) = delete;
  PendingDelivery& operator=(const PendingDelivery&) = delete;
  ~PendingDelivery() { PendingMessages::Get().Take(key_, ticket_); }

  void Run() const {
    if (auto message = PendingMessages::Get().Take(key_, ticket_)) BroadcastMessage(key_.station, *message);
  }

 private:
  const PendingMessages::Key key_;
  const std::uint64_t ticket_;
};

}  // namespace

bool PostMessageToUIThread(ImmutableString station, boost::shared_ptr<const Message> message, bool replacePending) {
  if (!message) return false;
  const auto executor = qelcore::threads::GetMainThreadExecutor();
  if (!executor) return false;
  if (!replacePending) {
    executor->Post([station, message = std::move(message)] { BroadcastMessage(station, *message); });
    return true;
  }
  const PendingMessages::Key key{station, message->GetMessageID()};
  const std::uint64_t ticket = PendingMessages::Get().Store(key, std::move(message));
  if (ticket == 0) return true;
  auto delivery = std::make_shared<const PendingDelivery>(key, ticket);
  executor->Post([delivery = std::move(delivery)] { delivery->Run(); });
  return true;
}

}  // namespace TRN::StationUtils
