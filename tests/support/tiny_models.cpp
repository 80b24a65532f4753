#include "tiny_models.h"

#include "engine_support.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quesk::engine_test {
namespace {

// large-v3's fixed sizes; the vocabulary's size decides where the special tokens sit.
constexpr std::int32_t vocab_size = 51866;
// Fewer than `vocab_size`: the remaining 1609 ids get a row in the token embedding but no text in
// the file.
constexpr std::int32_t text_tokens = 50257;
constexpr std::int32_t audio_ctx = 1500;
constexpr std::int32_t text_ctx = 448;
constexpr std::int32_t mels = 128;
constexpr std::int32_t fft_bins = 201;
// The tiny part.
constexpr std::int32_t state = 64;
// Has to divide `state`: 64 values over 2 heads leave 32 for each.
constexpr std::int32_t heads = 2;
constexpr std::int32_t layers = 1;
constexpr std::int32_t f16_weights = 1;

// The numbers are written into the file as each tensor's type code.
enum class Type : std::int32_t { f32 = 0, f16 = 1 };

// Converts to a 16-bit float by moving the exponent from bias 127 to bias 15 and keeping the top
// 10 of 23 mantissa bits. For 1.0 the exponent becomes 15 and the result is 0x3c00.
std::uint16_t half(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
  if (exponent <= 0) return static_cast<std::uint16_t>(sign);  // tiny weights become zero
  // Too large for 16 bits: becomes infinity with the same sign.
  if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7c00u);
  const std::uint32_t mantissa = bits & 0x7fffffu;
  std::uint32_t out = sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
  // The tested bit is the highest one dropped. A carry out of the mantissa correctly raises the
  // exponent: 0x3fff, just below 2, becomes 0x4000, which is 2.
  if (mantissa & 0x1000u) ++out;  // round half up
  return static_cast<std::uint16_t>(out);
}

