#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::proplist {

class PropList;

// The kinds of value a property list holds under a key. The order matches the
// alternatives of PropList::Value.
enum class ValueType {
  kInt,         // signed 32-bit integer
  kUInt,        // unsigned 32-bit integer
  kDouble,      // double
  kBool,        // bool
  kString,      // UTF-16 text (UString)
  kUTF8String,  // 8-bit text (UTF8String)
  kPropList,    // a child property list
};

// A child list held inside a value: owns its PropList on the heap, so the
// child keeps its address while it stays under its key, and copies deeply.
class QELCORE_API ChildList {
 public:
  ChildList();
  explicit ChildList(PropList list);
  ChildList(const ChildList& other);
  ChildList(ChildList&& other) noexcept;
  ChildList& operator=(const ChildList& other);
  ChildList& operator=(ChildList&& other) noexcept;
  ~ChildList();

  PropList& Get() noexcept { return *list_; }
  const PropList& Get() const noexcept { return *list_; }

 private:
  std::unique_ptr<PropList> list_;
};

// A tree of typed values under std::string keys, with value semantics: a copy
// is a deep copy, and two lists are equal when they hold the same keys with
// equal values, whatever the order in which the values were put in (doubles
// compare with ==, except that two NaNs are equal). Keys are kept in byte order
// of their text; iteration follows that order.
//
// The entries are held in one array sorted by key: a lookup takes logarithmic
// time, putting in a key that sorts after every present key (as when a list is
// filled in order) constant time, and putting in any other new key linear
// time. FromEntries builds a list of any size in one step.
//
// Each Get returns true only when the key exists and holds a value of the
// asked type; otherwise it returns false and leaves the out-value untouched.
// A Set replaces whatever value, of whatever type, the key held.
//
// A pointer returned by FindPropList or AddPropList stays valid until that key
// is removed or given another value, or the list that holds it is cleared,
// assigned to or destroyed.
//
// Keys and texts are stored as given; the rules of the XML form (which keys and
// texts a document can carry) are checked when a list is written, see
// PropListXML.h. Not thread-safe: one thread at a time, or only readers.
class QELCORE_API PropList {
 public:
  using Value = std::variant<int, unsigned int, double, bool, UString, UTF8String, ChildList>;
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  PropList();
  PropList(const PropList& other);
  PropList(PropList&& other) noexcept;
  PropList& operator=(const PropList& other);
  PropList& operator=(PropList&& other) noexcept;

  // A list of the given entries, which may come in any order; when a key comes
  // more than once, the last entry wins.
  static PropList FromEntries(std::vector<Entry> entries);

  // The virtual operations, in this order (the order of their slots is relied on).
  virtual ~PropList();
  virtual bool GetInt(const std::string& key, int& value) const;
  virtual bool GetUInt(const std::string& key, unsigned int& value) const;
  virtual bool GetBool(const std::string& key, bool& value) const;
  virtual bool GetString(const std::string& key, UString& value) const;
  virtual void SetDouble(const std::string& key, const double& value);
  virtual void SetInt(const std::string& key, const int& value);
  virtual void SetUInt(const std::string& key, const unsigned int& value);
  virtual void SetBool(const std::string& key, const bool& value);
  virtual void SetString(const std::string& key, const UString& value);
  // The child list under key, or nullptr when the key is absent or holds
  // another type.
  virtual PropList* FindPropList(const std::string& key);
  // Puts a new, empty child list under key, replacing any value there (also an
  // existing child list), and returns it.
  virtual PropList* AddPropList(const std::string& key);
  // Removes every key.
  virtual void Clear();

  const PropList* FindPropList(const std::string& key) const;

  bool GetDouble(const std::string& key, double& value) const;
  bool GetUTF8String(const std::string& key, UTF8String& value) const;
  void SetUTF8String(const std::string& key, std::string_view value);
  // Puts any value under key, replacing what was there.
  void Set(std::string key, Value value);

  // Removes key and its value; returns whether it was there.
  bool Remove(std::string_view key);
  bool Contains(std::string_view key) const;
  // The value under key, of whatever type, or nullptr when the key is absent.
  // Valid until the list changes.
  const Value* FindValue(std::string_view key) const;
  // The type of the value under key, or nullopt when the key is absent.
  std::optional<ValueType> TypeOf(std::string_view key) const;

  bool IsEmpty() const noexcept { return entries_.empty(); }
  std::size_t Size() const noexcept { return entries_.size(); }
  // The keys in iteration order.
  std::vector<std::string> Keys() const;
  // The entries (key, value) in key order. Any change to the list invalidates
  // the iterators.
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

  friend QELCORE_API bool operator==(const PropList& a, const PropList& b);
  friend bool operator!=(const PropList& a, const PropList& b) { return !(a == b); }

 private:
  std::vector<Entry>::const_iterator LowerBound(std::string_view key) const;
  template <class T>
  const T* Find(std::string_view key) const;

  std::vector<Entry> entries_;
};

// Whether two values are equal as PropList's == compares them: the same type
// and the same value, child lists compared as lists, two NaNs equal.
QELCORE_API bool ValuesEqual(const PropList::Value& a, const PropList::Value& b);

}  // namespace qelcore::proplist
