#pragma once
// Caption styles, brand colours over them, and the caption files of a clip.

#include <array>
#include <cstdint>
#include <filesystem>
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

// The Latin file of the typeface `id` at a weight among the program's fonts in
// `fonts_dir`; empty when the build put none there.
std::filesystem::path typeface_file(const std::filesystem::path& fonts_dir, std::string_view id, int weight);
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
// In the transcript's own spelling.
std::string srt_document(const std::vector<Phrase>& phrases);

}  // namespace quesk::pipeline
