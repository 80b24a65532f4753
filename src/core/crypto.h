#pragma once
// SHA-256 digests, fed piece by piece so that large files never sit in memory whole.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace quesk::core {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();

  void update(std::string_view bytes);
  // The digest of everything fed so far; the hasher takes no more input after it.
  Digest finish();

 private:
  struct FreeContext {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, FreeContext> context_;
};

// Two lower-case hexadecimal digits per byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace quesk::core
