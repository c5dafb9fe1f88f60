#pragma once

#include <qelcore/UString.h>
#include <qelui/Export.h>
#include <qelui/controls/TextAlignment.h>
#include <qelui/controls/UI_Button.h>

namespace qelui::controls {

// A button that shows a text label. On a character display it draws as
// "[label]", placed by its text alignment.
class QELUI_API UI_TextButton : public UI_Button {
 public:
  struct Look {
    TextAlignment textAlignment = TextAlignment::kCenter;
    float textIndent = 0;
    float strokeSize1 = 1;
    float strokeSize2 = 1;
    float cornerRadius = 0;
  };

  UI_TextButton();
  ~UI_TextButton() override;

  // Set while the tree is built (UI thread).
  const qelcore::UString& GetText() const { return text_; }
  void SetText(qelcore::UString text) { text_ = std::move(text); }
  const Look& GetLook() const { return look_; }
  void SetLook(const Look& look) { look_ = look; }

  void Draw(const ui::DrawContext& context) const override;

 private:
  qelcore::UString text_;
  Look look_;
};

}  // namespace qelui::controls
