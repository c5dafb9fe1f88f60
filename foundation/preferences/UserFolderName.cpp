#include "UserFolderName.h"

#include <qelcore/utility/FileUtils.h>

namespace OZR::foundation {
namespace {

bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

UString UserFolderName(const UString& userName) {
  auto first = userName.begin();
  auto last = userName.end();
  while (first != last && IsWhiteSpace(*first)) ++first;
  while (last != first && IsWhiteSpace(*(last - 1))) --last;
  UString name(first, last);
  qelcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(name, u'_');
  if (name.empty() || name == u"." || name == u"..") name.assign(1, u'_');
  return name;
}

qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName) {
  if (userName.empty()) return parent;
  return qelcore::filesupport::Dir(parent, UserFolderName(userName));
}

}  // namespace OZR::foundation
