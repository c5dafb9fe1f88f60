#include <ozr/foundation/OZRAppUtils.h>

#include <cstdint>

#include <qelcore/utility/UTF16StringStream.h>

namespace OZR::foundation::AppUtils {
namespace {

// 2^64: the first duration that does not fit an unsigned 64-bit count.
constexpr double kFirstUnrepresentableSeconds = 18446744073709551616.0;

// A clock field: the whole value in decimal from its low 32 bits, with a
// leading "0" below 10.
void AppendField(qelcore::utility::UTF16StringStream& text, double value) {
  if (value < 10.0) text << u'0';
  text << static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}

}  // namespace

void SecondsToHHMMSS(double& totalSeconds, double& hours, double& minutes, double& seconds) {
  // Only durations that convert to an unsigned 64-bit count are split; the
  // comparison is false for NaN as well. Whole-number arithmetic keeps the
  // minutes and seconds below 60, so no carry is needed.
  if (!(totalSeconds > 0.0 && totalSeconds < kFirstUnrepresentableSeconds)) {
    hours = minutes = seconds = 0.0;
    return;
  }
  const auto whole = static_cast<std::uint64_t>(totalSeconds);
  const std::uint64_t wholeHours = whole / 3600;
  hours = static_cast<double>(wholeHours);
  minutes = static_cast<double>(whole / 60 - wholeHours * 60);
  seconds = static_cast<double>(whole % 60);
}

UString SecondsToHHMMSSString(double& totalSeconds, double& hours, double& minutes, double& seconds) {
  SecondsToHHMMSS(totalSeconds, hours, minutes, seconds);
  qelcore::utility::UTF16StringStream text;
  AppendField(text, hours);
  text << u':';
  AppendField(text, minutes);
  text << u':';
  AppendField(text, seconds);
  return text.str();
}

}  // namespace OZR::foundation::AppUtils
