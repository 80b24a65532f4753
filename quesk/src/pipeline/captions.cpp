#include "pipeline/captions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace quesk::pipeline {
namespace {

constexpr double middle = 0.5, upper = 0.18;
constexpr Rgba clear{0, 0, 0, 0};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba gold{255, 214, 10, 255};
constexpr double minimum_tone_distance = 0.25;

// Each style names only what differs from the defaults in CaptionStyle.
// GCC before 14 warns about every member a designated initializer leaves to its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::array<CaptionStyle, 13>& styles() {
  // clang-format off
  static const std::array<CaptionStyle, 13> table{{
      {.name = "bold_social", .font_size = 0.052, .outline_width = 0.14, .uppercase = true, .highlight = gold},
      {.name = "boxed", .font_size = 0.04, .outline_width = 0.06, .background_padding = 0.5, .highlight = gold, .outline = {0, 0, 0, 200}, .background = {0, 0, 0, 235}, .words_per_caption = 6},
      {.name = "centred", .font_size = 0.056, .outline_width = 0.15, .placement = middle, .uppercase = true, .highlight = gold},
      {.name = "clean", .font_size = 0.042, .outline_width = 0.08, .background_padding = 0.4, .highlight = white, .outline = {0, 0, 0, 160}, .background = {0, 0, 0, 130}, .words_per_caption = 6},
      {.name = "contrast", .font_size = 0.04, .outline_width = 0.06, .background_padding = 0.5, .text = {17, 17, 17, 255}, .highlight = {190, 24, 93, 255}, .outline = {255, 255, 255, 220}, .background = {255, 255, 255, 240}, .words_per_caption = 6},
      {.name = "headline", .font_size = 0.068, .outline_width = 0.16, .background_padding = 0.3, .placement = upper, .uppercase = true, .highlight = {250, 204, 21, 255}, .words_per_caption = 2},
      {.name = "karaoke", .font_size = 0.05, .outline_width = 0.15, .uppercase = true, .highlight = {74, 222, 128, 255}},
      {.name = "neon", .font_size = 0.052, .outline_width = 0.18, .uppercase = true, .text = {34, 211, 238, 255}, .highlight = {232, 121, 249, 255}},
      {.name = "reveal", .font_size = 0.05, .outline_width = 0.14, .uppercase = true, .highlight = gold, .reveal = true},
      {.name = "spotlight", .font_size = 0.045, .uppercase = true, .black_weight = true, .shadow_offset = 0.03, .highlight = white, .outline = clear, .highlight_box = {226, 36, 44, 255}, .upcoming = Rgba{214, 214, 214, 255}, .shadow = {0, 0, 0, 45}},
      {.name = "subtitle", .font_size = 0.032, .outline_width = 0.1, .highlight = white, .outline = {0, 0, 0, 190}, .words_per_caption = 7},
      {.name = "ticker", .font_size = 0.03, .outline_width = 0.12, .background_padding = 0.45, .uppercase = true, .highlight = {56, 189, 248, 255}, .background = {15, 23, 42, 200}, .words_per_caption = 5},
      {.name = "warm", .font_size = 0.048, .outline_width = 0.13, .text = {254, 243, 199, 255}, .highlight = {245, 158, 11, 255}, .outline = {41, 20, 0, 255}, .words_per_caption = 4},
  }};
  // clang-format on
  return table;
}
#pragma GCC diagnostic pop

double tone(const Rgba& c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

// ASS colours are &HAABBGGRR with alpha counted as transparency.
std::string ass_colour(const Rgba& c) {
  char out[16];
  std::snprintf(out, sizeof out, "&H%02X%02X%02X%02X", 255 - c.a, c.b, c.g, c.r);
  return out;
}

std::string ass_inline_colour(const Rgba& c) {
  char out[16];
  std::snprintf(out, sizeof out, "&H%02X%02X%02X&", c.b, c.g, c.r);
  return out;
}

std::string ass_time(std::uint64_t ms) {
  char out[32];
  const std::uint64_t cs = ms / 10;
  std::snprintf(out, sizeof out, "%llu:%02llu:%02llu.%02llu", static_cast<unsigned long long>(cs / 360000),
                static_cast<unsigned long long>(cs / 6000 % 60), static_cast<unsigned long long>(cs / 100 % 60),
                static_cast<unsigned long long>(cs % 100));
  return out;
}

std::string srt_time(std::uint64_t ms) {
  char out[32];
  std::snprintf(out, sizeof out, "%02llu:%02llu:%02llu,%03llu", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return out;
}

std::string upper_text(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Braces and backslashes would be read as ASS commands.
std::string ass_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '{' || c == '}') continue;
    out += c == '\\' ? '/' : c;
  }
  return out;
}

}  // namespace

