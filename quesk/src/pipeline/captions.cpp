/*
 * Turns timed words and single text lines into subtitle documents. Words are first grouped into
 * phrases, which are then written either as an ASS script with a look or as plain SRT. The look
 * comes from a built-in table, and a brand's colours, case and size can be laid over a copy of it
 * before the script is written. A text line takes a path of its own, with a box, an opacity and
 * movements in and out. Both ASS writers share the header, colour and time helpers, and measure in
 * pixels of the frame. Nothing is kept between calls but the style table, built on first use.
 */
#include "pipeline/captions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/unicode.h"
#include "pipeline/drawing.h"

namespace quesk::pipeline {
namespace {

// Where the caption's centre sits, as a share of the frame's height from the top: upper puts it at
// y 346 in a frame 1920 high.
constexpr double middle = 0.5, upper = 0.18;
constexpr Rgba clear{0, 0, 0, 0};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba gold{255, 214, 10, 255};
// On the 0 to 1 scale of tone(). Two colours closer than this count as too alike to be told apart
// when one lies on the other.
constexpr double minimum_tone_distance = 0.25;

// Each style names only what differs from the defaults in CaptionStyle.
// GCC before 14 warns about every member a designated initializer leaves to its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::array<CaptionStyle, 13>& styles() {
  // Built once, on first use, and never changed afterwards. The pointers from find_caption_style
  // and the views from caption_style_names rely on the table staying where it is.
  static const std::array<CaptionStyle, 13> table = [] {
    // clang-format off
    std::array<CaptionStyle, 13> listed{{
      {.name = "bold_social", .font_size = 0.052, .outline_width = 0.14, .uppercase = true, .highlight = gold},
      {.name = "boxed", .font_size = 0.04, .outline_width = 0.06, .background_padding = 0.5, .highlight = gold, .outline = {0, 0, 0, 200}, .background = {0, 0, 0, 235}, .words_per_caption = 6},
      {.name = "centred", .font_size = 0.056, .outline_width = 0.15, .placement = middle, .uppercase = true, .highlight = gold},
      {.name = "clean", .font_size = 0.042, .outline_width = 0.08, .background_padding = 0.4, .highlight = white, .outline = {0, 0, 0, 160}, .background = {0, 0, 0, 130}, .words_per_caption = 6},
      {.name = "contrast", .font_size = 0.04, .outline_width = 0.06, .background_padding = 0.5, .text = {17, 17, 17, 255}, .highlight = {190, 24, 93, 255}, .outline = {255, 255, 255, 220}, .background = {255, 255, 255, 240}, .words_per_caption = 6},
      {.name = "headline", .font_size = 0.068, .outline_width = 0.16, .background_padding = 0.3, .placement = upper, .uppercase = true, .highlight = {250, 204, 21, 255}, .words_per_caption = 2},
      {.name = "karaoke", .font_size = 0.05, .outline_width = 0.15, .uppercase = true, .highlight = {74, 222, 128, 255}},
      {.name = "neon", .font_size = 0.052, .outline_width = 0.18, .uppercase = true, .text = {34, 211, 238, 255}, .highlight = {232, 121, 249, 255}},
      {.name = "reveal", .font_size = 0.05, .outline_width = 0.14, .uppercase = true, .highlight = gold},
      {.name = "spotlight", .font_size = 0.045, .uppercase = true, .black_weight = true, .shadow_offset = 0.03, .highlight = white, .outline = clear, .highlight_box = {226, 36, 44, 255}, .upcoming = Rgba{214, 214, 214, 255}, .shadow = {0, 0, 0, 45}},
      {.name = "subtitle", .font_size = 0.032, .outline_width = 0.1, .highlight = white, .outline = {0, 0, 0, 190}, .words_per_caption = 7},
      {.name = "ticker", .font_size = 0.03, .outline_width = 0.12, .background_padding = 0.45, .uppercase = true, .highlight = {56, 189, 248, 255}, .background = {15, 23, 42, 200}, .words_per_caption = 5},
      {.name = "warm", .font_size = 0.048, .outline_width = 0.13, .text = {254, 243, 199, 255}, .highlight = {245, 158, 11, 255}, .outline = {41, 20, 0, 255}, .words_per_caption = 4},
    }};
    // clang-format on
    for (auto& style : listed)
      style.reveal = std::ranges::find(drawing().revealing, style.name) != drawing().revealing.end();
    // The reveal flag is set by looking the name up in the drawing settings, not in the rows
    // above, so a renamed style has to be renamed there as well.
    return listed;
  }();
  return table;
}
#pragma GCC diagnostic pop

// Perceived brightness from 0 for black to 1 for white, with green weighing most. Alpha is left
// out. Gold comes to about 0.82.
double tone(const Rgba& c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

// ASS colours are &HAABBGGRR with alpha counted as transparency.
std::string ass_colour(const Rgba& c) {
  char out[16];
  // Opaque gold, 255, 214, 10, becomes &H000AD6FF: alpha 255 turns into 00, then blue, green and
  // red follow. Each part has to lie within 0 to 255 to fill exactly two digits.
  std::snprintf(out, sizeof out, "&H%02X%02X%02X%02X", 255 - c.a, c.b, c.g, c.r);
  return out;
}

// The form for a \c tag inside a line: no alpha, and a closing ampersand. The transparency of the
// style in force stays as it is.
std::string ass_inline_colour(const Rgba& c) {
  char out[16];
  std::snprintf(out, sizeof out, "&H%02X%02X%02X&", c.b, c.g, c.r);
  return out;
}

std::string ass_time(std::uint64_t ms) {
  char out[32];
  // ASS counts hundredths of a second, so the last digit is cut off, not rounded: 3723456 ms gives
  // 1:02:03.45. Since every time is cut the same way, events that meet in milliseconds still meet
  // in the script.
  const std::uint64_t cs = ms / 10;
  std::snprintf(out, sizeof out, "%llu:%02llu:%02llu.%02llu", static_cast<unsigned long long>(cs / 360000),
                static_cast<unsigned long long>(cs / 6000 % 60), static_cast<unsigned long long>(cs / 100 % 60),
                static_cast<unsigned long long>(cs % 100));
  return out;
}

// SRT keeps whole milliseconds after a comma: 3723456 ms gives 01:02:03,456.
std::string srt_time(std::uint64_t ms) {
  char out[32];
  std::snprintf(out, sizeof out, "%02llu:%02llu:%02llu,%03llu", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return out;
}

// Braces and backslashes would be read as ASS commands.
std::string ass_text(const std::string& text) {
  std::string out;
  // Going byte by byte does not harm UTF-8, because these ASCII characters never occur inside a
  // longer sequence.
  for (const char c : text) {
    if (c == '{' || c == '}') continue;
    out += c == '\\' ? '/' : c;
  }
  return out;
}

// Wrapped word by word at the width between the margins, as the stage breaks lines.
std::string script_head(int width, int height) {
  // With PlayResX and PlayResY set to the frame, one unit in the script is one pixel. The order of
  // the fields in the Format line must match the Style lines that both document writers print.
  return "[Script Info]\nScriptType: v4.00+\nWrapStyle: 1\nScaledBorderAndShadow: yes\nPlayResX: " +
         std::to_string(width) + "\nPlayResY: " + std::to_string(height) +
         "\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
         "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
}

// Dialogue lines follow this order of fields. Text comes last, which is why it may hold commas.
constexpr std::string_view events_head =
    "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string rounded(double value) { return std::to_string(static_cast<int>(std::lround(value))); }

// Multiplies the colour's own alpha, so a half-transparent colour stays lighter than a solid one:
// alpha 200 at opacity 0.5 becomes 100.
Rgba faded(Rgba colour, double opacity) {
  colour.a = static_cast<int>(std::lround(colour.a * std::clamp(opacity, 0.0, 1.0)));
  return colour;
}

}  // namespace

const CaptionStyle* find_caption_style(std::string_view name) {
  for (const auto& style : styles())
    if (style.name == name) return &style;
  return nullptr;
}

std::vector<std::string_view> caption_style_names() {
  std::vector<std::string_view> names;
  for (const auto& style : styles()) names.push_back(style.name);
  return names;
}

// A missing colour and a malformed one both give nothing. The check comes first because std::stoi
// would throw on letters that are no hex digits.
std::optional<Rgba> parse_colour(const std::optional<std::string>& text) {
  if (!text || !is_colour_text(*text)) return std::nullopt;
  const auto pair = [&](std::size_t at) { return std::stoi(text->substr(at, 2), nullptr, 16); };
  return Rgba{pair(1), pair(3), pair(5), 255};
}

bool is_colour_text(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  // The unsigned char matters: std::isxdigit is undefined for the negative values a plain char can
  // hold.
  return std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string hex_colour(const Rgba& colour) {
  // Room for the hash, six digits and the closing zero, which is enough while each part lies
  // within 0 to 255. Alpha is dropped.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return out;
}

// Works on a copy, so the table's style stays untouched. The order counts: the brand's text colour
// is set before the outline is compared with it.
CaptionStyle apply_brand(CaptionStyle style, const Brand& brand) {
  const auto text = parse_colour(brand.text);
  const auto outline = parse_colour(brand.outline);
  const auto highlight = parse_colour(brand.highlight);
  const bool boxed = style.highlight_box.a > 0;
  if (text) style.text = *text;
  if (highlight) {
    // In a style with a box behind the spoken word, the brand's highlight colours the box, and the
    // word on it may have to change to stay readable. With a yellow box, #ffff00 at tone 0.93, a
    // white word at tone 1 is too near and turns black.
    if (boxed) {
      if (std::abs(tone(style.highlight) - tone(*highlight)) < minimum_tone_distance)
        style.highlight =
            std::abs(tone(black) - tone(*highlight)) >= std::abs(tone(white) - tone(*highlight)) ? black : white;
      style.highlight_box = *highlight;
    } else {
      style.highlight = *highlight;
    }
  }
  // An outline too close to the text in tone is ignored, and the style's own outline stays.
  if (outline && std::abs(tone(*outline) - tone(style.text)) >= minimum_tone_distance) style.outline = *outline;
  // A brand can switch capitals on but not off.
  style.uppercase = style.uppercase || brand.uppercase;
  style.font_size *= std::clamp(brand.scale, 0.7, 1.4);
  return style;
}

// Starts a new phrase when the current one is full or a pause comes before the word. A limit of 0
// behaves like 1, as a phrase with one word already reaches it.
std::vector<Phrase> group_phrases(const std::vector<ClipWord>& words, unsigned words_per_caption) {
  // A pause the listener hears, measured in the recording: a shortened pause
  // still parts the phrases around it.
  constexpr std::uint64_t break_gap_ms = 200;
  std::vector<Phrase> phrases;
  for (const auto& word : words) {
    // The first word is compared with itself, which is harmless as an empty list starts a phrase
    // anyway. The reference points into phrases, so it must not be used after the push_back below.
    const auto& last = phrases.empty() ? word : phrases.back().words.back();
    // Measured on both clocks, the recording's and the clip's. A silence of 600 ms cut down to 100
    // ms in the clip still parts the phrases; a gap of exactly 200 ms on both does not.
    const bool paused = word.source_start > last.source_end + break_gap_ms || word.start > last.end + break_gap_ms;
    const bool fresh = phrases.empty() || phrases.back().words.size() >= words_per_caption || paused;
    if (fresh) phrases.push_back({word.start, word.end, {}});
    phrases.back().words.push_back(word);
    // Words may overlap, so a word that ends earlier than the one before must not pull the
    // phrase's end back.
    phrases.back().end = std::max(phrases.back().end, word.end);
  }
  return phrases;
}

// Each phrase becomes one event per word, and each event carries the whole phrase with only the
// spoken word dressed differently. Three words give three events in a row, which look like one
// caption whose highlight moves.
std::string ass_document(const CaptionStyle& style, const std::vector<Phrase>& phrases, int width, int height,
                         const std::optional<HookCard>& hook) {
  // Laid out as the editor's stage lays it out: the font size in em of the frame
  // height, one line a font's line height apart, wrapped word by word at the same
  // width, the backing box around the block's lines, the spoken word's box around
  // its line. libass sizes a font by its line height, not by its em.
  const Typeface& typeface = typeface_of(style.typeface);
  const TypefaceFace& face = face_for(typeface, style.black_weight ? 900 : 700);
  const double em = style.font_size * height;
  const bool boxed_block = style.background.a > 0;
  const bool outlined = style.outline.a > 0 && style.outline_width > 0;
  const bool shadowed = style.shadow.a > 0 && style.shadow_offset > 0;
  // What the wrap width leaves over is split evenly between both sides: a share of 0.8 in a frame
  // 1080 wide gives 108 pixels on each.
  const int margin = static_cast<int>(std::lround(width * (1 - drawing().wrap_width) / 2));
  std::string out = script_head(width, height);
  // Each face is asked for by its own name and weight (below), so libass never thickens one.
  const auto style_line = [&](std::string_view name, const std::string& font, double size, const Rgba& text,
                              const Rgba& edge, const Rgba& back, int border_style, double border) {
    char line[512];
    std::snprintf(line, sizeof line, "Style: %s,%s,%.2f,%s,%s,%s,%s,%d,0,0,0,100,100,%.2f,0,%d,%.2f,0,5,%d,%d,0,1\n",
                  std::string(name).c_str(), font.c_str(), size, ass_colour(text).c_str(), ass_colour(text).c_str(),
                  ass_colour(edge).c_str(), ass_colour(back).c_str(), face.weight >= 700 ? -1 : 0, style.tracking * em,
                  border_style, border, margin, margin);
    out += line;
  };
  // A faint shadow is strengthened as the stage strengthens it.
  Rgba shadow = style.shadow;
  // The same shadow laid nine times over itself: what each layer lets through is multiplied. Alpha
  // 45 lets through 0.82, nine layers let through 0.17, and the result is alpha 211.
  shadow.a = static_cast<int>(std::lround(255 * (1 - std::pow(1 - style.shadow.a / 255.0, 9))));
  // The stage strokes the outline across the glyph's edge, half of it outside.
  const double border = outlined ? style.outline_width * em / 2 : 0;
  // BackColour serves two ends. Border style 4, a libass extension, fills one box around the whole
  // block with it, while style 1 uses it for the shadow. A style with a background therefore gives
  // the box the field.
  style_line("Caption", face.name, em * typeface.cell, style.text, style.outline,
             boxed_block ? style.background : shadow, boxed_block ? 4 : 1, border);
  // Border style 3 fills its box with the outline colour, which is why the highlight box is handed
  // over as the edge.
  const bool spoken_box = style.highlight_box.a > 0;
  if (spoken_box)
    style_line("Spoken", face.name, em * typeface.cell, style.highlight, style.highlight_box, clear, 3,
               drawing().spoken_box_padding * em);
  if (hook) {
    const TypefaceFace& bold = face_for(typeface, 700);
    style_line("Hook", bold.name, height * 0.05, white, black, {0, 0, 0, 210}, 3, 0);
  }
  out += events_head;
  // What every word of the caption carries: the backing box's padding, or the shadow's drop straight down.
  const auto number = rounded;
  const std::string block = "\\b" + std::to_string(face.weight) +
                            (boxed_block ? "\\xshad" + number(style.background_padding * em) + "\\yshad" +
                                               number(style.background_padding * em / 2)
                                         : "\\xshad0\\yshad" + number(shadowed ? style.shadow_offset * em : 0));
  // \r throws away all overrides, the weight and shadow included, so the block has to be repeated
  // after it.
  const std::string plain = "{\\rCaption" + block + "}";
  // Anchor 5 is the middle of the block, so a caption that wraps to more lines grows evenly up and
  // down around its place.
  const std::string position = "{\\an5\\pos(" + std::to_string(width / 2) + "," +
                               std::to_string(static_cast<int>(std::lround(style.placement * height))) + ")" + block +
                               "}";
  // The hook lies on layer 1, over the captions on layer 0, and starts with the clip. Without text
  // or a positive length no event is written.
  if (hook && hook->seconds > 0 && !hook->text.empty()) {
    out += "Dialogue: 1," + ass_time(0) + "," + ass_time(static_cast<std::uint64_t>(hook->seconds * 1000)) +
           ",Hook,,0,0,0,,{\\an5\\pos(" + std::to_string(width / 2) + "," + std::to_string(height / 5) + ")}" +
           ass_text(hook->text) + "\n";
  }
  const std::string enlarged = style.highlight_scale > 1 ? "\\fscx" + number(style.highlight_scale * 100) + "\\fscy" +
                                                               number(style.highlight_scale * 100)
                                                         : "";
  for (const auto& phrase : phrases) {
    for (std::size_t spoken = 0; spoken < phrase.words.size(); ++spoken) {
      const std::uint64_t start = spoken == 0 ? phrase.start : phrase.words[spoken].start;
      // A word stays lit until the next one starts, so the caption does not blink in short gaps.
      // Words starting at 0, 300 and 700 in a phrase that ends at 1000 give events 0 to 300, 300
      // to 700 and 700 to 1000.
      const std::uint64_t end = spoken + 1 < phrase.words.size() ? phrase.words[spoken + 1].start : phrase.end;
      // Two words with the same start would give an event of no length; the later one takes over
      // at once.
      if (end <= start) continue;
      std::string text = position;
      for (std::size_t i = 0; i < phrase.words.size(); ++i) {
        const std::string word = ass_text(style.uppercase ? core::uppercase(phrase.words[i].text) : phrase.words[i].text);
        // Added before the word's tags, so that the spoken word's box does not cover the space.
        if (i > 0) text += ' ';
        // A word's own colour wins over the colour of its place.
        const auto own = parse_colour(phrase.words[i].color);
        std::string tags;
        // \rSpoken switches to the boxed style. The border tags then widen its box sideways only,
        // and the block puts back the weight and shadow that \r dropped.
        if (i == spoken) {
          tags = (spoken_box ? "\\rSpoken\\xbord" + number(drawing().spoken_box_padding * em) + "\\ybord0" + block
                             : "\\c" + ass_inline_colour(style.highlight)) +
                 enlarged;
        } else if (i > spoken && style.reveal) {
          // Laid out, not seen, so the caption does not move as words arrive.
          tags = "\\alpha&HFF&";
        } else if (i > spoken && style.upcoming) {
          tags = "\\c" + ass_inline_colour(*style.upcoming);
        }
        // Comes after the colour of the word's place because the last \c in a tag block is the one
        // that holds. Words still hidden get no colour.
        if (own && !(i > spoken && style.reveal)) tags += "\\c" + ass_inline_colour(*own);
        // The plain tag after a dressed word keeps its colour, size or invisibility from running
        // on into the next.
        text += tags.empty() ? word : "{" + tags + "}" + word + plain;
      }
      out += "Dialogue: 0," + ass_time(start) + "," + ass_time(end) + ",Caption,,0,0,0,," + text + "\n";
    }
  }
  return out;
}

// Gives an empty string when there is nothing to show, either because each line is blank or
// because the end does not come after the start.
std::string text_line_document(const TextLine& line, int width, int height) {
  // Laid out as the stage lays a text line out: the look's face, lines a face's
  // line height apart, wrapped word by word at its box's width, the block
  // centred in the box's height and aligned in its width.
  const std::string typed = line.uppercase ? core::uppercase(line.text) : line.text;
  std::string text;
  for (const auto piece : core::split_lines(typed)) {
    if (core::trim_white_space(piece).empty()) continue;
    // The break is added after ass_text, which would turn its backslash into a slash. Blank lines
    // are skipped without leaving a gap.
    text += (text.empty() ? "" : "\\N") + ass_text(std::string(piece));
  }
  if (text.empty() || line.end_ms <= line.start_ms) return "";
  const Typeface& typeface = typeface_of(line.typeface);
  const TypefaceFace& face = face_for(typeface, line.bold ? 900 : 700);
  const double em = line.font_px;
  // The margins are the space beside the box: left 100 and width 800 in a frame 1080 wide leave
  // 100 and 180. The clamp keeps a box reaching past the frame from giving a negative margin.
  const int margin_left = std::clamp(line.left, 0, width);
  const int margin_right = std::clamp(width - line.left - line.width, 0, width);
  std::string out = script_head(width, height);
  const auto style_line = [&](std::string_view name, const Rgba& text, const Rgba& edge, const Rgba& back,
                              int border_style, double border) {
    char style[512];
    std::snprintf(style, sizeof style,
                  "Style: %s,%s,%.2f,%s,%s,%s,%s,%d,0,0,0,100,100,%.2f,0,%d,%.2f,0,5,%d,%d,0,1\n",
                  std::string(name).c_str(), face.name.c_str(), em * typeface.cell, ass_colour(text).c_str(),
                  ass_colour(text).c_str(), ass_colour(edge).c_str(), ass_colour(back).c_str(),
                  face.weight >= 700 ? -1 : 0, line.tracking * em, border_style, border, margin_left, margin_right);
    out += style;
  };
  // The stage outlines by four hard shadows 0.05 em off, and drops a soft shadow 0.06 em.
  constexpr double outline_em = 0.05, shadow_em = 0.06;
  const Rgba shadow{0, 0, 0, line.shadow ? 153 : 0};
  // ASS has no opacity for a whole event, so the line's opacity is worked into each colour.
  // Without an outline the edge is clear and has no width.
  style_line("Text", faded(line.fill, line.opacity), faded(line.outline.value_or(clear), line.opacity),
             faded(shadow, line.opacity), 1, line.outline ? outline_em * em : 0);
  // The background is a box around each line, drawn under the outlined text.
  if (line.background)
    style_line("Back", clear, faded(*line.background, line.opacity), clear, 3, 0);
  out += events_head;

  // 4, 5 and 6 are left, centre and right of the middle row; an unknown alignment falls to the
  // centre. The anchor x below has to follow suit: a box at 100, 800 wide, gives 100, 500 or 900.
  const int alignment = line.align == "left" ? 4 : line.align == "right" ? 6 : 5;
  const double x = alignment == 4 ? line.left : alignment == 6 ? line.left + line.width : line.left + line.width / 2.0;
  const double y = line.top + line.height / 2.0;
  const std::string box_padding = "\\xbord" + rounded(0.35 * em) + "\\ybord0";
  const std::string drop = "\\xshad0\\yshad" + rounded(line.shadow ? shadow_em * em : 0);
  // Arriving, shown, leaving: each a stretch of its own, moving and fading through its length.
  const std::uint64_t moving = std::min(line.motion_ms, (line.end_ms - line.start_ms) / 2);
  const auto stretch = [&](std::uint64_t from, std::uint64_t to, double dx0, double dy0, double dx1, double dy1,
                           std::uint64_t fade_in, std::uint64_t fade_out) {
    // Lets the caller pass parts that shrank to nothing, such as the still middle of a line that
    // spends its whole time moving.
    if (to <= from) return;
    std::string place = "\\an" + std::to_string(alignment);
    // \move without times runs through the whole event, so each movement needs an event exactly as
    // long as itself.
    place += dx0 == dx1 && dy0 == dy1
                 ? "\\pos(" + rounded(x + dx0) + "," + rounded(y + dy0) + ")"
                 : "\\move(" + rounded(x + dx0) + "," + rounded(y + dy0) + "," + rounded(x + dx1) + "," +
                       rounded(y + dy1) + ")";
    if (fade_in > 0 || fade_out > 0) place += "\\fad(" + std::to_string(fade_in) + "," + std::to_string(fade_out) + ")";
    const std::string times = ass_time(from) + "," + ass_time(to);
    // Box and text are separate events with the same times, place and fades, so they move as one.
    // The layers keep the text on top.
    if (line.background)
      out += "Dialogue: 0," + times + ",Back,,0,0,0,,{" + place + box_padding + "}" + text + "\n";
    out += "Dialogue: 1," + times + ",Text,,0,0,0,,{" + place + drop + "}" + text + "\n";
  };
  if (moving == 0) {
    stretch(line.start_ms, line.end_ms, 0, 0, 0, 0, 0, 0);
    return out;
  }
  const auto slide = [&](const std::string& motion) {
    return std::pair{motion == "slide_left" ? line.slide_x : 0.0, motion == "slide_up" ? line.slide_y : 0.0};
  };
  const auto [in_x, in_y] = slide(line.enter);
  const auto [out_x, out_y] = slide(line.exit);
  // Moving time was capped at half the line's length, so arriving and leaving cannot overlap. A
  // line of 1000 ms with 800 ms of motion gets 500 for each and no still part.
  const std::uint64_t arrived = line.start_ms + moving, leaving = line.end_ms - moving;
  stretch(line.start_ms, arrived, in_x, in_y, 0, 0, line.enter == "none" ? 0 : moving, 0);
  stretch(arrived, leaving, 0, 0, 0, 0, 0, 0);
  // The exit offset is negated so that the movement carries on in one direction: with slide_y at
  // 60, slide_up comes from 60 pixels below and leaves to 60 above.
  stretch(leaving, line.end_ms, 0, 0, -out_x, -out_y, 0, line.exit == "none" ? 0 : moving);
  return out;
}

std::string srt_document(const std::vector<Phrase>& phrases) {
  std::string out;
  std::size_t index = 1;
  for (const auto& phrase : phrases) {
    std::string text;
    for (const auto& word : phrase.words) text += (text.empty() ? "" : " ") + word.text;
    // Cues are numbered from 1 and closed by a blank line. The end is held at least 1 ms after the
    // start, so no cue has zero length.
    out += std::to_string(index++) + "\n" + srt_time(phrase.start) + " --> " +
           srt_time(std::max(phrase.end, phrase.start + 1)) + "\n" + text + "\n\n";
  }
  return out;
}

}  // namespace quesk::pipeline
