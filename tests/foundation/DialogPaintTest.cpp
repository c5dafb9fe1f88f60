// The batch progress dialog painted by the desktop presenter's painter into an
// image: no display is needed.

#include <cairo.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <boost/intrusive_ptr.hpp>
#include <boost/pointer_cast.hpp>

#include <ozr/foundation/OZRBatchProgressDialog.h>
#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/gtk/CairoSupplier.h>
#include <qelui/gtk/CairoSurface.h>
#include <qelui/gtk/WindowPainter.h>
#include <qelui/scribe/Scribe.h>
#include <qelui/ui/Theme.h>

#include "ScriptedOperation.h"
#include "ThemeColor.h"

namespace {

using OZR::foundation::OZRBatchProgressDialog;
using ozr::testing::Color;
using ozr::testing::ThemeColor;
using qelui::gtk::CairoSupplier;
using qelui::gtk::CairoSurface;
using qelui::scribe::Rect;

// The boxes of the dialog's layout, in pixels at one pixel a unit.
constexpr Rect kTextBox{14, 16, 467, 22};
// Spans 14 to 479 across and 53 to 72 down. The tests use its top and bottom edges to separate the
// description above from the button below.
constexpr Rect kBarBox{14, 53, 465, 19};
constexpr Rect kButtonBox{206, 84, 80, 19};
constexpr int kWidth = 494;
constexpr int kHeight = 117;

// Read access to an opaque ARGB image.
class Image {
 public:
  // Keeps a pointer into the surface's pixels without owning them, so the surface must outlive the
  // Image.
  explicit Image(cairo_surface_t* surface)
      : data_(cairo_image_surface_get_data(surface)), stride_(cairo_image_surface_get_stride(surface)) {}
  Color At(int x, int y) const {
    // Rows are stride_ bytes apart, which may be more than four bytes a pixel. Reading a whole
    // 32-bit word lets the shifts work in either byte order: 0xFF3366CC gives 51, 102, 204. The
    // alpha byte is dropped, which is right only for opaque pixels, as cairo stores colours
    // multiplied by alpha.
    const auto argb = *reinterpret_cast<const std::uint32_t*>(data_ + y * stride_ + x * 4);
    return {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF)};
  }

 private:
  const unsigned char* data_;
  int stride_;
};

// The smallest rectangle holding every pixel of area that is not `plain`;
// empty (width 0) when there is none.
Rect InkWithin(const Image& image, const Rect& area, Color plain) {
  // The limits start inverted, so the first inked pixel sets all four, and right stays -1 when
  // there is none. Both ends are inclusive, hence the + 1 below: ink from column 20 to 60 is 41
  // wide.
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  for (int y = static_cast<int>(area.top); y < static_cast<int>(area.Bottom()); ++y) {
    for (int x = static_cast<int>(area.left); x < static_cast<int>(area.Right()); ++x) {
      if (image.At(x, y).Near(plain)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
              static_cast<float>(bottom - top + 1)};
}

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

class DialogPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread is registered before the dialog is built, and loop_ is held as long as the
    // fixture lives.
    loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread();
    dialog_ = new OZRBatchProgressDialog(nullptr, u"Encoding", u"Encoding clip.mov",
                                         ozr::testing::ScriptedOperation::Make("paint", nullptr));
    // The cast gives null when the ID is missing or belongs to another kind of control. The ASSERT
    // below then fails SetUp, and the test body does not run.
    bar_ = boost::dynamic_pointer_cast<qelui::controls::UI_ProgressBar>(dialog_->GetNodeForID("UI_ProgressBar"));
    text_ = boost::dynamic_pointer_cast<qelui::controls::UI_StaticText>(dialog_->GetNodeForID("UI_ProgressText"));
    ASSERT_TRUE(bar_ && text_);
  }

  // Each call paints the dialog's present state on a new surface, so a test can change a control,
  // paint again and compare the two images.
  std::unique_ptr<CairoSurface> Paint() {
    auto surface = std::make_unique<CairoSurface>(supplier_, kWidth, kHeight, true);
    qelui::scribe::Scribe scribe(&supplier_, surface.get());
    qelui::gtk::PaintWindow(*dialog_, scribe, 1);
    return surface;
  }

  // Members are destroyed in reverse order, so the controls and the dialog go before the event
  // loop, and the supplier goes last.
  CairoSupplier supplier_;
  boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  boost::intrusive_ptr<OZRBatchProgressDialog> dialog_;
  boost::intrusive_ptr<qelui::controls::UI_ProgressBar> bar_;
  boost::intrusive_ptr<qelui::controls::UI_StaticText> text_;
};