const CaptionStyle* find_caption_style(std::string_view name) {
  for (const auto& style : styles())
    if (style.name == name) return &style;
  return nullptr;
}

std::string_view typeface_family(std::string_view id) {
  // Montserrat's shipped ExtraBold file names its family after the variable
  // font's first instance and its own weight.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> families{{
      {"inter", "Inter"},
      {"poppins", "Poppins"},
      {"montserrat", "Montserrat Thin ExtraBold"},
      {"archivo_black", "Archivo Black"},
      {"anton", "Anton"},
      {"bebas_neue", "Bebas Neue"},
      {"bangers", "Bangers"},
      {"permanent_marker", "Permanent Marker"},
      {"luckiest_guy", "Luckiest Guy"},
  }};
  for (const auto& [typeface, family] : families)
    if (typeface == id) return family;
  return families.front().second;
}

std::filesystem::path typeface_file(const std::filesystem::path& fonts_dir, std::string_view id) {
  // The files follow their packages' names: "bebas-neue-latin-400-normal.woff2".
  // An unknown id means Inter, as it does for captions.
  std::string known(typeface_family(id) == typeface_family("") ? std::string_view("inter") : id);
  std::replace(known.begin(), known.end(), '_', '-');
  const std::string prefix = known + "-latin-";
  std::error_code error;
  std::filesystem::path found;
  for (std::filesystem::directory_iterator it(fonts_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && !name.starts_with(known + "-latin-ext-") && name.ends_with(".woff2") &&
        (found.empty() || it->path() < found))
      found = it->path();
  }
  return found;
}

std::vector<std::string_view> caption_style_names() {
  std::vector<std::string_view> names;
  for (const auto& style : styles()) names.push_back(style.name);
  return names;
}

std::optional<Rgba> parse_colour(const std::optional<std::string>& text) {
  if (!text || !is_colour_text(*text)) return std::nullopt;
  const auto pair = [&](std::size_t at) { return std::stoi(text->substr(at, 2), nullptr, 16); };
  return Rgba{pair(1), pair(3), pair(5), 255};
}

bool is_colour_text(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string hex_colour(const Rgba& colour) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return out;
}

CaptionStyle apply_brand(CaptionStyle style, const Brand& brand) {
  const auto text = parse_colour(brand.text);
  const auto outline = parse_colour(brand.outline);
  const auto highlight = parse_colour(brand.highlight);
  const bool boxed = style.highlight_box.a > 0;
  if (text) style.text = *text;
  if (highlight) {
    if (boxed) {
      if (std::abs(tone(style.highlight) - tone(*highlight)) < minimum_tone_distance)
        style.highlight =
            std::abs(tone(black) - tone(*highlight)) >= std::abs(tone(white) - tone(*highlight)) ? black : white;
      style.highlight_box = *highlight;
    } else {
      style.highlight = *highlight;
    }
  }
  if (outline && std::abs(tone(*outline) - tone(style.text)) >= minimum_tone_distance) style.outline = *outline;
  style.uppercase = style.uppercase || brand.uppercase;
  style.font_size *= std::clamp(brand.scale, 0.7, 1.4);
  return style;
}

std::vector<Phrase> group_phrases(const std::vector<ClipWord>& words, unsigned words_per_caption) {
  // A pause the listener hears, measured in the recording: a shortened pause
  // still parts the phrases around it.
  constexpr std::uint64_t break_gap_ms = 200;
  std::vector<Phrase> phrases;
  for (const auto& word : words) {
    const auto& last = phrases.empty() ? word : phrases.back().words.back();
    const bool paused = word.source_start > last.source_end + break_gap_ms || word.start > last.end + break_gap_ms;
    const bool fresh = phrases.empty() || phrases.back().words.size() >= words_per_caption || paused;
    if (fresh) phrases.push_back({word.start, word.end, {}});
    phrases.back().words.push_back(word);
    phrases.back().end = std::max(phrases.back().end, word.end);
  }
  return phrases;
}

