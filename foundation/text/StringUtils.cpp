#include <ozr/foundation/OZRStringUtils.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include <boost/container/small_vector.hpp>

#include <qelcore/utility/StringUtils.h>
#include <qelcore/utility/UTF16StringStream.h>

namespace OZR::foundation::AppUtils::StringUtils {
namespace {

UString DecimalText(std::uint32_t n) { return (qelcore::utility::UTF16StringStream() << n).str(); }

// One distinct name of a summary: a view of the first item that holds it, and
// how often it occurs.
struct SummaryEntry {
  std::u16string_view text;
  std::uint32_t count;
};

// While a summary has at most this many distinct names, scanning them is
// cheaper than hashing each item; past it, a hash index finds repeats.
constexpr std::size_t kLinearScanLimit = 16;

// The distinct names found so far; up to the scan limit they are kept without
// an allocation of their own.
using SummaryEntries = boost::container::small_vector<SummaryEntry, kLinearScanLimit + 1>;

// The distinct names of `items` in order of first appearance, with their
// counts. The views point into `items`. Below the scan limit nothing is
// allocated here, so that a short list costs no more than a plain scan.
SummaryEntries CountDistinct(const std::vector<UString>& items) {
  SummaryEntries entries;
  auto item = items.begin();
  for (; item != items.end(); ++item) {
    const std::u16string_view text(*item);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [text](const SummaryEntry& entry) { return entry.text == text; });
    if (found != entries.end()) {
      ++found->count;
      continue;
    }
    entries.push_back({text, 1});
    if (entries.size() > kLinearScanLimit) break;
  }
  if (item == items.end()) return entries;
  // Past the limit a hash index finds repeats.
  std::unordered_map<std::u16string_view, std::size_t> indexByText;
  indexByText.reserve(4 * kLinearScanLimit);
  for (std::size_t i = 0; i < entries.size(); ++i) indexByText.emplace(entries[i].text, i);
  for (++item; item != items.end(); ++item) {
    const auto [hit, added] = indexByText.try_emplace(std::u16string_view(*item), entries.size());
    if (added)
      entries.push_back({hit->first, 1});
    else
      ++entries[hit->second].count;
  }
  return entries;
}

}  // namespace

UString GetStringForN(unsigned int n, const UString& singular, const UString& plural, bool replaceInSingular) {
  if (n == 1 && !replaceInSingular) return singular;
  return qelcore::utility::ReplaceInString(n == 1 ? singular : plural, DecimalText(n));
}

UString GetSummaryString(std::vector<UString> items) {
  const SummaryEntries entries = CountDistinct(items);
  // Room for the names, the separators and a count of up to three digits
  // each, so that the text is allocated once.
  std::size_t length = 0;
  for (const SummaryEntry& entry : entries) length += entry.text.size() + 2 + (entry.count > 1 ? 5 : 0);
  UString summary;
  summary.reserve(length);
  bool first = true;
  for (const SummaryEntry& entry : entries) {
    if (!first) summary += u", ";
    first = false;
    summary += entry.text;
    // The count as "(@0)" filled in with it.
    if (entry.count > 1) {
      summary += u'(';
      summary += DecimalText(entry.count);
      summary += u')';
    }
  }
  return summary;
}

}  // namespace OZR::foundation::AppUtils::StringUtils
