#include <qelui/scribe/Scribe.h>

#include <unicode/utf16.h>

namespace qelui::scribe {
namespace {

constexpr std::u16string_view kEllipsis = u"\u2026";

// The longest prefix (fromEnd false) or suffix (fromEnd true) of text, cut at
// code point boundaries, that measures at most width.
std::u16string_view LongestFitting(const Scribe& scribe, std::u16string_view text, float width, bool fromEnd) {
  std::u16string_view best;
  size_t i = fromEnd ? text.size() : 0;
  while (fromEnd ? i > 0 : i < text.size()) {
    if (fromEnd) {
      U16_BACK_1(text.data(), 0, i);
    } else {
      U16_FWD_1(text.data(), i, text.size());
    }
    const std::u16string_view candidate = fromEnd ? text.substr(i) : text.substr(0, i);
    if (scribe.MeasureText(candidate).width > width) break;
    best = candidate;
  }
  return best;
}

}  // namespace

Scribe::Scribe(SupplierInterface* supplier, SurfaceInterface* surface) : supplier_(supplier), surface_(surface) {}

Scribe::~Scribe() = default;

TextExtent Scribe::MeasureText(std::u16string_view text) const { return supplier_->MeasureText(text); }

qelcore::UString Scribe::FitText(std::u16string_view text, float width, TextTruncation truncation) const {
  if (MeasureText(text).width <= width) return qelcore::UString(text);
  if (truncation == TextTruncation::kClip) return qelcore::UString(LongestFitting(*this, text, width, false));
  const float room = width - MeasureText(kEllipsis).width;
  if (room < 0) return qelcore::UString();
  qelcore::UString fitted;
  if (truncation == TextTruncation::kEnd) {
    fitted = LongestFitting(*this, text, room, false);
    fitted += kEllipsis;
    return fitted;
  }
  const std::u16string_view head = LongestFitting(*this, text, room / 2, false);
  const float headWidth = MeasureText(head).width;
  const std::u16string_view tail = LongestFitting(*this, text.substr(head.size()), room - headWidth, true);
  fitted = head;
  fitted += kEllipsis;
  fitted += tail;
  return fitted;
}

void Scribe::FillRect(const Rect& area, const ColorRGBA& color) { surface_->Fill(area, color); }

void Scribe::DrawText(float x, float y, std::u16string_view text, const ColorRGBA& color) {
  surface_->DrawText(x, y, text, color);
}

}  // namespace qelui::scribe
