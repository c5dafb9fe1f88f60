#include <Knobs/ParamValue.h>

#include <climits>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

using Knobs::ParamValue;
using Knobs::ParamValueBase;
using Knobs::ParamValueRef;

TEST(ParamValueTest, IntegerHolderThroughTheBaseInterface) {
  ParamValue<int> holder;
  ParamValueBase& value = holder;
  EXPECT_EQ(value.GetTypeCode(), 5);
  EXPECT_EQ(value.GetInt32(), 0);
  EXPECT_EQ(value.SetFromInt32(-7), -7);
  EXPECT_EQ(value.GetInt32(), -7);
  EXPECT_EQ(holder.GetInt32(), -7);
}

TEST(ParamValueTest, TextFormIsPlainSignedDecimal) {
  const struct {
    int value;
    const char16_t* text;
  } cases[] = {{0, u"0"},
               {7, u"7"},
               {-12, u"-12"},
               {1145261122, u"1145261122"},
               {INT_MAX, u"2147483647"},
               {INT_MIN, u"-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParamValue<int>(c.value).ToText(), c.text);
  }
}

TEST(ParamValueTest, CloneIsAnIndependentHolderWithACountOfOne) {
  ParamValue<int> original(42);
  ParamValueRef clone = original.Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone.UseCount(), 1u);
  EXPECT_EQ(clone->GetTypeCode(), 5);
  EXPECT_EQ(clone->GetInt32(), 42);
  EXPECT_NE(clone.Get(), static_cast<ParamValueBase*>(&original));

  clone->SetFromInt32(9);
  EXPECT_EQ(original.GetInt32(), 42);
  EXPECT_EQ(clone->ToText(), u"9");

  // A clone of a clone is a holder of its own again.
  ParamValueRef second = clone->Clone();
  EXPECT_EQ(second.UseCount(), 1u);
  EXPECT_EQ(second->GetInt32(), 9);
}

TEST(ParamValueTest, HandlesShareOneCount) {
  ParamValueRef first = ParamValue<int>(3).Clone();
  ParamValueBase* const holder = first.Get();
  {
    ParamValueRef copy = first;
    EXPECT_EQ(copy.Get(), holder);
    EXPECT_EQ(first.UseCount(), 2u);
    ParamValueRef third;
    third = copy;
    EXPECT_EQ(first.UseCount(), 3u);
    ParamValueRef moved = std::move(copy);
    EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(copy.UseCount(), 0u);
    EXPECT_EQ(first.UseCount(), 3u);
  }
  EXPECT_EQ(first.UseCount(), 1u);
  EXPECT_EQ(first->GetInt32(), 3);

  // Assigning another holder releases the first (the sanitiser build sees a
  // leak or a double free here if the count goes wrong).
  first = ParamValue<int>(4).Clone();
  EXPECT_EQ(first.UseCount(), 1u);
  EXPECT_EQ(first->GetInt32(), 4);
}

TEST(ParamValueTest, EmptyHandle) {
  const ParamValueRef empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_EQ(empty.UseCount(), 0u);
  const ParamValueRef fromNull{std::unique_ptr<ParamValueBase>()};
  EXPECT_FALSE(fromNull);
  const ParamValueRef copy = fromNull;
  EXPECT_EQ(copy.UseCount(), 0u);
}

}  // namespace
