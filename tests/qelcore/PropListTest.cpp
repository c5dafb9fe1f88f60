/*
 * Checks how PropList behaves in memory: typed reads, replacement, equality, copying, moving,
 * child pointers and key order. A table with one setter per value type drives the type tests,
 * which store a value through it and hand the list to a helper that tries each getter and returns
 * the names of those that succeeded. Comparing that string with the table entry's name shows at
 * once that the right getter worked and that the others refused. The other tests build small lists
 * by hand, and the tests share no state beyond the constant table.
 */
#include <qelcore/proplist/PropList.h>

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace qelcore::proplist {
namespace {

// One value of each type, and a way to put it under a key.
struct TypedValue {
  const char* name;
  void (*set)(PropList&, const std::string&);
};

// The order is part of the test: an entry's index is cast to ValueType and compared with TypeOf,
// so a new entry must sit at the index equal to its enumerator. The number seven recurs across
// types so that a getter that converted between them would succeed and show up in the result.
const TypedValue kEveryType[] = {
    {"int", [](PropList& list, const std::string& key) { list.SetInt(key, -7); }},
    {"uint", [](PropList& list, const std::string& key) { list.SetUInt(key, 7u); }},
    {"double", [](PropList& list, const std::string& key) { list.SetDouble(key, 7.5); }},
    {"bool", [](PropList& list, const std::string& key) { list.SetBool(key, true); }},
    {"ustring", [](PropList& list, const std::string& key) { list.SetString(key, u"seven"); }},
    {"string", [](PropList& list, const std::string& key) { list.SetUTF8String(key, "seven"); }},
    {"list", [](PropList& list, const std::string& key) { list.AddPropList(key)->SetInt("inner", 7); }},
};

// Reads key with every Get and reports which ones succeeded, checking that
// the failed ones left their out-value alone.
std::string TypesThatRead(const PropList& list, const std::string& key) {
  std::string read;
  // Each starting value differs from what the table stores, so a getter that writes and then
  // reports failure is caught by its else branch.
  int i = 42;
  unsigned int u = 42;
  double d = 42.0;
  bool b = false;
  UString us = u"untouched";
  UTF8String s = "untouched";
  if (list.GetInt(key, i))
    read += "int ";
  else
    EXPECT_EQ(i, 42);
  if (list.GetUInt(key, u))
    read += "uint ";
  else
    EXPECT_EQ(u, 42u);
  if (list.GetDouble(key, d))
    read += "double ";
  else
    EXPECT_EQ(d, 42.0);
  if (list.GetBool(key, b))
    read += "bool ";
  else
    EXPECT_FALSE(b);
  if (list.GetString(key, us))
    read += "ustring ";
  else
    EXPECT_EQ(us, u"untouched");
  if (list.GetUTF8String(key, s))
    read += "string ";
  else
    EXPECT_EQ(s, "untouched");
  if (list.FindPropList(key)) read += "list ";
  return read;
}

TEST(PropListTest, EachGetReadsOnlyItsOwnTypeAndLeavesTheOutValueOtherwise) {
  for (const TypedValue& type : kEveryType) {
    SCOPED_TRACE(type.name);
    PropList list;
    type.set(list, "k");
    EXPECT_EQ(TypesThatRead(list, "k"), std::string(type.name) + " ");
    EXPECT_EQ(TypesThatRead(list, "missing"), "");
    // Subtracting the start of the array gives the entry's index. For "double" that is 2, so
    // TypeOf must return the enumerator whose value is 2.
    EXPECT_EQ(list.TypeOf("k"), static_cast<ValueType>(&type - kEveryType));
    EXPECT_FALSE(list.TypeOf("missing").has_value());
  }
}

TEST(PropListTest, SetReplacesAValueOfAnyType) {
  for (const TypedValue& before : kEveryType) {
    for (const TypedValue& after : kEveryType) {
      SCOPED_TRACE(std::string(before.name) + " replaced by " + after.name);
      PropList list;
      before.set(list, "k");
      after.set(list, "k");
      EXPECT_EQ(list.Size(), 1u);
      EXPECT_EQ(TypesThatRead(list, "k"), std::string(after.name) + " ");
    }
  }
}

TEST(PropListTest, EqualityDoesNotDependOnInsertionOrder) {
  PropList forward;
  PropList backward;
  for (const TypedValue& type : kEveryType) type.set(forward, type.name);
  for (auto it = std::rbegin(kEveryType); it != std::rend(kEveryType); ++it) it->set(backward, it->name);
  EXPECT_TRUE(forward == backward);
  EXPECT_FALSE(forward != backward);

  PropList changedDeep = backward;
  changedDeep.FindPropList("list")->SetInt("inner", 8);
  EXPECT_NE(forward, changedDeep);

  PropList changedType = backward;
  // The cast yields 4294967289, the same 32 bits as the int -7, so only the stored type tells the
  // two lists apart.
  changedType.SetUInt("int", static_cast<unsigned int>(-7));
  EXPECT_NE(forward, changedType);

  PropList extraKey = backward;
  extraKey.SetBool("extra", false);
  // Both directions are tried because a comparison that walked only the left side's keys would
  // miss the extra one.
  EXPECT_NE(forward, extraKey);
  EXPECT_NE(extraKey, forward);
}

TEST(PropListTest, DoublesCompareByValueAndNaNEqualsNaN) {
  PropList a;
  PropList b;
  a.SetDouble("x", std::numeric_limits<double>::quiet_NaN());
  b.SetDouble("x", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(a, b);
  b.SetDouble("x", 1.0);
  EXPECT_NE(a, b);
}

TEST(PropListTest, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  PropList original;
  original.AddPropList("child")->SetString("name", u"one");
  PropList copy = original;
  copy.FindPropList("child")->SetString("name", u"two");
  UString name;
  ASSERT_TRUE(original.FindPropList("child")->GetString("name", name));
  EXPECT_EQ(name, u"one");

  PropList assigned;
  assigned.SetInt("old", 1);
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  EXPECT_FALSE(assigned.Contains("old"));

  PropList moved = std::move(copy);
  EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_NE(moved, original);
}

TEST(PropListTest, AListCanBeAssignedFromItsOwnChild) {
  PropList list;
  PropList* child = list.AddPropList("child");
  child->SetInt("inner", 3);
  list.SetInt("outer", 4);

  PropList expected;
  expected.SetInt("inner", 3);
  // The source lives inside the target, so the assignment has to secure the child's contents
  // before the old ones, child included, are destroyed.
  list = *list.FindPropList("child");
  EXPECT_EQ(list, expected);

  PropList byMove;
  byMove.AddPropList("child")->SetInt("inner", 3);
  byMove = std::move(*byMove.FindPropList("child"));
  EXPECT_EQ(byMove, expected);
}

TEST(PropListTest, ChildPointersSurviveOtherChangesUntilTheirKeyIsReplaced) {
  PropList list;
  PropList* group = list.AddPropList("m");
  group->SetInt("kept", 1);
  // This many insertions would expose storage that moves its values as it grows.
  for (int i = 0; i < 1000; ++i) list.SetInt("k" + std::to_string(i), i);
  list.Remove("k5");
  EXPECT_EQ(list.FindPropList("m"), group);
  int kept = 0;
  EXPECT_TRUE(group->GetInt("kept", kept));
  EXPECT_EQ(kept, 1);

  // The replacement ends the life of the list behind group, so from here on only fresh is used.
  PropList* fresh = list.AddPropList("m");
  EXPECT_TRUE(fresh->IsEmpty());
  EXPECT_EQ(list.FindPropList("m"), fresh);
}

TEST(PropListTest, KeysComeInByteOrderAndRemoveReportsWhatItDid) {
  PropList list;
  for (const char* key : {"b", "a", "B", "", "ab"}) list.SetBool(key, true);
  // Bytes compare by value: 'B' (0x42) comes before 'a' (0x61), and a prefix such as "a" comes
  // before "ab".
  const std::vector<std::string> expected{"", "B", "a", "ab", "b"};
  EXPECT_EQ(list.Keys(), expected);
  std::vector<std::string> iterated;
  for (const auto& [key, value] : list) iterated.push_back(key);
  EXPECT_EQ(iterated, expected);

  EXPECT_TRUE(list.Remove("ab"));
  EXPECT_FALSE(list.Remove("ab"));
  EXPECT_FALSE(list.Contains("ab"));
  EXPECT_TRUE(list.Contains(""));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list, PropList());
}

}  // namespace
}  // namespace qelcore::proplist
