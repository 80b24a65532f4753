/*
 * Builds signed tokens and key maps for the update tests. SigningKey makes the same key pair from
 * the same seed byte, token() joins two encoded segments and signs them, and key_map() publishes
 * the matching public key under the kid that header_segment() uses by default.
 */
#pragma once
// Signing as the release process does, for the tests: Ed25519 tokens with
// OpenSSL, and minisign keys and signatures made by Debian's minisign.

#include <openssl/evp.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.h"

namespace quesk::offline_updates::testing {

inline std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock also writes a closing NUL, which its return value leaves out. 32 bytes need 44
  // characters, so the buffer has 45 and is cut back to 44.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

inline std::string base64url(std::string_view bytes) {
  auto out = base64(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  // With the padding gone, a 64-byte signature comes out as 86 characters.
  for (auto& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// An Ed25519 key pair from a fixed seed.
class SigningKey {
 public:
  explicit SigningKey(unsigned char seed_byte) {
    unsigned char seed[32];
    // Seed byte 1 gives the bytes 1 to 32.
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(seed_byte + i);
    key_ = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
    if (!key_) throw std::runtime_error("key");
  }
  ~SigningKey() { EVP_PKEY_free(key_); }
  // The object owns key_ and frees it, so a copy would free it twice.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  std::string public_key() const {
    std::string bytes(32, '\0');
    std::size_t size = bytes.size();
    EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(bytes.data()), &size);
    return bytes;
  }

  std::string sign(std::string_view message) const {
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 hashes internally and takes no digest, hence the null arguments and the one-shot
    // EVP_DigestSign.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return signature;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

// header.payload.signature over the segments as given.
inline std::string token(const SigningKey& key, const std::string& header_segment, const std::string& payload_segment) {
  // Nothing is checked here, so a malformed segment still gets a true signature.
  const auto signed_text = header_segment + "." + payload_segment;
  return signed_text + "." + base64url(key.sign(signed_text));
}

inline std::string header_segment(std::string_view kid = "prod-v1") {
  return base64url(R"({"alg":"EdDSA","typ":"JWT","kid":")" + std::string(kid) + R"("})");
}

// The map holds padded standard base64, unlike the token's segments.
inline std::string key_map(const SigningKey& key) { return R"({"prod-v1":")" + base64(key.public_key()) + R"("})"; }

}  // namespace quesk::offline_updates::testing
