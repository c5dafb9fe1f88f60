/*
 * Takes the credentials out of an application group, or copies them into a list of their own. Both
 * use the same test, so for the same declared names one removes just what the other returns.
 */
#include "CredentialEntries.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "StoredCredential.h"

namespace OZR::foundation {
namespace {

using qelcore::proplist::PropList;

bool IsCredential(std::string_view key, const PropList::Value& value, const std::vector<UTF8String>& declaredNames) {
  // Null for a value that is not text; then only the key can make it a credential.
  const UString* text = std::get_if<UString>(&value);
  if (text != nullptr && IsProtectedCredentialText(*text)) return true;
  return std::any_of(declaredNames.begin(), declaredNames.end(),
                     [&](const UTF8String& name) { return std::string_view(name.data(), name.size()) == key; });
}

}  // namespace

void DropCredentials(PropList& group, const std::vector<UTF8String>& declaredNames) {
  std::vector<std::string> credentials;
  // The keys are gathered first, since removing one here would change the list during the walk.
  for (const auto& [key, value] : group)
    if (IsCredential(key, value, declaredNames)) credentials.push_back(key);
  for (const std::string& key : credentials) group.Remove(key);
}

PropList CredentialsOf(const PropList& group, const std::vector<UTF8String>& declaredNames) {
  std::vector<PropList::Entry> credentials;
  for (const auto& [key, value] : group)
    if (IsCredential(key, value, declaredNames)) credentials.emplace_back(key, value);
  return PropList::FromEntries(std::move(credentials));
}

}  // namespace OZR::foundation
