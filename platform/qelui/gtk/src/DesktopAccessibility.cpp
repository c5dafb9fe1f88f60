/*
 * Settles whether GTK finds the accessibility bus by itself, is given its address or is kept off
 * it. The checks run in a fixed order, each made when the ones before it settled nothing: the
 * environment, the session bus, the address announced on the display, and a trial connection to
 * it. The outcome is passed on through environment variables, so it has to be in place before GTK
 * reads them.
 */
#include "DesktopAccessibility.h"

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>
#include <string>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

namespace qelui::gtk {
namespace {

constexpr char kAccessibilityBusName[] = "org.a11y.Bus";
constexpr int kCallTimeoutMs = 2000;

// A variable set to an empty string counts as not set.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The reply of a call to the bus itself (org.freedesktop.DBus); null when it
// failed.
GVariant* AskTheBus(GDBusConnection* bus, const char* method, GVariant* arguments, const char* replyType) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     method, arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                     kCallTimeoutMs, nullptr, nullptr);
}

// Whether the accessibility bus's launcher runs on bus, or bus can start it.
bool OffersTheAccessibilityBus(GDBusConnection* bus) {
  // The call takes over the floating arguments, so the reply is the one variant to release here. A
  // failed call gives null and falls through to the second question.
  if (GVariant* reply = AskTheBus(bus, "NameHasOwner", g_variant_new("(s)", kAccessibilityBusName), "(b)")) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned) return true;
  }
  bool activatable = false;
  if (GVariant* reply = AskTheBus(bus, "ListActivatableNames", nullptr, "(as)")) {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // "&s" lends a string that belongs to the reply, so each name is compared before the reply is
    // released.
    for (const gchar* name = nullptr; !activatable && g_variant_iter_next(names, "&s", &name);)
      activatable = g_strcmp0(name, kAccessibilityBusName) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  return activatable;
}

bool SessionBusOffersAccessibility() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  const bool offered = OffersTheAccessibilityBus(bus);
  g_object_unref(bus);
  return offered;
}

// The accessibility bus's address as the display announces it; empty when it
// announces none.
std::string AnnouncedOnTheDisplay(GdkDisplay* display) {
  std::string address;
#ifdef GDK_WINDOWING_X11
  if (!display || !GDK_IS_X11_DISPLAY(display)) return address;
  Display* x = gdk_x11_display_get_xdisplay(display);
  // True means the atom is looked up, not created: None says that no client has ever used the name
  // on this display.
  const Atom property = XInternAtom(x, "AT_SPI_BUS", True);
  if (property == None) return address;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 1024 allows up to 4096 bytes. With format 8 the
  // returned count is in bytes, which is what assign needs.
  if (XGetWindowProperty(x, DefaultRootWindow(x), property, 0, 1024, False, XA_STRING, &type, &format, &count,
                         &remaining, &data) == Success &&
      data && format == 8)
    address.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
#else
  (void)display;
#endif
  return address;
}

// Opens a private connection and closes it again, so an address whose bus has gone is turned down.
bool Answers(const std::string& address) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return false;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return true;
}

}  // namespace

void PrepareGtkAccessibility(GdkDisplay* display) {
  static std::once_flag once;
  std::call_once(once, [display] {
    if (Named("GTK_A11Y") || Named("AT_SPI_BUS_ADDRESS")) return;
    if (SessionBusOffersAccessibility()) return;
    const std::string announced = AnnouncedOnTheDisplay(display);
    if (!announced.empty() && Answers(announced)) {
      g_setenv("AT_SPI_BUS_ADDRESS", announced.c_str(), FALSE);
      return;
    }
    g_setenv("GTK_A11Y", "none", FALSE);
  });
}

}  // namespace qelui::gtk
