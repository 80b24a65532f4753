#pragma once
// Digests fed piece by piece so that large files never sit in memory whole,
// Ed25519 signature checks, and strict base64 decoders.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

struct evp_md_ctx_st;
struct evp_md_st;

namespace quesk::core {

// One running digest; the kinds below name the algorithm.
class MessageDigest {
 public:
  void update(std::string_view bytes);

 protected:
  explicit MessageDigest(const evp_md_st* algorithm);
  // The digest of everything fed so far; the digest takes no more input after it.
  void finish_into(std::span<std::uint8_t> digest);

 private:
  struct FreeContext {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, FreeContext> context_;
};

class Sha256 : public MessageDigest {
 public:
  using Digest = std::array<std::uint8_t, 32>;
  Sha256();
  Digest finish();
};

class Blake2b512 : public MessageDigest {
 public:
  using Digest = std::array<std::uint8_t, 64>;
  Blake2b512();
  Digest finish();
};

// Two lower-case hexadecimal digits per byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

using Ed25519PublicKey = std::array<std::uint8_t, 32>;

enum class SignatureCheck { valid, unusable_key, mismatch };

// RFC 8032 verification of a 64-byte signature over `message`, in one pass.
SignatureCheck verify_ed25519(const Ed25519PublicKey& key, std::string_view message, std::string_view signature);

// The standard alphabet with "=" padding, in canonical form only: the length a
// multiple of four, padding only at the end, and no bits set beyond the data.
Result<std::string> decode_base64(std::string_view text);
// The URL-safe alphabet ("-" and "_") without padding, no bits set beyond the data.
Result<std::string> decode_base64url(std::string_view text);

}  // namespace quesk::core
