#include <ozr/foundation/OZRStringUtils.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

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

// The distinct names of `items` in order of first appearance, with their
// counts. The views point into `items`.
std::vector<SummaryEntry> CountDistinct(const std::vector<UString>& items) {
  std::vector<SummaryEntry> entries;
  std::unordered_map<std::u16string_view, std::size_t> indexByText;  // empty until the scan limit is passed
  for (const UString& item : items) {
    const std::u16string_view text(item);
    SummaryEntry* found = nullptr;
    if (indexByText.empty()) {
      for (SummaryEntry& entry : entries) {
        if (entry.text == text) {
          found = &entry;
          break;
        }
      }
    } else if (const auto hit = indexByText.find(text); hit != indexByText.end()) {
      found = &entries[hit->second];
    }
    if (found) {
      ++found->count;
      continue;
    }
    entries.push_back({text, 1});
    if (entries.size() <= kLinearScanLimit) continue;
    if (indexByText.empty()) {
      indexByText.reserve(4 * kLinearScanLimit);
      for (std::size_t i = 0; i < entries.size(); ++i) indexByText.emplace(entries[i].text, i);
    } else {
      indexByText.emplace(text, entries.size() - 1);
    }
  }
  return entries;
}

}  // namespace

UString GetStringForN(unsigned int n, const UString& singular, const UString& plural, bool replaceInSingular) {
  if (n == 1 && !replaceInSingular) return singular;
  return qelcore::utility::ReplaceInString(n == 1 ? singular : plural, DecimalText(n));
}

UString GetSummaryString(std::vector<UString> items) {
  UString summary;
  bool first = true;
  for (const SummaryEntry& entry : CountDistinct(items)) {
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
