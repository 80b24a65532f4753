/*
 * Fixes the spelling of the engine's options at compile time and words one refusal; nothing here
 * parses or checks an argument. The names in pipeline_option are the single source: the table
 * below is built from those constants and adds whether a value follows each one. Code that writes
 * or reads an option through the constant therefore cannot drift from the table's spelling. A new
 * option needs both a constant and a table entry, since the compiler does not notice a constant
 * left out of the table.
 */
#pragma once
// The engine's command lines, named once for the application that writes them
// and the engine that reads them.

#include <array>
#include <string>
#include <string_view>

namespace quesk::records {

// Holds a view, not a copy of the text, so the name must outlive the entry. The table meets this
// by pointing at string literals, which last as long as the program.
struct CommandOption {
  std::string_view name;  // without the leading "--"
  // True when the argument after the name belongs to it, as 5 does in `--count 5`. False for a
  // bare switch such as `--preview`, whose presence is the whole message.
  bool takes_value;
};

// `quesk export --height`: the long side of an exported picture is at most 4K,
// which players and sites take and which keeps the encoder's memory bounded.
inline constexpr unsigned longest_export_side = 3840;
// Only words the refusal: the comparison with longest_export_side is the caller's, and the text is
// given back for any height. The height stays text, so the user sees it as it was typed and a
// number too large for an integer type can still be quoted. For "4320" the sentence begins "The
// height 4320 is larger than an export can be: at most 3840 pixels."
inline std::string export_height_refusal(std::string_view height) {
  return "The height " + std::string(height) + " is larger than an export can be: at most " +
         std::to_string(longest_export_side) + " pixels. Choose a smaller size or preset.";
}

// `quesk edit --requests <pipe>`: an engine kept running, one change per line of the pipe.
inline constexpr std::string_view edit_requests_option = "requests";
// Its first line, once it holds the pipe open.
inline constexpr std::string_view edit_requests_ready = R"({"ready":true})";

namespace pipeline_option {
inline constexpr std::string_view output = "output";
inline constexpr std::string_view preset = "preset";
inline constexpr std::string_view caption_style = "caption-style";
inline constexpr std::string_view pace = "pace";
inline constexpr std::string_view model = "model";
inline constexpr std::string_view count = "count";
inline constexpr std::string_view length = "length";
inline constexpr std::string_view chapters = "chapters";
inline constexpr std::string_view aspect = "aspect";
inline constexpr std::string_view span = "span";
inline constexpr std::string_view combine_spans = "combine-spans";
inline constexpr std::string_view layout = "layout";
inline constexpr std::string_view pin_first_speaker = "pin-first-speaker";
inline constexpr std::string_view allowed_layouts = "allowed-layouts";
inline constexpr std::string_view language = "language";
inline constexpr std::string_view translate = "translate";
inline constexpr std::string_view prompt = "prompt";
inline constexpr std::string_view brand_highlight = "brand-highlight";
inline constexpr std::string_view brand_text = "brand-text";
inline constexpr std::string_view brand_outline = "brand-outline";
// Takes a value although it is a yes or no setting, so that an explicit no can be told from the
// option being absent.
inline constexpr std::string_view brand_uppercase = "brand-uppercase";
inline constexpr std::string_view brand_scale = "brand-scale";
inline constexpr std::string_view logo = "logo";
inline constexpr std::string_view logo_corner = "logo-corner";
inline constexpr std::string_view logo_scale = "logo-scale";
inline constexpr std::string_view logo_opacity = "logo-opacity";
inline constexpr std::string_view music = "music";
inline constexpr std::string_view music_gain = "music-gain";
// A switch named for the off state: with no value to carry, only its presence can turn something
// off. The other names starting with "no-" work the same way.
inline constexpr std::string_view no_ducking = "no-ducking";
inline constexpr std::string_view hook_card = "hook-card";
inline constexpr std::string_view hook_seconds = "hook-seconds";
inline constexpr std::string_view no_subject_tracking = "no-subject-tracking";
inline constexpr std::string_view no_captions = "no-captions";
inline constexpr std::string_view no_transcription = "no-transcription";
inline constexpr std::string_view preview = "preview";
inline constexpr std::string_view first_pass = "first-pass";
inline constexpr std::string_view format = "format";
inline constexpr std::string_view log_json = "log-json";
inline constexpr std::string_view exit_with_parent = "exit-with-parent";
inline constexpr std::string_view vocabulary = "vocabulary";
inline constexpr std::string_view threads = "threads";
}  // namespace pipeline_option

// One entry for each constant above, in the same order. The size is written out, so it must change
// with the list: one entry too many does not compile, but a size larger than the list compiles and
// fills the rest with entries of empty name and takes_value false.
inline constexpr std::array<CommandOption, 41> pipeline_options{{
    {pipeline_option::output, true},
    {pipeline_option::preset, true},
    {pipeline_option::caption_style, true},
    {pipeline_option::pace, true},
    {pipeline_option::model, true},
    {pipeline_option::count, true},
    {pipeline_option::length, true},
    {pipeline_option::chapters, true},
    {pipeline_option::aspect, true},
    {pipeline_option::span, true},
    {pipeline_option::combine_spans, false},
    {pipeline_option::layout, true},
    {pipeline_option::pin_first_speaker, false},
    {pipeline_option::allowed_layouts, true},
    {pipeline_option::language, true},
    {pipeline_option::translate, true},
    {pipeline_option::prompt, true},
    {pipeline_option::brand_highlight, true},
    {pipeline_option::brand_text, true},
    {pipeline_option::brand_outline, true},
    {pipeline_option::brand_uppercase, true},
    {pipeline_option::brand_scale, true},
    {pipeline_option::logo, true},
    {pipeline_option::logo_corner, true},
    {pipeline_option::logo_scale, true},
    {pipeline_option::logo_opacity, true},
    {pipeline_option::music, true},
    {pipeline_option::music_gain, true},
    {pipeline_option::no_ducking, false},
    {pipeline_option::hook_card, false},
    {pipeline_option::hook_seconds, true},
    {pipeline_option::no_subject_tracking, false},
    {pipeline_option::no_captions, false},
    {pipeline_option::no_transcription, false},
    {pipeline_option::preview, false},
    {pipeline_option::first_pass, false},
    {pipeline_option::format, true},
    {pipeline_option::log_json, false},
    {pipeline_option::exit_with_parent, false},
    {pipeline_option::vocabulary, true},
    {pipeline_option::threads, true},
}};

}  // namespace quesk::records
