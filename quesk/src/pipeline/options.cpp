#include "pipeline/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/files.h"
#include "runtime/answer.h"
#include "runtime/args.h"
#include "runtime/failure.h"

namespace quesk::pipeline {

using runtime::fail;
using runtime::in_quotes;

namespace {

constexpr std::array<std::string_view, 10> presets{"podcast", "educational", "gaming", "vlog",          "demo",
                                                   "music",   "sports",      "film",   "entertainment", "pets"};
constexpr std::array<std::string_view, 5> picture_presets{"gaming", "music", "sports", "film", "pets"};
constexpr std::array<std::string_view, 3> paces{"natural", "fast", "aggressive"};
constexpr std::array<std::string_view, 6> lengths{"auto", "short", "medium", "long", "extended", "full"};
constexpr std::array<std::string_view, 4> aspect_texts{"9:16", "4:5", "1:1", "16:9"};
constexpr std::array<std::string_view, 9> layouts{
    "active_speaker", "action_crop", "action_over_frame",  "split_screen", "grid",
    "screenshare",    "gameplay",    "blurred_background", "letterbox"};
constexpr std::array<std::string_view, 5> automatic_layouts{"active_speaker", "action_crop", "split_screen", "grid",
                                                            "blurred_background"};
constexpr std::array<std::string_view, 4> corners{"top_left", "top_right", "bottom_left", "bottom_right"};
constexpr std::array<std::string_view, 18> languages{"en", "es", "pt", "fr", "de", "it", "nl", "pl", "tr",
                                                     "ru", "uk", "el", "ja", "ko", "zh", "hi", "ar", "he"};
constexpr std::array<std::string_view, 8> models{"tiny",     "base",     "small",    "medium",
                                                 "large-v1", "large-v2", "large-v3", "pocketsphinx-en-us"};

constexpr std::array<runtime::OptionSpec, 41> option_specs{{
    {"output", true},
    {"preset", true},
    {"caption-style", true},
    {"pace", true},
    {"model", true},
    {"count", true},
    {"length", true},
    {"chapters", true},
    {"aspect", true},
    {"span", true},
    {"combine-spans", false},
    {"layout", true},
    {"pin-first-speaker", false},
    {"allowed-layouts", true},
    {"language", true},
    {"translate", true},
    {"prompt", true},
    {"brand-highlight", true},
    {"brand-text", true},
    {"brand-outline", true},
    {"brand-uppercase", true},
    {"brand-scale", true},
    {"logo", true},
    {"logo-corner", true},
    {"logo-scale", true},
    {"logo-opacity", true},
    {"music", true},
    {"music-gain", true},
    {"no-ducking", false},
    {"hook-card", false},
    {"hook-seconds", true},
    {"no-subject-tracking", false},
    {"no-captions", false},
    {"no-transcription", false},
    {"preview", false},
    {"first-pass", false},
    runtime::format_option,
    {"log-json", false},
    {"exit-with-parent", false},
    {"vocabulary", true},
    {"threads", true},
}};

template <std::size_t N>
std::string one_of(std::string_view what, const std::string& value, const std::array<std::string_view, N>& allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return value;
  std::string list;
  for (std::size_t i = 0; i < N; ++i)
    list += std::string(i == 0 ? "" : (i + 1 == N ? " or " : ", ")) + std::string(allowed[i]);
  fail("The " + std::string(what) + " " + in_quotes(value) + " is not known: use " + list + ".");
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::uint64_t whole_number(std::string_view what, const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    fail("The " + std::string(what) + " " + in_quotes(text) + " is not a whole number.");
  return value;
}

double number(std::string_view what, const std::string& text, double low, double high) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    fail("The " + std::string(what) + " " + in_quotes(text) + " is not a number.");
  if (value < low || value > high)
    fail("The " + std::string(what) + " " + in_quotes(text) + " is outside " + json::format_float(low) + " to " +
         json::format_float(high) + ".");
  return value;
}

std::optional<std::string> colour(const runtime::Arguments& args, std::string_view name) {
  auto value = args.value(name);
  if (value && !value->empty() && !is_colour_text(*value))
    fail("The colour " + in_quotes(*value) + " given to --" + std::string(name) + " is not of the form #rrggbb.");
  return value;
}

template <class T>
std::vector<T> read_list_file(const std::filesystem::path& path, std::string_view what) {
  auto bytes = core::read_file(path);
  if (!bytes) fail("The " + std::string(what) + " file " + path.string() + " could not be read.");
  auto list = json::read_from_bytes<std::vector<T>>(*bytes);
  if (!list) fail("The " + std::string(what) + " file " + path.string() + " could not be read: " + list.error() + ".");
  return std::move(*list);
}

std::filesystem::path existing_file(const std::string& text, std::string_view what) {
  std::error_code error;
  if (text.empty() || !std::filesystem::is_regular_file(text, error))
    fail("The " + std::string(what) + " " + in_quotes(text) + " could not be found.");
  return std::filesystem::absolute(text);
}

}  // namespace

bool Options::scores_the_picture() const {
  return std::find(picture_presets.begin(), picture_presets.end(), preset) != picture_presets.end();
}

Options parse_options(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the path of the video to cut"};
  const auto a = runtime::Arguments::parse("pipeline", args, positionals, option_specs);
  runtime::check_format(a);
  Options o;
  o.source = std::filesystem::absolute(a.positional(0));
  const auto output = a.value("output");
  if (!output || output->empty()) fail("quesk pipeline needs --output and the folder to work in.");
  o.output = std::filesystem::absolute(*output);
  o.preset = one_of("preset", a.value("preset").value_or("podcast"), presets);
  const auto styles = caption_style_names();
  o.caption_style = a.value("caption-style").value_or("spotlight");
  if (!find_caption_style(o.caption_style)) {
    std::string list;
    for (const auto name : styles) list += (list.empty() ? "" : ", ") + std::string(name);
    fail("The caption style " + in_quotes(o.caption_style) + " is not known: use one of " + list + ".");
  }
  o.pace = one_of("pace", a.value("pace").value_or("natural"), paces);
  o.model = one_of("model", a.value("model").value_or("large-v3"), models);
  if (auto count = a.value("count")) o.count = whole_number("clip count", *count);
  if (o.count == 0) fail("The clip count must be at least 1.");
  o.length = one_of("clip length", a.value("length").value_or("auto"), lengths);
  if (auto chapters = a.value("chapters")) o.chapters = read_list_file<Chapter>(*chapters, "chapters");
  for (const auto& text : split(a.value("aspect").value_or("9:16"), ',')) {
    const auto known = one_of("aspect ratio", text, aspect_texts);
    const auto colon = known.find(':');
    o.aspects.push_back({known, std::stoi(known.substr(0, colon)), std::stoi(known.substr(colon + 1))});
  }
  if (auto spans = a.value("span")) {
    for (const auto& text : split(*spans, ',')) {
      const auto dash = text.find('-');
      if (dash == std::string::npos)
        fail("The span " + in_quotes(text) + " is not of the form start-end in milliseconds.");
      const Span span{whole_number("span start", text.substr(0, dash)),
                      whole_number("span end", text.substr(dash + 1))};
      if (span.end <= span.start) fail("The span " + in_quotes(text) + " ends before it starts.");
      o.spans.push_back(span);
    }
  }
  o.combine_spans = a.has("combine-spans");
  if (auto layout = a.value("layout")) o.layout = one_of("layout", *layout, layouts);
  o.pin_first_speaker = a.has("pin-first-speaker");
  if (auto allowed = a.value("allowed-layouts"))
    for (const auto& text : split(*allowed, ','))
      o.allowed_layouts.push_back(one_of("layout", text, automatic_layouts));
  if (auto language = a.value("language"); language && *language != "en") {
    one_of("language", *language, languages);
    fail("Speech in " + in_quotes(*language) +
         " can't be transcribed on this computer: only the English model is installed.");
  }
  if (a.has("translate")) fail("Translating captions is not available in this edition.");
  if (a.has("prompt")) fail("Choosing moments from a prompt is not available in this edition.");
  o.brand.highlight = colour(a, "brand-highlight");
  o.brand.text = colour(a, "brand-text");
  o.brand.outline = colour(a, "brand-outline");
  if (auto upper = a.value("brand-uppercase")) {
    if (*upper != "true" && *upper != "false")
      fail("--brand-uppercase takes true or false, not " + in_quotes(*upper) + ".");
    o.brand.uppercase = *upper == "true";
  }
  if (auto scale = a.value("brand-scale")) o.brand.scale = number("caption scale", *scale, 0.7, 1.4);
  if (auto logo = a.value("logo")) {
    Logo l;
    l.path = existing_file(*logo, "logo");
    if (auto corner = a.value("logo-corner")) l.corner = one_of("logo corner", *corner, corners);
    if (auto scale = a.value("logo-scale")) l.scale = number("logo scale", *scale, 0.01, 1.0);
    if (auto opacity = a.value("logo-opacity")) l.opacity = number("logo opacity", *opacity, 0.0, 1.0);
    o.logo = l;
  }
  if (auto music = a.value("music")) {
    Music m;
    m.path = existing_file(*music, "music file");
    if (auto gain = a.value("music-gain")) m.gain_db = number("music gain", *gain, -60.0, 12.0);
    m.ducking = !a.has("no-ducking");
    o.music = m;
  }
  if (a.has("hook-card")) o.hook_seconds = number("hook card length", a.value("hook-seconds").value_or("2"), 0.5, 10.0);
  o.subject_tracking = !a.has("no-subject-tracking");
  o.captions = !a.has("no-captions");
  o.transcription = !a.has("no-transcription");
  o.preview = a.has("preview");
  o.first_pass = a.has("first-pass");
  o.exit_with_parent = a.has("exit-with-parent");
  if (auto vocabulary = a.value("vocabulary")) o.vocabulary = read_list_file<Correction>(*vocabulary, "vocabulary");
  if (auto threads = a.value("threads")) {
    const auto n = whole_number("thread count", *threads);
    if (n == 0) fail("The thread count must be at least 1.");
    o.threads = static_cast<unsigned>(std::min<std::uint64_t>(n, 256));
  }
  return o;
}

}  // namespace quesk::pipeline
