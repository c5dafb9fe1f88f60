#include <qelui/controls/UI_ProgressBar.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include <qelui/ui/Theme.h>

#include "TextPlacement.h"

namespace qelui::controls {
namespace {

// "[####------] 100%": the percentage takes a fixed five cells, so the bar
// does not move as it grows.
constexpr float kPercentageWidth = 5;
constexpr float kBracketsWidth = 2;

std::uint64_t Pack(float amount, float total) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(amount)} << 32 | std::bit_cast<std::uint32_t>(total);
}

// The share of the bar that is filled, 0 to 1.
}  // namespace

UI_ProgressBar::UI_ProgressBar() : progress_(Pack(0, 1)) {}

UI_ProgressBar::~UI_ProgressBar() = default;

void UI_ProgressBar::SetProgress(float amount, float total) {
  progress_.store(Pack(amount, total), std::memory_order_release);
  Invalidate();
}

float UI_ProgressBar::FilledFraction(const Progress& progress) {
  if (!(progress.total > 0)) return 0;
  return std::clamp(progress.amount / progress.total, 0.0f, 1.0f);
}

int UI_ProgressBar::PercentageOf(const Progress& progress) {
  return static_cast<int>(std::floor(FilledFraction(progress) * 100.0f + 1e-4f));
}

void UI_ProgressBar::Draw(const ui::DrawContext& context) const {
  const scribe::Rect box = context.ToSurface(GetBounds());
  if (!context.characterCells) {
    // A one-unit border, the track inside it, and the fill from the left as
    // wide as the share done.
    context.scribe.FillRect(box, context.theme.GetColor(ui::kColorDivider));
    const scribe::Rect track = Inset(box, 1);
    context.scribe.FillRect(track, context.theme.GetColor(ui::kColorProgressTrack));
    const float filled = std::round(track.width * FilledFraction(GetProgress()));
    context.scribe.FillRect(scribe::Rect{track.left, track.top, filled, track.height},
                            context.theme.GetColor(ui::kColorProgressFill));
    DrawChildren(context);
    return;
  }
  const int percentage = GetPercentage();
  std::u16string label = u" ";
  for (char digit : std::to_string(percentage)) label += static_cast<char16_t>(digit);
  label += u'%';
  label.insert(0, static_cast<size_t>(kPercentageWidth) - label.size(), u' ');

  const int cells = static_cast<int>(box.width - kPercentageWidth - kBracketsWidth);
  const scribe::ColorRGBA& text = context.theme.GetColor(ui::kColorWindowText);
  float x = box.left;
  if (cells > 0) {
    const int filled = cells * percentage / 100;
    context.scribe.DrawText(x, box.top, u"[", text);
    context.scribe.DrawText(x + 1, box.top, std::u16string(static_cast<size_t>(filled), u'#'),
                            context.theme.GetColor(ui::kColorProgressFill));
    context.scribe.DrawText(x + 1 + static_cast<float>(filled), box.top,
                            std::u16string(static_cast<size_t>(cells - filled), u'-'),
                            context.theme.GetColor(ui::kColorProgressTrack));
    x += static_cast<float>(cells) + kBracketsWidth;
    context.scribe.DrawText(x - 1, box.top, u"]", text);
  }
  context.scribe.DrawText(x, box.top, label, text);
  DrawChildren(context);
}

}  // namespace qelui::controls
