#include "PreferencesMerge.h"

#include <utility>

namespace OZR::foundation {
namespace {

using qelcore::proplist::ChildList;
using qelcore::proplist::PropList;

// Puts onto `target` what changed from `snapshot` to `group`. Both lists keep
// their entries in key order, so one pass over the two finds every change.
void ApplyChanges(PropList& target, const PropList& group, const PropList& snapshot) {
  auto before = snapshot.begin();
  for (const auto& [key, value] : group) {
    for (; before != snapshot.end() && before->first < key; ++before) target.Remove(before->first);
    const bool unchanged =
        before != snapshot.end() && before->first == key && qelcore::proplist::ValuesEqual(before->second, value);
    if (before != snapshot.end() && before->first == key) ++before;
    if (!unchanged || !target.Contains(key)) target.Set(key, value);
  }
  for (; before != snapshot.end(); ++before) target.Remove(before->first);
}

}  // namespace

PropList MergeIntoStoredPreferences(PropList stored, const PropList& memory, const std::string& groupKey,
                                    const PropList& snapshot) {
  for (const auto& [key, value] : memory)
    if (key != groupKey && !stored.Contains(key)) stored.Set(key, value);
  const PropList* group = memory.FindPropList(groupKey);
  if (group == nullptr) return stored;
  if (PropList* target = stored.FindPropList(groupKey))
    ApplyChanges(*target, *group, snapshot);
  else
    stored.Set(groupKey, ChildList(*group));
  return stored;
}

}  // namespace OZR::foundation
