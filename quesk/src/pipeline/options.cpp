/*
 * Turns the words of the command line into a filled Options, or stops with a message that names
 * the bad value. parse_options takes the options one after another, so the first bad value in its
 * order is the one reported. Texts with a fixed choice go through one_of and the tables at the
 * top, numbers through whole_number or number, and lists through split or a JSON file. The helpers
 * rely on fail not returning: the code after a failed check uses the value as good. Defaults given
 * as text pass the same checks as typed values.
 */
#include "pipeline/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/files.h"
#include "records/engine_command_line.h"
#include "runtime/answer.h"
#include "runtime/args.h"
#include "runtime/failure.h"

namespace quesk::pipeline {

using runtime::fail;
using runtime::in_quotes;
namespace option = records::pipeline_option;

namespace {

// The stated size must equal the number of names. With fewer names the array would end in empty
// texts, and one_of would then accept an empty argument. The same holds for each table below.
constexpr std::array<std::string_view, 10> presets{"podcast", "educational", "gaming", "vlog",          "demo",
                                                   "music",   "sports",      "film",   "entertainment", "pets"};
// Compared with the chosen preset by its text, so a name here has an effect only if it is spelled
// the same in presets.
constexpr std::array<std::string_view, 5> picture_presets{"gaming", "music", "sports", "film", "pets"};
constexpr std::array<std::string_view, 3> paces{"natural", "fast", "aggressive"};
constexpr std::array<std::string_view, 6> lengths{"auto", "short", "medium", "long", "extended", "full"};
// Each entry must be two whole numbers around a colon, since parse_options cuts it there and
// converts both sides without a further check.
constexpr std::array<std::string_view, 4> aspect_texts{"9:16", "4:5", "1:1", "16:9"};
constexpr std::array<std::string_view, 9> layouts{
    "active_speaker", "action_crop", "action_over_frame",  "split_screen", "grid",
    "screenshare",    "gameplay",    "blurred_background", "letterbox"};
// The layouts that may be listed as allowed, a part of the table above: letterbox can be asked for
// as the one layout but is refused in that list.
constexpr std::array<std::string_view, 5> automatic_layouts{"active_speaker", "action_crop", "split_screen", "grid",
                                                            "blurred_background"};
constexpr std::array<std::string_view, 4> corners{"top_left", "top_right", "bottom_left", "bottom_right"};
constexpr std::array<std::string_view, 18> languages{"en", "es", "pt", "fr", "de", "it", "nl", "pl", "tr",
                                                     "ru", "uk", "el", "ja", "ko", "zh", "hi", "ar", "he"};
constexpr std::array<std::string_view, 8> models{"tiny",     "base",     "small",    "medium",
                                                 "large-v1", "large-v2", "large-v3", "pocketsphinx-en-us"};

template <std::size_t N>
std::string one_of(std::string_view what, const std::string& value, const std::array<std::string_view, N>& allowed) {
  // The match is exact, including case; a caller that wants either case accepted lowers the text
  // first, as is done for languages.
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return value;
  std::string list;
  // Joins the choices as a sentence: the paces come out as "natural, fast or aggressive".
  for (std::size_t i = 0; i < N; ++i)
    list += std::string(i == 0 ? "" : (i + 1 == N ? " or " : ", ")) + std::string(allowed[i]);
  fail("The " + std::string(what) + " " + in_quotes(value) + " is not known: use " + list + ".");
}

// Language codes are written in either case.
std::string lower(std::string text) {
  // The character is taken as unsigned because tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Keeps empty parts: "9:16," gives "9:16" and an empty text, and an empty text gives one empty
// part. The result therefore has at least one part, and a stray comma is refused by whatever
// checks the parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    // Without a further separator end is npos, and the length, though meaningless, is still larger
    // than what is left, so substr stops at the end of the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The whole text must be digits: "12x", "-3" and " 5" are refused, and so is a number too large
// for 64 bits, which from_chars reports as an error.
std::uint64_t whole_number(std::string_view what, const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    fail("The " + std::string(what) + " " + in_quotes(text) + " is not a whole number.");
  return value;
}

// Both limits are themselves allowed. Infinity and NaN are refused apart, since from_chars reads
// "inf" and "nan" as numbers and NaN would slip through the range test, where both comparisons are
// false.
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

// An absent option and an empty one both pass without a format check; look_overrides in the
// renderer treats the two alike, as no colour set.
std::optional<std::string> colour(const runtime::Arguments& args, std::string_view name) {
  auto value = args.value(name);
  if (value && !value->empty() && !is_colour_text(*value))
    fail("The colour " + in_quotes(*value) + " given to --" + std::string(name) + " is not of the form #rrggbb.");
  return value;
}

// T needs a JSON record, as Chapter and Correction have. A file that cannot be opened and one with
// the wrong content fail with different messages.
template <class T>
std::vector<T> read_list_file(const std::filesystem::path& path, std::string_view what) {
  auto bytes = core::read_file(path);
  if (!bytes) fail("The " + std::string(what) + " file " + path.string() + " could not be read.");
  auto list = json::read_from_bytes<std::vector<T>>(*bytes);
  if (!list) fail("The " + std::string(what) + " file " + path.string() + " could not be read: " + list.error() + ".");
  return std::move(*list);
}

std::filesystem::path existing_file(const std::string& text, std::string_view what) {
  // With an error code the test does not throw on a path that cannot be examined; it comes back
  // false and is reported as not found. A folder is refused too.
  std::error_code error;
  if (text.empty() || !std::filesystem::is_regular_file(text, error))
    fail("The " + std::string(what) + " " + in_quotes(text) + " could not be found.");
  return std::filesystem::absolute(text);
}

}  // namespace

bool is_layout(std::string_view name) { return std::find(layouts.begin(), layouts.end(), name) != layouts.end(); }

bool Options::scores_the_picture() const {
  return std::find(picture_presets.begin(), picture_presets.end(), preset) != picture_presets.end();
}

Options parse_options(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the path of the video to cut"};
  const auto a = runtime::Arguments::parse("pipeline", args, positionals, records::pipeline_options);
  runtime::check_format(a);
  Options o;
  o.source = std::filesystem::absolute(a.positional(0));
  const auto output = a.value(option::output);
  // An empty text counts as missing, because absolute would otherwise make a path out of nothing.
  if (!output || output->empty()) fail("quesk pipeline needs --output and the folder to work in.");
  o.output = std::filesystem::absolute(*output);
  o.preset = one_of("preset", a.value(option::preset).value_or("podcast"), presets);
  const auto styles = caption_style_names();
  o.caption_style = a.value(option::caption_style).value_or("spotlight");
  // The renderer looks the style up again by this name and uses the result without testing it, so
  // an unknown name has to be stopped here.
  if (!find_caption_style(o.caption_style)) {
    std::string list;
    for (const auto name : styles) list += (list.empty() ? "" : ", ") + std::string(name);
    fail("The caption style " + in_quotes(o.caption_style) + " is not known: use one of " + list + ".");
  }
  o.pace = one_of("pace", a.value(option::pace).value_or("natural"), paces);
  o.model = one_of("model", a.value(option::model).value_or("large-v3"), models);
  if (auto count = a.value(option::count)) o.count = whole_number("clip count", *count);
  // Zero is a valid whole number, so whole_number lets it through and it is refused here.
  if (o.count == 0) fail("The clip count must be at least 1.");
  o.length = one_of("clip length", a.value(option::length).value_or("auto"), lengths);
  if (auto chapters = a.value(option::chapters)) o.chapters = read_list_file<Chapter>(*chapters, "chapters");
  for (const auto& text : split(a.value(option::aspect).value_or("9:16"), ',')) {
    const auto known = one_of("aspect ratio", text, aspect_texts);
    const auto colon = known.find(':');
    // "16:9" is cut at its colon into 16 and 9. The conversion cannot fail, as one_of has let only
    // the listed texts through.
    o.aspects.push_back({known, std::stoi(known.substr(0, colon)), std::stoi(known.substr(colon + 1))});
  }
  if (auto spans = a.value(option::span)) {
    for (const auto& text : split(*spans, ',')) {
      const auto dash = text.find('-');
      // The text is cut at its first dash, so "1000-5000" gives 1000 and 5000, while "1-2-3"
      // leaves "2-3" as the end, which whole_number refuses.
      if (dash == std::string::npos)
        fail("The span " + in_quotes(text) + " is not of the form start-end in milliseconds.");
      const Span span{whole_number("span start", text.substr(0, dash)),
                      whole_number("span end", text.substr(dash + 1))};
      // Equal ends are refused as well, so each span kept is at least one millisecond long and its
      // unsigned length cannot wrap.
      if (span.end <= span.start) fail("The span " + in_quotes(text) + " ends before it starts.");
      o.spans.push_back(span);
    }
  }
  o.combine_spans = a.has(option::combine_spans);
  if (auto layout = a.value(option::layout)) o.layout = one_of("layout", *layout, layouts);
  o.pin_first_speaker = a.has(option::pin_first_speaker);
  if (auto allowed = a.value(option::allowed_layouts))
    for (const auto& text : split(*allowed, ','))
      o.allowed_layouts.push_back(one_of("layout", text, automatic_layouts));
  if (auto language = a.value(option::language)) o.language = one_of("language", lower(*language), languages);
  // These two options are known to the parser but end the run, so that nobody takes a result for
  // translated or prompted when it is not.
  if (a.has(option::translate)) fail("Translating captions is not available in this edition.");
  if (a.has(option::prompt)) fail("Choosing moments from a prompt is not available in this edition.");
  o.brand.highlight = colour(a, option::brand_highlight);
  o.brand.text = colour(a, option::brand_text);
  o.brand.outline = colour(a, option::brand_outline);
  if (auto upper = a.value(option::brand_uppercase)) {
    if (*upper != "true" && *upper != "false")
      fail("--brand-uppercase takes true or false, not " + in_quotes(*upper) + ".");
    o.brand.uppercase = *upper == "true";
  }
  // The same limits that look_overrides clamps to; change both together.
  if (auto scale = a.value(option::brand_scale)) o.brand.scale = number("caption scale", *scale, 0.7, 1.4);
  if (auto logo = a.value(option::logo)) {
    // Corner, scale and opacity are read only when there is a logo, and each one left out keeps
    // the default in Logo.
    Logo l;
    l.path = existing_file(*logo, "logo");
    if (auto corner = a.value(option::logo_corner)) l.corner = one_of("logo corner", *corner, corners);
    if (auto scale = a.value(option::logo_scale)) l.scale = number("logo scale", *scale, 0.01, 1.0);
    if (auto opacity = a.value(option::logo_opacity)) l.opacity = number("logo opacity", *opacity, 0.0, 1.0);
    o.logo = l;
  }
  if (auto music = a.value(option::music)) {
    Music m;
    m.path = existing_file(*music, "music file");
    if (auto gain = a.value(option::music_gain)) m.gain_db = number("music gain", *gain, -60.0, 12.0);
    m.ducking = !a.has(option::no_ducking);
    o.music = m;
  }
  // Setting hook_seconds is what turns the card on for the renderer, so the length is read only
  // together with the card's own switch.
  if (a.has(option::hook_card))
    o.hook_seconds = number("hook card length", a.value(option::hook_seconds).value_or("2"), 0.5, 10.0);
  // The switches named no_ are turned round here: leaving one out keeps the feature on.
  o.subject_tracking = !a.has(option::no_subject_tracking);
  o.captions = !a.has(option::no_captions);
  o.transcription = !a.has(option::no_transcription);
  o.preview = a.has(option::preview);
  o.first_pass = a.has(option::first_pass);
  o.exit_with_parent = a.has(option::exit_with_parent);
  if (auto vocabulary = a.value(option::vocabulary))
    o.vocabulary = read_list_file<Correction>(*vocabulary, "vocabulary");
  const auto threads = a.value(option::threads);
  o.threads = threads ? runtime::thread_count(*threads) : runtime::machine_cores();
  return o;
}

}  // namespace quesk::pipeline
