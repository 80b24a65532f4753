#pragma once
// Caption styles, brand colours over them, and the caption files of a clip.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace quesk::pipeline {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

// "#rrggbb" as a colour; none for anything else.
std::optional<Rgba> parse_colour(const std::optional<std::string>& text);

struct CaptionStyle {
  std::string_view name;
  double font_size = 0;      // fraction of the frame height
  double outline_width = 0;  // multiples of the font size
  double background_padding = 0.35;
  double placement = 0.72;  // vertical centre, fraction of the frame height (the lower third)
  bool uppercase = false;
  bool black_weight = false;
  double shadow_offset = 0;
  // White text over a black outline, with no background, highlight box or shadow.
  Rgba text{255, 255, 255, 255}, highlight, outline, background{0, 0, 0, 0}, highlight_box{0, 0, 0, 0};
  std::optional<Rgba> upcoming;
  Rgba shadow{0, 0, 0, 0};
  bool reveal = false;  // words appear as they are spoken
  unsigned words_per_caption = 3;
  std::string typeface = "inter";  // an id of the shared drawing description
  double tracking = 0;             // letter spacing, in em
  double highlight_scale = 1;      // the spoken word's enlargement
};

const CaptionStyle* find_caption_style(std::string_view name);

std::vector<std::string_view> caption_style_names();

struct Brand {
  std::optional<std::string> highlight, text, outline;  // "#rrggbb" or "" (the style's own)
  bool uppercase = false;
  double scale = 1.0;
};

bool is_colour_text(std::string_view text);  // "#rrggbb"
CaptionStyle apply_brand(CaptionStyle style, const Brand& brand);
std::string hex_colour(const Rgba& colour);

// A word placed on the clip's own timeline.
struct ClipWord {
  std::string text;
  std::uint64_t start = 0, end = 0;                // clip ms
  std::uint64_t source_start = 0, source_end = 0;  // source ms
  std::string color;                               // "#rrggbb" set by hand, else empty
};

struct Phrase {
  std::uint64_t start = 0, end = 0;
  std::vector<ClipWord> words;
};

std::vector<Phrase> group_phrases(const std::vector<ClipWord>& words, unsigned words_per_caption);

struct HookCard {
  std::string text;
  double seconds = 0;
};

// An ASS document sized to the output frame.
std::string ass_document(const CaptionStyle& style, const std::vector<Phrase>& phrases, int width, int height,
                         const std::optional<HookCard>& hook);
// A line of text put on the picture, in pixels of the output frame and ms of the clip.
struct TextLine {
  std::string text;  // as typed: its own line breaks kept, empty lines dropped
  double font_px = 0;
  std::string typeface;  // an id of the shared drawing description
  bool bold = false, uppercase = false;
  double tracking = 0;  // letter spacing, in em
  std::string align = "center";  // "left", "center" or "right"
  int left = 0, top = 0, width = 0, height = 0;  // its box: the lines wrap at its width
  Rgba fill{255, 255, 255, 255};
  std::optional<Rgba> outline, background;
  bool shadow = false;
  double opacity = 1;
  std::uint64_t start_ms = 0, end_ms = 0;  // when it shows
  // How it arrives and leaves: "none", "fade", "slide_left" or "slide_up", through `motion_ms`
  // (at most half of the time it shows); a slide travels `slide_x` or `slide_y` pixels.
  std::string enter = "none", exit = "none";
  std::uint64_t motion_ms = 0;
  double slide_x = 0, slide_y = 0;
};

// An ASS document that draws one text line over a frame of `width` x `height`;
// empty when the line shows nothing.
std::string text_line_document(const TextLine& line, int width, int height);

// In the transcript's own spelling.
std::string srt_document(const std::vector<Phrase>& phrases);

}  // namespace quesk::pipeline
