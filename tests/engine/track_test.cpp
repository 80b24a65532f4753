/*
 * Pins the exact argument list built for the engine's track command, from paths and a thread
 * count.
 */
#include "engine/track.h"

#include <gtest/gtest.h>

namespace quesk::engine {
namespace {

TEST(EngineCommandLine, TrackArgumentsInOrder) {
  EXPECT_EQ(
      engine_track_args("/lib/p/clip-2.spec.json", "/jobs/j", "/jobs/j/follow.json", 0),
      (std::vector<std::string>{"track", "/lib/p/clip-2.spec.json", "--request", "/jobs/j/follow.json", "--work-dir",
                                "/jobs/j", "--threads", "1", "--exit-with-parent", "--format", "json"}));
  // A count of 0 became 1 above, 12 stays; the lone 0xFF byte becomes U+FFFD.
  const auto args = engine_track_args("/s \xff.json", "/w", "/r", 12);
  EXPECT_EQ(args[1], "/s \xEF\xBF\xBD.json");
  EXPECT_EQ(args[7], "12");
}

}  // namespace
}  // namespace quesk::engine
