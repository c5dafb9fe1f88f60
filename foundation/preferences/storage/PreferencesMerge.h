#pragma once

#include <string>

#include <qelcore/proplist/PropList.h>

namespace OZR::foundation {

// The tree that a save writes: the file as it stands on disk now (`stored`),
// with what this instance changed put onto it, so that another instance's
// changes to other keys survive.
//
// `memory` is this instance's whole tree and `groupKey` names its application
// group; `snapshot` is that group as it stood after this instance's last load
// or save. In the stored group every key whose value in memory differs from
// the snapshot takes memory's value, every key of the snapshot that memory no
// longer holds is removed, and every key of memory that the stored group
// lacks is added; keys that this instance did not change keep their stored
// values (so also a credential that another writer stored). At the top level,
// keys that `stored` lacks are taken from memory. A stored group that is no
// list is replaced by memory's group. With an empty `stored` (no file, or one
// that could not be read) the result is `memory` itself.
qelcore::proplist::PropList MergeIntoStoredPreferences(qelcore::proplist::PropList stored,
                                                       const qelcore::proplist::PropList& memory,
                                                       const std::string& groupKey,
                                                       const qelcore::proplist::PropList& snapshot);

}  // namespace OZR::foundation