std::string ass_document(const CaptionStyle& style, const std::vector<Phrase>& phrases, int width, int height,
                         const std::optional<HookCard>& hook) {
  const double size = style.font_size * height;
  const bool boxed_block = style.background.a > 0;
  std::string out =
      "[Script Info]\nScriptType: v4.00+\nWrapStyle: 0\nScaledBorderAndShadow: yes\nPlayResX: " +
      std::to_string(width) + "\nPlayResY: " + std::to_string(height) +
      "\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
      "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  const auto style_line = [&](std::string_view name, double font, const Rgba& text, const Rgba& edge, const Rgba& back,
                              bool box, double border, double shadow) {
    char line[512];
    std::snprintf(line, sizeof line, "Style: %s,%s,%.1f,%s,%s,%s,%s,-1,0,0,0,100,100,0,0,%d,%.1f,%.1f,5,%d,%d,0,1\n",
                  std::string(name).c_str(), std::string(style.family).c_str(), font, ass_colour(text).c_str(),
                  ass_colour(text).c_str(), ass_colour(box ? back : edge).c_str(),
                  ass_colour(box ? back : style.shadow).c_str(), box ? 3 : 1,
                  box ? font * style.background_padding : border, shadow, width / 12, width / 12);
    out += line;
  };
  style_line("Caption", size, style.text, style.outline, style.background, boxed_block, style.outline_width * size,
             style.shadow_offset * size);
  if (hook) style_line("Hook", height * 0.05, white, black, {0, 0, 0, 210}, true, 0, 0);
  out += "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  const std::string position = "{\\an5\\pos(" + std::to_string(width / 2) + "," +
                               std::to_string(static_cast<int>(std::lround(style.placement * height))) + ")}";
  if (hook && hook->seconds > 0 && !hook->text.empty()) {
    out += "Dialogue: 1," + ass_time(0) + "," + ass_time(static_cast<std::uint64_t>(hook->seconds * 1000)) +
           ",Hook,,0,0,0,,{\\an5\\pos(" + std::to_string(width / 2) + "," + std::to_string(height / 5) + ")}" +
           ass_text(hook->text) + "\n";
  }
  for (const auto& phrase : phrases) {
    for (std::size_t spoken = 0; spoken < phrase.words.size(); ++spoken) {
      const std::uint64_t start = spoken == 0 ? phrase.start : phrase.words[spoken].start;
      const std::uint64_t end = spoken + 1 < phrase.words.size() ? phrase.words[spoken + 1].start : phrase.end;
      if (end <= start) continue;
      std::string text = position;
      for (std::size_t i = 0; i < phrase.words.size(); ++i) {
        std::string word = ass_text(style.uppercase ? upper_text(phrase.words[i].text) : phrase.words[i].text);
        if (i > 0) text += ' ';
        if (i == spoken) {
          std::string tags = "\\c" + ass_inline_colour(style.highlight);
          if (style.highlight_box.a > 0)
            tags += "\\3c" + ass_inline_colour(style.highlight_box) + "\\bord" +
                    std::to_string(static_cast<int>(size * 0.2));
          text += "{" + tags + "}" + word + "{\\r}";
        } else if (i > spoken && style.reveal) {
          text += "{\\alpha&HFF&}" + word + "{\\r}";
        } else if (i > spoken && style.upcoming) {
          text += "{\\c" + ass_inline_colour(*style.upcoming) + "}" + word + "{\\r}";
        } else if (const auto own = parse_colour(phrase.words[i].color)) {
          text += "{\\c" + ass_inline_colour(*own) + "}" + word + "{\\r}";
        } else {
          text += word;
        }
      }
      out += "Dialogue: 0," + ass_time(start) + "," + ass_time(end) + ",Caption,,0,0,0,," + text + "\n";
    }
  }
  return out;
}

std::string srt_document(const std::vector<Phrase>& phrases) {
  std::string out;
  std::size_t index = 1;
  for (const auto& phrase : phrases) {
    std::string text;
    for (const auto& word : phrase.words) text += (text.empty() ? "" : " ") + word.text;
    out += std::to_string(index++) + "\n" + srt_time(phrase.start) + " --> " +
           srt_time(std::max(phrase.end, phrase.start + 1)) + "\n" + text + "\n\n";
  }
  return out;
}

}  // namespace quesk::pipeline
