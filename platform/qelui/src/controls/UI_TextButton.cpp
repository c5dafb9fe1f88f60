#include <qelui/controls/UI_TextButton.h>

#include <qelui/ui/Theme.h>

#include "TextPlacement.h"

namespace qelui::controls {

UI_TextButton::UI_TextButton() = default;

UI_TextButton::~UI_TextButton() = default;

void UI_TextButton::Draw(const ui::DrawContext& context) const {
  const scribe::Rect box = context.ToSurface(GetBounds());
  if (!context.characterCells) {
    // A face inside a border of the first stroke's width, the label centred
    // down and placed across as aligned, inside the indent.
    context.scribe.FillRect(box, context.theme.GetColor(ui::kColorDivider));
    const scribe::Rect face = Inset(box, look_.strokeSize1);
    context.scribe.FillRect(face, context.theme.GetColor(ui::kColorButtonFace));
    const scribe::Rect room = Inset(face, look_.textIndent);
    const qelcore::UString shown = context.scribe.FitText(text_, room.width, scribe::TextTruncation::kEnd);
    const scribe::TextExtent extent = context.scribe.MeasureText(shown);
    context.scribe.DrawText(AlignedLeft(room, extent.width, look_.textAlignment), CentredTop(face, extent.height),
                            shown, context.theme.GetColor(ui::kColorButtonText));
    DrawChildren(context);
    return;
  }
  qelcore::UString label = u"[";
  label += context.scribe.FitText(text_, box.width - 2, scribe::TextTruncation::kEnd);
  label += u"]";
  const float left = AlignedLeft(box, context.scribe.MeasureText(label).width, look_.textAlignment);
  context.scribe.DrawText(left, box.top, label, context.theme.GetColor(ui::kColorButtonText));
  DrawChildren(context);
}

}  // namespace qelui::controls
