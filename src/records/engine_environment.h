#pragma once
// The environment variables the application sets for the engine, named once
// for the application that sets them and the engine that reads them.

namespace quesk::records::engine_variable {

inline constexpr char ffmpeg[] = "QUESK_TOOLS__FFMPEG";
inline constexpr char ffprobe[] = "QUESK_TOOLS__FFPROBE";
inline constexpr char models_dir[] = "QUESK_WORKSPACE__MODELS_DIR";
inline constexpr char work_dir[] = "QUESK_WORKSPACE__WORK_DIR";
inline constexpr char presets_dir[] = "QUESK_WORKSPACE__PRESETS_DIR";
inline constexpr char intelligence_host[] = "QUESK_INTELLIGENCE__HOST";
inline constexpr char intelligence_token[] = "QUESK_INTELLIGENCE__TOKEN";

}  // namespace quesk::records::engine_variable
