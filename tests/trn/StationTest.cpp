/*
 * Checks the rules by which a message broadcast to a named station reaches its listeners. The
 * recording listeners append their name and the message's number to a shared log, so that its
 * order shows who was called, with what and when. Actions set in onMessage then interfere in the
 * middle of a delivery by changing registrations, broadcasting, stopping, destroying the listener
 * or throwing. Tests share the station names, so they rely on each listener leaving its stations
 * when it is destroyed.
 */
#include <TRN/StationUtils.h>

#include <memory>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RecordingListener.h"

namespace {

using qelcore::utility::ImmutableString;
using testing::ElementsAre;
using trn_testing::NumberMessage;
using trn_testing::RecordingListener;
using trn_testing::RunWithin;

// Bounds the calls that could deadlock; RunWithin ends the process when it runs out, so the test
// run does not hang.
constexpr std::chrono::seconds kLimit{20};

const ImmutableString kStation = ImmutableString::CreateStatic("test.station");
const ImmutableString kOtherStation = ImmutableString::CreateStatic("test.other");

// Delivery is over when this returns, so the temporary message lives long enough and the log can
// be read right afterwards.
void Broadcast(ImmutableString station, int number) {
  TRN::StationUtils::BroadcastMessage(station, NumberMessage(number));
}

TEST(StationTest, BroadcastReachesTheStationsListenersInRegistrationOrder) {
  std::vector<std::string> log;
  RecordingListener a("a", &log), b("b", &log), c("c", &log), elsewhere("x", &log);
  // Registered in another order than declared and named, so b1, a1, c1 can only come from the
  // order of registration.
  TRN::StationUtils::AddListener(kStation, &b);
  TRN::StationUtils::AddListener(kStation, &a);
  TRN::StationUtils::AddListener(kStation, &c);
  TRN::StationUtils::AddListener(kOtherStation, &elsewhere);

  Broadcast(kStation, 1);
  EXPECT_THAT(log, ElementsAre("b1", "a1", "c1"));

  log.clear();
  TRN::StationUtils::RemoveListener(kStation, &a);
  Broadcast(kStation, 2);
  Broadcast(ImmutableString::CreateStatic("test.nobody"), 3);
  EXPECT_THAT(log, ElementsAre("b2", "c2"));
}

TEST(StationTest, RegistrationsAreCountedAndEachMessageArrivesOnce) {
  std::vector<std::string> log;
  RecordingListener a("a", &log);
  TRN::StationUtils::AddListener(kStation, &a);
  // Raises a's count to 2, yet message 1 arrives once. The first removal leaves 1, so a2 still
  // arrives; the second leaves 0, and message 3 does not.
  TRN::StationUtils::AddListener(kStation, &a);
  Broadcast(kStation, 1);
  TRN::StationUtils::RemoveListener(kStation, &a);
  Broadcast(kStation, 2);
  TRN::StationUtils::RemoveListener(kStation, &a);
  Broadcast(kStation, 3);
  TRN::StationUtils::RemoveListener(kStation, &a);  // no registration left: nothing happens
  TRN::StationUtils::AddListener(kStation, nullptr);
  TRN::StationUtils::RemoveListener(kStation, nullptr);
  Broadcast(kStation, 4);
  EXPECT_THAT(log, ElementsAre("a1", "a2"));
}

TEST(StationTest, StopListeningLeavesEveryStationForGood) {
  std::vector<std::string> log;
  RecordingListener a("a", &log), b("b", &log);
  TRN::StationUtils::AddListener(kStation, &a);
  TRN::StationUtils::AddListener(kOtherStation, &a);
  TRN::StationUtils::AddListener(kStation, &b);
  // One call takes a off both stations, so message 2 reaches nobody.
  a.StopListening();
  TRN::StationUtils::AddListener(kStation, &a);  // a stopped listener is not registered again
  Broadcast(kStation, 1);
  Broadcast(kOtherStation, 2);
  EXPECT_THAT(log, ElementsAre("b1"));
}

// A handler that changes the station's listeners affects the next broadcast,
// not the one running: nobody registered at its start is skipped, nobody
// added during it is reached.
TEST(StationTest, HandlersMayAddAndRemoveListenersDuringADelivery) {
  std::vector<std::string> log;
  RecordingListener a("a", &log), b("b", &log), c("c", &log), d("d", &log);
  a.onMessage = [&](const NumberMessage& message) {
    if (message.number != 1) return;
    // a is called first, so b is removed before its turn and must still get message 1, while d
    // must wait for message 2.
    TRN::StationUtils::RemoveListener(kStation, &a);
    TRN::StationUtils::RemoveListener(kStation, &b);
    TRN::StationUtils::AddListener(kStation, &d);
  };
  for (auto* listener : {&a, &b, &c}) TRN::StationUtils::AddListener(kStation, listener);

  // RunWithin joins its thread before it returns, so the log needs no lock.
  RunWithin(kLimit, [] { Broadcast(kStation, 1); });
  EXPECT_THAT(log, ElementsAre("a1", "b1", "c1"));
  log.clear();
  RunWithin(kLimit, [] { Broadcast(kStation, 2); });
  EXPECT_THAT(log, ElementsAre("c2", "d2"));
}

TEST(StationTest, HandlersMayBroadcastFromInsideADelivery) {
  std::vector<std::string> log;
  RecordingListener relay("r", &log), sink("s", &log);
  relay.onMessage = [](const NumberMessage& message) {
    if (message.number < 3) Broadcast(kStation, message.number + 1);  // same station, nested
    if (message.number == 1) Broadcast(kOtherStation, 10);
  };
  TRN::StationUtils::AddListener(kStation, &relay);
  TRN::StationUtils::AddListener(kStation, &sink);
  TRN::StationUtils::AddListener(kOtherStation, &sink);
  RunWithin(kLimit, [] { Broadcast(kStation, 1); });
  // A nested broadcast finishes before the outer one goes on. After r1 the relay sends 2, and
  // after r2 it sends 3, which gives r3 and s3; then s2 ends the second broadcast, s10 comes from
  // the other station, and s1 is last.
  EXPECT_THAT(log, ElementsAre("r1", "r2", "r3", "s3", "s2", "s10", "s1"));
}

// Stopping or destroying a listener from inside its own delivery must neither
// wait for itself nor deliver to it again; the rest of the broadcast goes on.
TEST(StationTest, AListenerMayStopOrDestroyItselfInsideItsOwnDelivery) {
  std::vector<std::string> log;
  RecordingListener stopper("s", &log), after("z", &log);
  auto doomed = std::make_unique<RecordingListener>("d", &log);
  stopper.onMessage = [&](const NumberMessage&) { stopper.StopListening(); };
  // Destroys the listener while its ReceiveMessage is still on the stack, so neither this action
  // nor ReceiveMessage may touch a member afterwards.
  doomed->onMessage = [&](const NumberMessage&) { doomed.reset(); };
  TRN::StationUtils::AddListener(kStation, &stopper);
  TRN::StationUtils::AddListener(kStation, doomed.get());
  TRN::StationUtils::AddListener(kStation, &after);

  RunWithin(kLimit, [] {
    Broadcast(kStation, 1);
    // Only after is still registered by now, hence z2 alone.
    Broadcast(kStation, 2);
  });
  EXPECT_EQ(doomed, nullptr);
  EXPECT_THAT(log, ElementsAre("s1", "d1", "z1", "z2"));
}

// A listener that stops inside a nested delivery to itself does not wait for
// its own outer delivery either.
TEST(StationTest, StopListeningInsideANestedDeliveryToItselfReturns) {
  std::vector<std::string> log;
  RecordingListener a("a", &log);
  a.onMessage = [&](const NumberMessage& message) {
    if (message.number == 1) Broadcast(kStation, 2);
    // Runs with two deliveries to a open on this thread, those of 1 and 2; waiting for either
    // would never end.
    if (message.number == 2) a.StopListening();
  };
  TRN::StationUtils::AddListener(kStation, &a);
  RunWithin(kLimit, [] {
    Broadcast(kStation, 1);
    Broadcast(kStation, 3);
  });
  EXPECT_THAT(log, ElementsAre("a1", "a2"));
}

TEST(StationTest, AnExceptionFromAHandlerEndsTheBroadcastAndLeavesTheListenerUsable) {
  std::vector<std::string> log;
  RecordingListener thrower("t", &log), after("z", &log);
  thrower.onMessage = [](const NumberMessage& message) {
    // RecordingListener logs before it runs the action, so t1 is in the log although the handler
    // throws. The exception reaches the caller of Broadcast, and z1 is missing because the loop
    // ended there.
    if (message.number == 1) throw std::runtime_error("handler failed");
  };
  TRN::StationUtils::AddListener(kStation, &thrower);
  TRN::StationUtils::AddListener(kStation, &after);
  EXPECT_THROW(Broadcast(kStation, 1), std::runtime_error);
  Broadcast(kStation, 2);
  EXPECT_THAT(log, ElementsAre("t1", "t2", "z2"));
  // The failed delivery was counted out: stopping does not wait for it.
  RunWithin(kLimit, [&] { thrower.StopListening(); });
}

}  // namespace
