#pragma once
// Models with the real file layouts and tiny dimensions, for runs of the real
// runtimes: what they hear or see is meaningless, their shape is not.

#include <filesystem>

namespace quesk::engine_test {

// A multilingual Whisper model in the ggml format (the large-v3 vocabulary and
// special tokens, 128 mel bands) with one small layer each side and seeded random weights.
void write_tiny_whisper_model(const std::filesystem::path& file);

// A face detector with UltraFace RFB-320's inputs and outputs whose boxes are
// fixed: the ones it must keep are listed in tiny_ultraface.py.
void write_tiny_face_detector(const std::filesystem::path& file);

}  // namespace quesk::engine_test
