#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include <qelui/Export.h>
#include <qelui/ui/UI_Node.h>

namespace qelui::controls {

// A bar that fills as work gets done: amount out of total. Progress may be set
// and read from any thread (amount and total travel together in one atomic
// word, so a reader never sees the amount of one call with the total of
// another, and a setter never waits); the bar draws on the UI thread with its
// percentage.
class QELUI_API UI_ProgressBar : public ui::UI_Node {
 public:
  struct Progress {
    float amount = 0;
    float total = 1;
  };

  UI_ProgressBar();
  ~UI_ProgressBar() override;

  // A total of zero or less shows an empty bar; amount is shown clamped to
  // [0, total].
  void SetProgress(float amount, float total);
  // Inline: a sender that checks whether its update would move the bar reads
  // one atomic word without a call.
  Progress GetProgress() const {
    const std::uint64_t packed = progress_.load(std::memory_order_acquire);
    return Progress{std::bit_cast<float>(static_cast<std::uint32_t>(packed >> 32)),
                    std::bit_cast<float>(static_cast<std::uint32_t>(packed))};
  }
  // The whole percentage shown, 0 to 100, rounded down.
  int GetPercentage() const { return PercentageOf(GetProgress()); }

  // The share of progress the bar fills, 0 to 1 (0 for a total of zero or
  // less), and its whole percentage, rounded down.
  static float FilledFraction(const Progress& progress);
  static int PercentageOf(const Progress& progress);

  void Draw(const ui::DrawContext& context) const override;

 private:
  std::atomic<std::uint64_t> progress_;  // amount in the high half, total in the low half
};

}  // namespace qelui::controls
