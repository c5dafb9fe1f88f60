#include <qelcore/utility/ImmutableString.h>

#include <string>
#include <unordered_map>

#include <qelcore/threads/Mutex.h>

namespace qelcore::utility {
namespace {

// The intern table. Each entry keeps its text in a std::string that never moves
// (the map is node-based) and a view of it that ImmutableString points at; the
// view ends in the string's terminating NUL, so c_str() is valid.
class InternTable {
 public:
  const std::string_view* Intern(std::string_view text) {
    threads::MutexLock lock(mutex_);
    auto found = entries_.find(text);
    if (found != entries_.end()) return &found->second.view;
    auto [it, inserted] = entries_.try_emplace(std::string(text));
    it->second.view = it->first;
    return &it->second.view;
  }

 private:
  struct Entry {
    std::string_view view;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  threads::Mutex mutex_;
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_ QEL_GUARDED_BY(mutex_);
};

InternTable& Table() {
  // Never destroyed: interned names may be used by static destructors.
  static InternTable* table = new InternTable;
  return *table;
}

}  // namespace

ImmutableString::ImmutableString() noexcept : text_(nullptr) {
  static const std::string_view* const empty = Table().Intern({});
  text_ = empty;
}

ImmutableString ImmutableString::CreateStatic(std::string_view text) { return ImmutableString(Table().Intern(text)); }

}  // namespace qelcore::utility
