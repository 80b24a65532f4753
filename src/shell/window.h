#pragma once
// The program's one window, showing the page, on a build with WebKitGTK and
// a display to show it on. GTK's main loop then runs on the process's main
// thread; nothing outside this interface sees GTK.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/dialogs.h"

namespace quesk::shell {

struct WindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::filesystem::path icon;  // an image file; the window keeps GTK's icon when it does not load
  std::string version;         // the program's, named in the window's user agent
};

// GTK's main loop with the program's own dialogs on the display.
class DisplayLoop {
 public:
  virtual ~DisplayLoop() = default;

  // Native dialogs, from any thread.
  virtual Dialogs& dialogs() = 0;
  // GTK's main loop, on the main thread, until quit() is called (or the window is closed).
  virtual void run() = 0;
  // From any thread, also before run(), which then ends at once.
  virtual void quit() = 0;
};

class Window : public DisplayLoop {
 public:
  // Why the window cannot play the clips the program makes (H.264 video with
  // AAC sound), as a sentence naming the package to install; none when it can.
  virtual std::optional<std::string> playback_problem() const = 0;
  // Loads the page at `address`; on the main thread, before run().
  virtual void show(const std::string& address) = 0;
  // Raises the window above the others and gives it the keyboard, from any thread.
  virtual void bring_to_front() = 0;
  // The local files last dragged onto the page from outside, from any thread;
  // the window forgets them, so that each drop is answered once.
  virtual std::vector<std::filesystem::path> take_dropped_files() = 0;
};

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool display_present();

// The window, or none on a build without WebKitGTK or when GTK cannot open
// the display (the reason is logged). Call on the main thread.
std::unique_ptr<Window> open_window(const WindowOptions& options);

// The program's dialogs on the display while the page is shown in a browser
// (no window asked for); none without a display, or on a build without
// WebKitGTK. Call on the main thread.
std::unique_ptr<DisplayLoop> open_display_dialogs(const std::string& title);

struct Rgba {
  std::uint8_t red, green, blue, alpha;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// What the window shows before the page paints, from the desktop's colour
// scheme as `gsettings get org.gnome.desktop.interface color-scheme` prints
// it: dark for 'prefer-dark', light otherwise and when it cannot be read.
Rgba window_background(const std::optional<std::string>& color_scheme);

// Asks gsettings for the desktop's colour scheme; none when it cannot tell.
std::optional<std::string> desktop_color_scheme();

}  // namespace quesk::shell
