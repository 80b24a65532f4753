#pragma once
// `quesk probe`: what the engine makes of a recording.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/input_file.h"
#include "core/result.h"
#include "engine/probe_answer.h"
#include "engine/run.h"

namespace quesk::engine {

inline constexpr const char* not_on_this_machine_text = "That file is not on this machine.";
inline constexpr const char* not_a_video_text =
    "This file can't be read as a video. It may be damaged, or not a video at all.";

// The sentence for a path that no child is given.
std::string unfit_file_sentence(core::UnfitFile problem);

// A media file from outside, checked before any child reads it: its size, or
// the sentence that says why it is refused (an empty file included).
Result<std::uint64_t> check_media_file(std::string_view path);

// A probe reads a few headers; one still going after this is stuck.
inline constexpr std::chrono::seconds probe_time_limit{30};

// Refuses what check_media_file refuses, then probes the file within probe_time_limit.
Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file);

// The probe of a file the engine can read as media at all; else the sentence
// that refuses it, as every command that takes a file from the user answers.
Result<Probed> probe_readable_media(const EngineSetup& setup, const std::filesystem::path& file);

// Which kinds of stream the engine can read in a file; neither when it cannot read it at all.
struct StreamKinds {
  bool picture = false;
  bool sound = false;
};
Result<StreamKinds> probe_stream_kinds(const EngineSetup& setup, const std::filesystem::path& file);

}  // namespace quesk::engine