TEST_F(DialogPaintTest, TheBarFillsAsFarAsTheProgress) {
  const Color fill = ThemeColor(qelui::ui::kColorProgressFill);
  // The track lies one pixel inside the bar's border.
  const float track = kBarBox.width - 2;
  // One row through the middle of the bar, 53 + 9.5 cut to 62, stands for the whole fill.
  const int row = static_cast<int>(kBarBox.top + kBarBox.height / 2);
  for (const float fraction : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "fraction " << fraction);
    bar_->SetProgress(fraction * 100, 100);
    const auto surface = Paint();
    const Image image(surface->Image());
    int filled = 0;
    for (int x = static_cast<int>(kBarBox.left); x < static_cast<int>(kBarBox.Right()); ++x)
      if (image.At(x, row).Near(fill)) ++filled;
    // The track is 463 pixels wide, so a quarter is 115.75 and 115 to 117 filled pixels pass. The
    // margin leaves room for a blended edge pixel and for rounding.
    EXPECT_NEAR(filled, track * fraction, 1.5);
    // Nothing of the bar leaves its box.
    const Rect ink = InkWithin(image, Rect{0, 45, kWidth, 35}, ThemeColor(qelui::ui::kColorWindowBackground));
    // The band searched runs from 45 to 80, beyond the bar on both sides but clear of the text
    // box, which ends at 38, and of the button, which starts at 84.
    EXPECT_TRUE(Contains(kBarBox, ink));
  }
}

TEST_F(DialogPaintTest, TheDescriptionAndTheButtonDrawInsideTheirBoxes) {
  const auto surface = Paint();
  const Image image(surface->Image());
  const Color background = ThemeColor(qelui::ui::kColorWindowBackground);

  const Rect description = InkWithin(image, Rect{0, 0, kWidth, kBarBox.top}, background);
  ASSERT_GT(description.width, 40);  // "Encoding clip.mov" is there
  EXPECT_TRUE(Contains(kTextBox, description))
      << description.left << "," << description.top << " " << description.width << "x" << description.height;

  // Searches everything from one pixel below the bar to the window's lower edge. The button must
  // match its box exactly, so anything else painted there would widen the rectangle and fail the
  // test.
  const Rect button =
      InkWithin(image, Rect{0, kBarBox.Bottom() + 1, kWidth, kHeight - kBarBox.Bottom() - 1}, background);
  EXPECT_EQ(button, kButtonBox);
  // The label: ink on the button's face, inside the border and the indent.
  const Rect face{kButtonBox.left + 1, kButtonBox.top + 1, kButtonBox.width - 2, kButtonBox.height - 2};
  // The face starts at 207, 85 and measures 78 by 17. Searching inside the border and against the
  // face colour leaves the label as the only ink.
  const Rect label = InkWithin(image, face, ThemeColor(qelui::ui::kColorButtonFace));
  ASSERT_GT(label.width, 20);  // "Cancel"
  EXPECT_TRUE(Contains(Rect{face.left + 2, face.top, face.width - 4, face.height}, label));
  // Centred across, within a pixel or so.
  EXPECT_NEAR(label.left - face.left, face.Right() - label.Right(), 3);
}

TEST_F(DialogPaintTest, ALongDescriptionEndsInAnEllipsisInsideItsBox) {
  qelcore::UString longText = u"Encoding ";
  for (int i = 0; i < 20; ++i) longText += u"a_rather_long_folder_name/";
  longText += u"clip.mov";
  text_->SetValue(longText);
  const auto surface = Paint();
  const Image image(surface->Image());
  const Color background = ThemeColor(qelui::ui::kColorWindowBackground);
  const Rect ink = InkWithin(image, Rect{0, 0, kWidth, kBarBox.top}, background);
  EXPECT_TRUE(Contains(kTextBox, ink));
  // The box ends at 481, so the ink has to reach past 451; a text cut much too early would still
  // lie inside the box but fail here.
  EXPECT_GT(ink.Right(), kTextBox.Right() - 30);  // it fills the box up to the ellipsis

  // What was drawn is the text cut short with an ellipsis at the end.
  qelui::scribe::Scribe measuring(&supplier_, surface.get());
  // Works out the expected text with the box's own width. Painting it and comparing with the first
  // image shows that the painter cut the long text at the same place.
  const qelcore::UString fitted = measuring.FitText(longText, kTextBox.width, qelui::scribe::TextTruncation::kEnd);
  ASSERT_FALSE(fitted.empty());
  EXPECT_EQ(fitted.back(), u'\u2026');
  EXPECT_LE(supplier_.MeasureText(fitted).width, kTextBox.width);
  // The fitted text is no wider than the box, so it should be drawn as it is, without being
  // shortened a second time.
  text_->SetValue(fitted);
  const auto same = Paint();
  const Image sameImage(same->Image());
  // Counts over the full width above the bar, so a stray mark outside the text box would show up
  // as well.
  int differing = 0;
  for (int y = 0; y < static_cast<int>(kBarBox.top); ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!image.At(x, y).Near(sameImage.At(x, y))) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST(CairoSurfaceTest, WritesItsImageAndSaysWhyWhenItCannot) {
  CairoSupplier supplier;
  // A surface with no width is answered with null, not with an exception.
  EXPECT_FALSE(supplier.CreateSurface(0, 10, true));
  auto surface = supplier.CreateSurface(4, 4, false);
  ASSERT_TRUE(surface);
  // The supplier returns a more general type, while WritePNG is called on CairoSurface. A cast to
  // a reference throws if the surface is of another type, so no null check is needed.
  auto& image = dynamic_cast<CairoSurface&>(*surface);
  try {
    image.WritePNG("/nonexistent-folder/picture.png");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    // The message must name the path, so that whoever reads the error knows which file could not
    // be written.
    EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/picture.png"), std::string::npos);
  }
}

}  // namespace
