#include "core/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace quesk::core {
namespace {

// OpenSSL fails here only when the library itself is broken or out of memory,
// which no caller can repair: the failure is thrown, not answered.
void check(int succeeded, const char* step) {
  if (succeeded == 1) return;
  char reason[256];
  ::ERR_error_string_n(::ERR_get_error(), reason, sizeof reason);
  throw std::runtime_error(std::string("SHA-256 ") + step + " failed: " + reason);
}

}  // namespace

void Sha256::FreeContext::operator()(evp_md_ctx_st* context) const { ::EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(::EVP_MD_CTX_new()) {
  if (!context_) throw std::bad_alloc();
  check(::EVP_DigestInit_ex(context_.get(), ::EVP_sha256(), nullptr), "set-up");
}

void Sha256::update(std::string_view bytes) {
  check(::EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()), "update");
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  check(::EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr), "finish");
  return digest;
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

}  // namespace quesk::core
