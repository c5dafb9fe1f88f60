/*
 * Checks how messages are identified: the ID is a 32-bit hash of the type's qualified name, and
 * MessageCast uses the type to tell messages apart. The first test fixes the hash on known inputs,
 * the second ties the operation messages to it, and the third tries right and wrong casts.
 */
#include <TRN/Message.h>
#include <TRN/OperationMessages.h>

#include <set>

#include <gtest/gtest.h>

namespace {

TEST(MessageTest, TypeNamesHashWithThirtyTwoBitFnv1a) {
  struct Case {
    std::string_view text;
    std::uint32_t hash;
  };
  // With no byte to mix in, the empty text leaves the FNV offset basis 0x811C9DC5 unchanged.
  for (const Case& c : {Case{"", 0x811C9DC5u}, Case{"a", 0xE40C292Cu}, Case{"foobar", 0xBF9CF968u}}) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(TRN::HashMessageTypeNameToMessageID(c.text), c.hash);
  }
}

TEST(MessageTest, OperationMessagesCarryTheHashOfTheirQualifiedTypeName) {
  const TRN::UpdateOperationProgressMessage progress(0.25f);
  const TRN::UpdateOperationSecondaryProgressMessage secondary(0.75f);
  const TRN::UpdateOperationDescriptionMessage description(u"Encoding clip.mov");
  const TRN::OperationCompleteMessage complete;
  struct Case {
    // A reference, so that the message is not sliced and GetMessageID() answers for the real type.
    const TRN::Message& message;
    std::string_view typeName;
  };
  std::set<std::uint32_t> ids;
  for (const Case& c :
       {Case{progress, "TRN::UpdateOperationProgressMessage"},
        Case{secondary, "TRN::UpdateOperationSecondaryProgressMessage"},
        Case{description, "TRN::UpdateOperationDescriptionMessage"}, Case{complete, "TRN::OperationCompleteMessage"}}) {
    SCOPED_TRACE(std::string(c.typeName));
    EXPECT_EQ(c.message.GetMessageID(), TRN::HashMessageTypeNameToMessageID(c.typeName));
    ids.insert(c.message.GetMessageID());
  }
  // A set drops duplicates, so 4 entries mean that no two of these types share an ID.
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(TRN::UpdateOperationProgressMessage::TypeName(), "TRN::UpdateOperationProgressMessage");
  EXPECT_EQ(progress.GetFraction(), 0.25f);
  EXPECT_EQ(secondary.GetFraction(), 0.75f);
  EXPECT_EQ(description.GetDescription(), qelcore::UString(u"Encoding clip.mov"));
}

TEST(MessageTest, MessageCastRecognisesOnlyItsOwnType) {
  const TRN::UpdateOperationProgressMessage progress(0.5f);
  const TRN::Message& message = progress;
  const auto* asProgress = TRN::MessageCast<TRN::UpdateOperationProgressMessage>(message);
  // The cast gives the address of the same object, not a copy.
  ASSERT_EQ(asProgress, &progress);
  EXPECT_EQ(asProgress->GetFraction(), 0.5f);
  EXPECT_EQ(TRN::MessageCast<TRN::UpdateOperationSecondaryProgressMessage>(message), nullptr);
  EXPECT_EQ(TRN::MessageCast<TRN::OperationCompleteMessage>(message), nullptr);
}

}  // namespace
