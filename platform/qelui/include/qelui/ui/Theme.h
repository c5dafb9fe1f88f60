#pragma once

#include <cstdint>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include <qelcore/UString.h>
#include <qelcore/utility/RefCountedObject.h>
#include <qelui/Export.h>
#include <qelui/scribe/ColorRGBA.h>

namespace qelui::ui {

using ColorID = std::uint64_t;

// The colours that the toolkit's own drawing asks its theme for.
inline constexpr ColorID kColorWindowText = 1000000;
inline constexpr ColorID kColorWindowBackground = 1000001;
inline constexpr ColorID kColorProgressTrack = 2000000;
inline constexpr ColorID kColorProgressFill = 2000001;
inline constexpr ColorID kColorButtonText = 3000000;
inline constexpr ColorID kColorButtonFace = 3000001;
inline constexpr ColorID kColorDivider = 4000000;

// The name of the theme that the toolkit starts with, which defines every
// colour above.
inline constexpr char16_t kBuiltInThemeName[] = u"Default";

// A named table of colours. A theme is immutable once made, so any thread may
// read it. Themes are counted and found by name in a process-wide registry
// that starts with the built-in theme.
class QELUI_API Theme : public qelcore::utility::RefCountedObject {
 public:
  Theme(qelcore::UString name, std::map<ColorID, scribe::ColorRGBA> colors);
  ~Theme() override;

  // The registered theme of that name. A name not registered gives an empty
  // reference, or with createIfMissing a new theme of that name with the
  // built-in colours, registered from then on. Safe from any thread.
  static boost::intrusive_ptr<Theme> GetTheme(const qelcore::UString& name, bool createIfMissing);
  // Host side: adds a theme, replacing one of the same name.
  static void RegisterTheme(boost::intrusive_ptr<Theme> theme);

  const qelcore::UString& GetName() const { return name_; }
  // The colour under id; transparent black for an id the theme does not define.
  virtual const scribe::ColorRGBA& GetColor(ColorID id) const;

 private:
  const qelcore::UString name_;
  const std::map<ColorID, scribe::ColorRGBA> colors_;
};

// The name of the theme that windows use unless told otherwise; the built-in
// theme until the host chooses another. Safe from any thread.
QELUI_API qelcore::UString GetDefaultThemeName();

// Host side: makes the registered theme of that name the default. Throws
// qelcore::Error when no theme of that name is registered.
QELUI_API void SetDefaultThemeName(const qelcore::UString& name);

}  // namespace qelui::ui
