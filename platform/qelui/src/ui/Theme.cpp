/*
 * Keeps a process-wide table of named colour themes and the name of the default one. Finding,
 * registering and choosing the default all go through one registry under its mutex. Themes are
 * handed out as counted references, so a theme replaced in the table lives on with those who hold
 * it. Colour lookup takes no lock: it reads the theme's own map, which the constructor fills.
 */
#include <qelui/ui/Theme.h>

#include <qelcore/Error.h>
#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/NeverDestroyed.h>
#include <qelcore/utility/Unicode.h>

namespace qelui::ui {
namespace {

std::map<ColorID, scribe::ColorRGBA> BuiltInColors() {
  return {
      {kColorWindowText, {0.85f, 0.85f, 0.85f, 1}},    {kColorWindowBackground, {0.20f, 0.20f, 0.20f, 1}},
      {kColorProgressTrack, {0.30f, 0.30f, 0.30f, 1}}, {kColorProgressFill, {0.18f, 0.47f, 0.84f, 1}},
      {kColorButtonText, {0.90f, 0.90f, 0.90f, 1}},    {kColorButtonFace, {0.33f, 0.33f, 0.33f, 1}},
      {kColorDivider, {0.11f, 0.11f, 0.11f, 1}},
  };
}

struct ThemeRegistry {
  qelcore::threads::Mutex mutex;
  std::map<qelcore::UString, boost::intrusive_ptr<Theme>> themes QEL_GUARDED_BY(mutex);
  qelcore::UString defaultName QEL_GUARDED_BY(mutex) = kBuiltInThemeName;

  // Enters the built-in theme under the name that defaultName starts with, so the default names a
  // registered theme from the first call on.
  ThemeRegistry() { themes[kBuiltInThemeName] = new Theme(kBuiltInThemeName, BuiltInColors()); }
};

// Not a ServiceSlot: it holds many named themes and a default name that must
// name one of them, looked up and changed together under one lock, where a
// slot holds one service. Never destroyed, so that code running at exit may
// still ask for a theme.
ThemeRegistry& Registry() {
  static qelcore::utility::NeverDestroyed<ThemeRegistry> registry;
  return *registry;
}

}  // namespace

Theme::Theme(qelcore::UString name, std::map<ColorID, scribe::ColorRGBA> colors)
    : name_(std::move(name)), colors_(std::move(colors)) {}

Theme::~Theme() = default;

// Search and insertion share one lock, so two threads asking for the same new name get the same
// theme. A theme made here starts with the built-in colours.
boost::intrusive_ptr<Theme> Theme::GetTheme(const qelcore::UString& name, bool createIfMissing) {
  ThemeRegistry& registry = Registry();
  qelcore::threads::MutexLock lock(registry.mutex);
  auto found = registry.themes.find(name);
  if (found != registry.themes.end()) return found->second;
  if (!createIfMissing) return {};
  boost::intrusive_ptr<Theme> theme(new Theme(name, BuiltInColors()));
  registry.themes[name] = theme;
  return theme;
}

// The theme must not be null, since its name is read here. An earlier theme of the same name gives
// up its place in the table.
void Theme::RegisterTheme(boost::intrusive_ptr<Theme> theme) {
  ThemeRegistry& registry = Registry();
  qelcore::threads::MutexLock lock(registry.mutex);
  const qelcore::UString name = theme->GetName();
  registry.themes[name] = std::move(theme);
}

const scribe::ColorRGBA& Theme::GetColor(ColorID id) const {
  // Static because the function returns a reference, which for an unknown id must still refer to
  // something after the call.
  static const scribe::ColorRGBA kTransparent;
  const auto found = colors_.find(id);
  return found == colors_.end() ? kTransparent : found->second;
}

qelcore::UString GetDefaultThemeName() {
  ThemeRegistry& registry = Registry();
  qelcore::threads::MutexLock lock(registry.mutex);
  return registry.defaultName;
}

void SetDefaultThemeName(const qelcore::UString& name) {
  ThemeRegistry& registry = Registry();
  qelcore::threads::MutexLock lock(registry.mutex);
  // An unknown name throws before the assignment, so the earlier default stays in force.
  if (!registry.themes.contains(name)) {
    throw qelcore::Error("SetDefaultThemeName: no theme named \"" + std::string(qelcore::utility::UTF16ToUTF8(name)) +
                         "\"");
  }
  registry.defaultName = name;
}

}  // namespace qelui::ui
