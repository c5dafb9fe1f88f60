/*
 * Tracks the running application in one atomic pointer, where null stands for a default
 * application made on first use. A dying App clears the pointer only if it still names that App,
 * so a successor already installed stays.
 */
#include <hull/app/App.h>

#include <atomic>

namespace hull::app {
namespace {

std::atomic<App*> runningApp{nullptr};

App& DefaultApp() {
  static App app;
  return app;
}

}  // namespace

AppBase::AppBase() = default;

AppBase::~AppBase() = default;

App::App() = default;

App::~App() {
  App* self = this;
  runningApp.compare_exchange_strong(self, nullptr);
}

App* App::GetApp() {
  App* app = runningApp.load(std::memory_order_acquire);
  return app ? app : &DefaultApp();
}

void App::SetApp(App* app) { runningApp.store(app, std::memory_order_release); }

}  // namespace hull::app
