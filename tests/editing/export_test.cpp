// Export settings as the page sends them, the engine arguments they become,
// and the share of an export the engine's lines add up to.

#include "editing/export.h"

#include <gtest/gtest.h>

namespace quesk::editing {
namespace {

using Args = std::vector<std::string>;

// Checks how export settings read from JSON become command-line arguments, and how engine events
// add up to the finished share of an export. The first test passes read() into export_engine_args.
// The second feeds hand-made events to an ExportTally, whose answers depend on the events it took
// before, so their order matters.
ExportSettings read(const std::string& text) { return json::read_from_bytes<ExportSettings>(text).value(); }

TEST(ExportSettingsTest, BecomeEngineArgumentsInTheirOrder) {
  // Argument order is fixed and does not follow the JSON: --copy-audio comes before --no-captions
  // though the settings name captions first. Settings may also come as an array of twelve places,
  // where null means not set.
  const struct {
    std::string settings;
    Args args;
  } cases[] = {
      {"{}", {"--no-watermark"}},
      {R"({"watermark":true})", {}},
      {R"({"video_bitrate":10000000,"quality":20})", {"--video-bitrate", "10000000", "--no-watermark"}},
      {R"({"quality":20,"captions":false,"copy_audio":true})",
       {"--quality", "20", "--copy-audio", "--no-captions", "--no-watermark"}},
      {R"({"frame_rate":29.97})", {"--frame-rate", "29.97", "--no-watermark"}},
      {R"({"frame_rate":30})", {"--frame-rate", "30", "--no-watermark"}},
      {R"(["webm","vp9",32,null,1080,60,false,"192k",true,true,1500,9000])",
       {"--container", "webm", "--video-codec", "vp9", "--quality", "32", "--height", "1080", "--frame-rate", "60",
        "--audio-bitrate", "192k", "--range-start-ms", "1500", "--range-end-ms", "9000"}},
      {"[null,null,null,null,null,null,null,null,null,null,null,null]", {"--no-watermark"}},
  };
  for (const auto& c : cases) EXPECT_EQ(export_engine_args(read(c.settings)), c.args) << c.settings;

  // The last text is an array of eleven places, one short of the twelve that are accepted.
  for (const char* refused : {R"({"quality":256})", R"({"height":-1})", R"({"captions":"no"})",
                              "[null,null,null,null,null,null,null,null,null,null,null]"})
    EXPECT_FALSE(json::read_from_bytes<ExportSettings>(refused)) << refused;
}

TEST(ExportTallyTest, CountsEachClipOnceAsItIsDoneOrReused) {
  using Kind = engine::EngineEvent::Kind;
  const auto event = [](Kind kind, double fraction = 0) {
    engine::EngineEvent e;
    e.kind = kind;
    e.fraction = fraction;
    return e;
  };
  ExportTally three(3);
  EXPECT_EQ(three.take(event(Kind::Exporting)), 0.0);
  EXPECT_EQ(three.take(event(Kind::RenderProgress, 0.5)), 0.5 / 3);
  // The second Exporting closes the clip before it, giving 1 of 3.
  EXPECT_EQ(three.take(event(Kind::Exporting)), 1.0 / 3);
  EXPECT_EQ(three.take(event(Kind::StageProgress, 0.9)), std::nullopt);
  // A reused clip is done at once: clip 2 is closed and clip 3 counted, giving 3 of 3.
  EXPECT_EQ(three.take(event(Kind::ReusedExport)), 1.0);

  // Fractions are held between 0 and 1, but the share may go down again.
  ExportTally one(1);
  EXPECT_EQ(one.take(event(Kind::RenderProgress, 1.7)), 1.0);
  EXPECT_EQ(one.take(event(Kind::RenderProgress, -0.2)), 0.0);
}

}  // namespace
}  // namespace quesk::editing
