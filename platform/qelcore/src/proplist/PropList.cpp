/*
 * Stores typed values under string keys in one vector, kept sorted by key with no key twice.
 * FromEntries and Set establish that order; lookup, removal and comparison rely on it, since they
 * go through a binary search or walk two lists in step. The typed getters and setters are thin
 * layers over Find and Set, and the type a value was stored with decides which getter sees it.
 * Nested lists sit in ChildList, which owns a heap-allocated PropList and copies it deeply.
 */
#include <qelcore/proplist/PropList.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qelcore::proplist {

ChildList::ChildList() : list_(std::make_unique<PropList>()) {}
ChildList::ChildList(PropList list) : list_(std::make_unique<PropList>(std::move(list))) {}
// Copies the whole nested list, so the two never share entries. The source must still own a list:
// one that was moved from holds a null pointer.
ChildList::ChildList(const ChildList& other) : list_(std::make_unique<PropList>(*other.list_)) {}
ChildList::ChildList(ChildList&& other) noexcept = default;
ChildList& ChildList::operator=(const ChildList& other) {
  if (this != &other) list_ = std::make_unique<PropList>(*other.list_);
  return *this;
}
ChildList& ChildList::operator=(ChildList&& other) noexcept = default;
ChildList::~ChildList() = default;

bool ValuesEqual(const PropList::Value& a, const PropList::Value& b) {
  // Values of different types are never equal, so int 1 differs from unsigned 1. The std::get
  // below depends on this check.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b);
        if constexpr (std::is_same_v<T, ChildList>) {
          // Recurses through operator== into the nested lists.
          return left.Get() == right.Get();
        } else if constexpr (std::is_same_v<T, double>) {
          // NaN counts as equal to NaN, so a list holding one still equals its own copy.
          return left == right || (std::isnan(left) && std::isnan(right));
        } else {
          return left == right;
        }
      },
      a);
}

PropList::PropList() = default;
PropList::PropList(const PropList& other) = default;
PropList::PropList(PropList&& other) noexcept = default;

// Both assignments build the new content first and release the old content
// last, so assigning a list from one of its own children is safe.
PropList& PropList::operator=(const PropList& other) {
  std::vector<Entry> copy(other.entries_);
  entries_.swap(copy);
  return *this;
}

PropList& PropList::operator=(PropList&& other) noexcept {
  std::vector<Entry> taken(std::move(other.entries_));
  // Must come before the swap: on self-assignment the content is in taken by now and the swap
  // brings it back, whereas clearing afterwards would lose it.
  other.entries_.clear();
  entries_.swap(taken);
  return *this;
}

PropList::~PropList() = default;

// Takes entries in any order; for a repeated key the last value wins. Strictly ascending input
// skips the sort and costs one pass.
PropList PropList::FromEntries(std::vector<Entry> entries) {
  const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  // True for a neighbouring pair that is out of order as well as for equal keys, so either one
  // triggers the sort.
  const auto sameKey = [](const Entry& a, const Entry& b) { return a.first >= b.first; };
  if (std::adjacent_find(entries.begin(), entries.end(), sameKey) != entries.end()) {
    // Stable, so that among entries of one key the last stays last.
    std::stable_sort(entries.begin(), entries.end(), byKey);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Entries before kept are final. Keys b, a, b sort to a, b, b: the third overwrites the
      // second's value, kept stays 2 and the tail is erased.
      if (kept > 0 && entries[kept - 1].first == entries[i].first) {
        entries[kept - 1].second = std::move(entries[i].second);
      } else {
        // Skips moving an entry onto itself.
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
      }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  }
  PropList list;
  list.entries_ = std::move(entries);
  return list;
}

std::vector<PropList::Entry>::const_iterator PropList::LowerBound(std::string_view key) const {
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& entry, std::string_view wanted) { return entry.first < wanted; });
}

const PropList::Value* PropList::FindValue(std::string_view key) const {
  const auto found = LowerBound(key);
  return found != entries_.end() && found->first == key ? &found->second : nullptr;
}