class Writer {
 public:
  explicit Writer(const std::filesystem::path& file) : out_(file, std::ios::binary) {
    if (!out_) throw std::runtime_error("cannot write " + file.string());
  }
  void i32(std::int32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void u32(std::uint32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void f32(float v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void bytes(const std::string& text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }

  // One tensor: dimensions fastest first, then its values from `value(i)`.
  template <typename Value>
  void tensor(const std::string& name, std::vector<std::int32_t> shape, Type type, Value value) {
    // The lengths come before the name and the values, so a reader knows how much to read; nothing
    // is padded or aligned.
    i32(static_cast<std::int32_t>(shape.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(static_cast<std::int32_t>(type));
    std::int64_t count = 1;
    for (auto n : shape) {
      i32(n);
      count *= n;
    }
    bytes(name);
    for (std::int64_t i = 0; i < count; ++i) {
      const float v = value(i);
      if (type == Type::f32) {
        f32(v);
      } else {
        const auto h = half(v);
        out_.write(reinterpret_cast<const char*>(&h), sizeof h);
      }
    }
  }
  void finish() {
    // Closing flushes the buffer, so a full disk may show only here. Without this call the
    // destructor would swallow the error.
    out_.close();
    if (!out_) throw std::runtime_error("writing the tiny model failed");
  }

 private:
  std::ofstream out_;
};

}  // namespace

void write_tiny_whisper_model(const std::filesystem::path& file) {
  Writer w(file);
  w.u32(0x67676d6c);  // "ggml"
  // The numbers carry no names, so their order is the format. State, heads and layers come twice,
  // first for the encoder and then for the decoder.
  for (std::int32_t v :
       {vocab_size, audio_ctx, state, heads, layers, text_ctx, state, heads, layers, mels, f16_weights})
    w.i32(v);

  // Triangular mel filters spread over the spectrum.
  w.i32(mels);
  w.i32(fft_bins);
  for (std::int32_t m = 0; m < mels; ++m) {
    // The centres run from about bin 2.5 to 198.5, and each filter falls to zero about 1.54 bins
    // away, at its neighbour's centre. The first one gives bins 2 and 3 about 0.65 and 0.70.
    const double centre = 1.0 + (fft_bins - 2.0) * (m + 1) / (mels + 1);
    const double width = std::max(1.0, (fft_bins - 2.0) / (mels + 1));
    for (std::int32_t k = 0; k < fft_bins; ++k)
      w.f32(static_cast<float>(std::max(0.0, 1.0 - std::abs(k - centre) / width)));
  }

  // Most tokens start a word, every fourth continues one; 220 is the lone space
  // that the decoder refers to by its text.
  w.i32(text_tokens);
  for (std::int32_t i = 0; i < text_tokens; ++i) {
    // Token 3 becomes "x3" and token 4 becomes " w4"; the number keeps the texts distinct.
    const std::string token = i == 220 ? " " : (i % 4 == 3 ? "x" : " w") + std::to_string(i);
    w.u32(static_cast<std::uint32_t>(token.size()));
    w.bytes(token);
  }

  // The fixed seed repeats the same weights on each run. All tensors draw from this one sequence,
  // so adding or moving one changes the values of those after it.
  std::mt19937 random(19);
  std::normal_distribution<float> normal(0.0f, 0.05f);
  const auto weights = [&](std::int64_t) { return normal(random); };
  const auto ones = [](std::int64_t) { return 1.0f; };
  const auto zeros = [](std::int64_t) { return 0.0f; };
  const auto f32 = Type::f32;
  const auto f16 = Type::f16;
  const auto norm = [&](const std::string& name) {
    w.tensor(name + ".weight", {state}, f32, ones);
    w.tensor(name + ".bias", {state}, f32, zeros);
  };
  const auto linear = [&](const std::string& name, std::int32_t in, std::int32_t out, bool bias) {
    // Dimensions go fastest first, so the input size leads. Weights are half floats, as the header
    // announces, while biases stay 32-bit.
    w.tensor(name + ".weight", {in, out}, f16, weights);
    if (bias) w.tensor(name + ".bias", {out}, f32, weights);
  };
  const auto attention = [&](const std::string& name) {
    linear(name + ".query", state, state, true);
    linear(name + ".key", state, state, false);
    linear(name + ".value", state, state, true);
    linear(name + ".out", state, state, true);
  };
  const auto block = [&](const std::string& name, bool cross) {
    norm(name + ".attn_ln");
    attention(name + ".attn");
    // Only decoder blocks attend to the encoder's output, so only they have these tensors.
    if (cross) {
      norm(name + ".cross_attn_ln");
      attention(name + ".cross_attn");
    }
    norm(name + ".mlp_ln");
    // Widens 64 values to 256, and the next layer brings them back to 64.
    linear(name + ".mlp.0", state, 4 * state, true);
    linear(name + ".mlp.2", 4 * state, state, true);
  };

  w.tensor("encoder.positional_embedding", {state, audio_ctx}, f32, weights);
  w.tensor("encoder.conv1.weight", {3, mels, state}, f16, weights);
  w.tensor("encoder.conv1.bias", {1, state}, f32, weights);
  w.tensor("encoder.conv2.weight", {3, state, state}, f16, weights);
  w.tensor("encoder.conv2.bias", {1, state}, f32, weights);
  for (std::int32_t i = 0; i < layers; ++i) block("encoder.blocks." + std::to_string(i), false);
  norm("encoder.ln_post");

  w.tensor("decoder.positional_embedding", {state, text_ctx}, f32, weights);
  // By far the largest tensor: 64 by 51866 half floats, about 6.6 MB.
  w.tensor("decoder.token_embedding.weight", {state, vocab_size}, f16, weights);
  for (std::int32_t i = 0; i < layers; ++i) block("decoder.blocks." + std::to_string(i), true);
  norm("decoder.ln");
  w.finish();
}

void write_tiny_face_detector(const std::filesystem::path& file) {
  // Debian's python3-onnx, whatever other Python comes first on the path.
  make({"/usr/bin/python3", QUESK_TEST_SUPPORT_DIR "/tiny_ultraface.py", file.string()});
}

}  // namespace quesk::engine_test
