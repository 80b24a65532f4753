/*
 * Decides by the environment, then by the build, whether there is a GTK window or dialogs to give,
 * null meaning neither, and picks the window's first colour from the desktop's setting.
 */
#include "shell/window.h"

#include <cstdlib>

#include "core/log.h"
#include "core/process.h"
#include "core/unicode.h"

namespace quesk::shell {

#ifdef QUESK_WEBKIT_WINDOW
// In window_gtk.cpp, built only with WebKitGTK.
std::unique_ptr<Window> open_gtk_window(const WindowOptions& options);
std::unique_ptr<DisplayLoop> open_gtk_dialogs(const std::string& title);
#endif

bool display_present() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // Set but empty counts as no display; a named one is not tried here, so GTK may still fail to
    // open it.
    if (const char* value = std::getenv(variable); value && *value) return true;
  }
  return false;
}

std::unique_ptr<Window> open_window([[maybe_unused]] const WindowOptions& options) {
  if (!display_present()) return nullptr;
#ifdef QUESK_WEBKIT_WINDOW
  return open_gtk_window(options);
#else
  core::log_info("quesk_desktop::shell", "this build has no window; the page opens in a browser");
  return nullptr;
#endif
}

std::unique_ptr<DisplayLoop> open_display_dialogs([[maybe_unused]] const std::string& title) {
  if (!display_present()) return nullptr;
#ifdef QUESK_WEBKIT_WINDOW
  return open_gtk_dialogs(title);
#else
  return nullptr;
#endif
}

Rgba window_background(const std::optional<std::string>& color_scheme) {
  // gsettings prints the value in quotes and ends the line, so the quotes are compared and the
  // line end is trimmed first.
  if (color_scheme && core::trim_white_space(*color_scheme) == "'prefer-dark'") return {8, 7, 16, 255};
  return {250, 250, 253, 255};
}

std::optional<std::string> desktop_color_scheme() {
  auto ran = core::run_to_end({"gsettings", {"get", "org.gnome.desktop.interface", "color-scheme"}, {}});
  // None here becomes the light colour in window_background.
  if (!ran || ran->exit_code != 0) return std::nullopt;
  return ran->output;
}

}  // namespace quesk::shell
