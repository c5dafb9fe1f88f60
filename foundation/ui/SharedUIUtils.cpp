/*
 * Hands out one shared scribe, built on first request from the main window's draw supplier
 * together with its surface and kept until ReleaseSharedScribe. It also looks up the divider
 * colour in the default theme.
 */
#include <ozr/foundation/OZRSharedUIUtils.h>

#include <memory>

#include <hull/app/App.h>
#include <qelui/ui/Theme.h>

namespace OZR::foundation::AppUtils::SharedUIUtils {
namespace {

constexpr qelui::ui::ColorID kDividerColorID = 4000000;

// Both belong to the user-interface thread.
std::unique_ptr<qelui::scribe::Scribe> sharedScribe;
std::unique_ptr<qelui::scribe::SurfaceInterface> sharedSurface;

qelui::ui::OS_Window* MainTopLevelWindow() {
  hull::app::App* app = hull::app::App::GetApp();
  if (!app) return nullptr;
  qelworkspace::workspace::Workspace* workspace = app->GetWorkspace();
  return workspace ? workspace->GetMainTopLevelWindow() : nullptr;
}

}  // namespace

// Returns null while the app, workspace, window, supplier or surface is lacking; no scribe is
// stored then, so a later call tries again. The caller must not delete the result.
qelui::scribe::Scribe* GetSharedScribe() {
  if (sharedScribe) return sharedScribe.get();
  qelui::ui::OS_Window* window = MainTopLevelWindow();
  if (!window) return nullptr;
  qelui::scribe::SupplierInterface* supplier = window->UI_GetDrawSupplier();
  if (!supplier) return nullptr;
  std::unique_ptr<qelui::scribe::SurfaceInterface> surface = supplier->CreateSurface(1, 1, true);
  sharedSurface = std::move(surface);
  if (!sharedSurface) return nullptr;
  sharedScribe = std::make_unique<qelui::scribe::Scribe>(supplier, sharedSurface.get());
  return sharedScribe.get();
}

// The scribe goes first because it was built on a raw pointer to the surface. Pointers handed out
// earlier dangle afterwards; the next GetSharedScribe builds a new pair.
void ReleaseSharedScribe() {
  sharedScribe.reset();
  sharedSurface.reset();
}

qelui::scribe::ColorRGBA GetOZRDividerColor() {
  const boost::intrusive_ptr<qelui::ui::Theme> theme =
      qelui::ui::Theme::GetTheme(qelui::ui::GetDefaultThemeName(), false);
  return theme->GetColor(kDividerColorID);
}

}  // namespace OZR::foundation::AppUtils::SharedUIUtils