template <class T>
const T* PropList::Find(std::string_view key) const {
  const Value* value = FindValue(key);
  // Yields null for a missing key and for a value of another type; nothing is converted, so
  // GetUInt fails on a stored int.
  return value ? std::get_if<T>(value) : nullptr;
}

namespace {

// Copies what a getter found into `value`; leaves `value` as it was when the
// key holds no value of that type.
template <class T>
bool CopyFound(const T* stored, T& value) {
  if (stored) value = *stored;
  return stored != nullptr;
}

}  // namespace

bool PropList::GetInt(const std::string& key, int& value) const { return CopyFound(Find<int>(key), value); }
bool PropList::GetUInt(const std::string& key, unsigned int& value) const {
  return CopyFound(Find<unsigned int>(key), value);
}
bool PropList::GetBool(const std::string& key, bool& value) const { return CopyFound(Find<bool>(key), value); }
bool PropList::GetString(const std::string& key, UString& value) const { return CopyFound(Find<UString>(key), value); }
bool PropList::GetDouble(const std::string& key, double& value) const { return CopyFound(Find<double>(key), value); }
bool PropList::GetUTF8String(const std::string& key, UTF8String& value) const {
  return CopyFound(Find<UTF8String>(key), value);
}

void PropList::Set(std::string key, Value value) {
  // Appends without a search when keys arrive in ascending order. Past this point the last key is
  // not less than key, so LowerBound cannot return the end and found may be dereferenced.
  if (entries_.empty() || entries_.back().first < key) {
    entries_.emplace_back(std::move(key), std::move(value));
    return;
  }
  const auto found = entries_.begin() + (LowerBound(key) - entries_.cbegin());
  if (found->first == key) {
    // The new value may have another type than the old one.
    found->second = std::move(value);
  } else {
    entries_.emplace(found, std::move(key), std::move(value));
  }
}

void PropList::SetDouble(const std::string& key, const double& value) { Set(key, value); }
void PropList::SetInt(const std::string& key, const int& value) { Set(key, value); }
void PropList::SetUInt(const std::string& key, const unsigned int& value) { Set(key, value); }
void PropList::SetBool(const std::string& key, const bool& value) { Set(key, value); }
void PropList::SetString(const std::string& key, const UString& value) { Set(key, value); }
void PropList::SetUTF8String(const std::string& key, std::string_view value) { Set(key, UTF8String(value)); }

PropList* PropList::FindPropList(const std::string& key) {
  return const_cast<PropList*>(std::as_const(*this).FindPropList(key));
}

const PropList* PropList::FindPropList(const std::string& key) const {
  const ChildList* child = Find<ChildList>(key);
  return child ? &child->Get() : nullptr;
}

PropList* PropList::AddPropList(const std::string& key) {
  ChildList child;
  // Taken before the move: moving a ChildList hands over the pointer, so the list keeps its
  // address. An earlier value under the key is replaced, which destroys a nested list held there.
  PropList* added = &child.Get();
  Set(key, std::move(child));
  return added;
}

void PropList::Clear() { entries_.clear(); }

bool PropList::Remove(std::string_view key) {
  const auto found = LowerBound(key);
  if (found == entries_.end() || found->first != key) return false;
  entries_.erase(found);
  return true;
}

bool PropList::Contains(std::string_view key) const { return FindValue(key) != nullptr; }

std::optional<ValueType> PropList::TypeOf(std::string_view key) const {
  const Value* value = FindValue(key);
  if (!value) return std::nullopt;
  // Relies on ValueType's enumerators following the order of the variant's alternatives.
  return static_cast<ValueType>(value->index());
}

std::vector<std::string> PropList::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

bool operator==(const PropList& a, const PropList& b) {
  // Sorted keys make position-by-position comparison enough, whatever order the entries were set
  // in; lists of different length are unequal.
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    [](const auto& left, const auto& right) {
                      return left.first == right.first && ValuesEqual(left.second, right.second);
                    });
}

}  // namespace qelcore::proplist
