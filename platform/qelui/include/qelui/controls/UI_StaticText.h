#pragma once

#include <qelcore/UString.h>
#include <qelcore/threads/Mutex.h>
#include <qelui/Export.h>
#include <qelui/controls/TextAlignment.h>
#include <qelui/scribe/TextTruncation.h>
#include <qelui/ui/UI_Node.h>

namespace qelui::controls {

// A line (or block) of text that the user reads but does not edit. The text
// may be set and read from any thread; the control draws on the UI thread,
// shortened to its width as its truncation says.
class QELUI_API UI_StaticText : public ui::UI_Node {
 public:
  UI_StaticText();
  ~UI_StaticText() override;

  void SetValue(const qelcore::UString& text);
  qelcore::UString GetValue() const;

  // Layout settings, set while the tree is built.
  float GetFontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size; }
  bool IsMultiLine() const { return multiLine_; }
  void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }
  TextAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TextAlignment alignment) { alignment_ = alignment; }
  scribe::TextTruncation GetTruncation() const { return truncation_; }
  void SetTruncation(scribe::TextTruncation truncation) { truncation_ = truncation; }

  void Draw(const ui::DrawContext& context) const override;

 private:
  mutable qelcore::threads::Mutex mutex_;
  qelcore::UString text_ QEL_GUARDED_BY(mutex_);
  float fontSize_ = 11;
  bool multiLine_ = false;
  TextAlignment alignment_ = TextAlignment::kLeft;
  scribe::TextTruncation truncation_ = scribe::TextTruncation::kEnd;
};

}  // namespace qelui::controls
