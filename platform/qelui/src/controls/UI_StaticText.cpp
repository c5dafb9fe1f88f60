#include <qelui/controls/UI_StaticText.h>

#include <qelui/ui/Theme.h>

#include "TextPlacement.h"

namespace qelui::controls {

UI_StaticText::UI_StaticText() = default;

UI_StaticText::~UI_StaticText() = default;

void UI_StaticText::SetValue(const qelcore::UString& text) {
  {
    qelcore::threads::MutexLock lock(mutex_);
    text_ = text;
  }
  Invalidate();
}

qelcore::UString UI_StaticText::GetValue() const {
  qelcore::threads::MutexLock lock(mutex_);
  return text_;
}

void UI_StaticText::Draw(const ui::DrawContext& context) const {
  const scribe::Rect box = context.ToSurface(GetBounds());
  const qelcore::UString shown = context.scribe.FitText(GetValue(), box.width, truncation_);
  const scribe::TextExtent extent = context.scribe.MeasureText(shown);
  const float left = AlignedLeft(box, extent.width, alignment_);
  context.scribe.DrawText(left, CentredTop(box, extent.height), shown, context.theme.GetColor(ui::kColorWindowText));
  DrawChildren(context);
}

}  // namespace qelui::controls
