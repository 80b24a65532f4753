/*
 * Holds what one run was asked to do as plain values, filled by parse_options and read by the
 * stages after it. Defaults written at the members stand where an option is left out; members
 * without one, such as preset and pace, are empty until parsing sets them. Chapter and Correction
 * also describe their JSON form, because they come from files.
 */
#pragma once
// The `pipeline` command line, every value checked before work starts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pipeline/captions.h"
#include "pipeline/side_files.h"

namespace quesk::pipeline {

struct Chapter {
  std::string title;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  // Built once, on the first call. The quoted names are the keys in the JSON file, so renaming one
  // changes which files can be read.
  static const auto& record() {
    static const auto r =
        json::record<Chapter>("Chapter", field("title", &Chapter::title), field("start_ms", &Chapter::start_ms),
                              field("end_ms", &Chapter::end_ms));
    return r;
  }
};

struct Correction {
  std::string heard;
  std::string meant;
  static const auto& record() {
    static const auto r =
        json::record<Correction>("Correction", field("heard", &Correction::heard), field("meant", &Correction::meant));
    return r;
  }
};

// Text and numbers must agree: the text goes into the clip's document, the numbers set its size
// and file name.
struct AspectRatio {
  std::string text;  // "9:16"
  int width = 9, height = 16;
};

struct Logo {
  std::filesystem::path path;
  std::string corner = "top_right";
  double scale = 0.12;
  double opacity = 1.0;
};

struct Music {
  std::filesystem::path path;
  // Minus 18 dB is about an eighth of the original amplitude.
  double gain_db = -18.0;
  bool ducking = true;
};

struct Options {
  std::filesystem::path source;
  std::filesystem::path output;
  std::string preset;
  std::string caption_style;
  std::string pace;
  std::string model;
  std::optional<std::string> language;  // absent: the recogniser finds it
  std::uint64_t count = 1;
  std::string length;
  std::vector<Chapter> chapters;
  // Holds at least one shape after parsing.
  std::vector<AspectRatio> aspects;
  std::vector<Span> spans;
  bool combine_spans = false;
  std::optional<std::string> layout;
  bool pin_first_speaker = false;
  std::vector<std::string> allowed_layouts;
  Brand brand;
  std::optional<Logo> logo;
  std::optional<Music> music;
  // Absent: no hook card.
  std::optional<double> hook_seconds;
  bool subject_tracking = true;
  bool captions = true;
  bool transcription = true;
  bool preview = false;
  bool first_pass = false;
  bool exit_with_parent = false;
  std::vector<Correction> vocabulary;
  unsigned threads = 1;  // the machine's cores unless the command line says

  bool scores_the_picture() const;
};

Options parse_options(std::span<const std::string> args);

// Whether `name` is one of the layouts a clip can be framed by.
bool is_layout(std::string_view name);

}  // namespace quesk::pipeline
