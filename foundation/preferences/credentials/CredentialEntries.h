#pragma once

#include <vector>

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/proplist/PropList.h>

// Which entries of an application group are credentials: the value under each
// declared credential name, of whatever type, and every text in the protected
// form (StoredCredential.h), declared or not. A plain value that an earlier
// version stored under a name that is not declared cannot be told from a
// setting and counts as one. Any thread, on lists the caller owns.
namespace OZR::foundation {

// Removes every credential from `group`.
void DropCredentials(qelcore::proplist::PropList& group, const std::vector<UTF8String>& declaredNames);

// The credentials of `group` under their keys, and nothing else.
qelcore::proplist::PropList CredentialsOf(const qelcore::proplist::PropList& group,
                                          const std::vector<UTF8String>& declaredNames);

}  // namespace OZR::foundation
