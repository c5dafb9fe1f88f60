#include <qelui/controls/UI_TextButton.h>

#include <qelui/ui/Theme.h>

#include "TextPlacement.h"

namespace qelui::controls {

UI_TextButton::UI_TextButton() = default;

UI_TextButton::~UI_TextButton() = default;

void UI_TextButton::Draw(const ui::DrawContext& context) const {
  const scribe::Rect box = context.ToSurface(GetBounds());
  qelcore::UString label = u"[";
  label += context.scribe.FitText(text_, box.width - 2, scribe::TextTruncation::kEnd);
  label += u"]";
  const float left = AlignedLeft(box, context.scribe.MeasureText(label).width, look_.textAlignment);
  context.scribe.DrawText(left, box.top, label, context.theme.GetColor(ui::kColorButtonText));
  DrawChildren(context);
}

}  // namespace qelui::controls
