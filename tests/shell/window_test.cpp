/*
 * Checks how the window picks its background from the desktop's colour scheme, how that scheme is
 * read through gsettings, and that no window opens without a display. The environment is changed
 * only through scoped variables, so the tests do not affect one another.
 */
#include "shell/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/process.h"
#include "support.h"

namespace quesk::shell {
namespace {

constexpr Rgba dark{8, 7, 16, 255};
constexpr Rgba light{250, 250, 253, 255};

// The scheme comes with the quotes gsettings prints, with or without a line end. Only prefer-dark
// gives the dark colour; empty or absent means light.
TEST(WindowBackground, FollowsTheDesktopsColourScheme) {
  const std::pair<std::optional<std::string>, Rgba> cases[] = {
      {"'prefer-dark'", dark}, {"'prefer-dark'\n", dark}, {"'default'", light}, {"'prefer-light'", light}, {"", light},
      {std::nullopt, light},
  };
  for (const auto& [scheme, background] : cases)
    EXPECT_EQ(window_background(scheme), background) << scheme.value_or("none");
}

// gsettings as the desktop keeps it, here in a settings file of a temporary home.
TEST(WindowBackground, TheSchemeIsAskedOfGsettings) {
  testing::TempFolder config;
  // Together with the keyfile backend this keeps the writes below in the temporary folder, away
  // from the user's real settings.
  testing::ScopedVariable home("XDG_CONFIG_HOME", config.path().string());
  testing::ScopedVariable backend("GSETTINGS_BACKEND", "keyfile");
  for (const char* scheme : {"prefer-dark", "default"}) {
    const auto set =
        core::run_to_end({"gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", scheme}, {}});
    ASSERT_TRUE(set.ok() && set->exit_code == 0) << "gsettings and the desktop's schemas are needed (scripts/setup)";
    EXPECT_EQ(desktop_color_scheme(), "'" + std::string(scheme) + "'");
  }
}

TEST(Window, NoneWithoutADisplay) {
  testing::ScopedVariable display("DISPLAY", std::nullopt);
  // An empty value has to count as no display, just like the unset variable above.
  testing::ScopedVariable wayland("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(display_present());
  EXPECT_EQ(open_window({"QueskCut Offline", 1240, 860, 900, 640}), nullptr);
}

}  // namespace
}  // namespace quesk::shell
