/*
 * Computes digests and checks Ed25519 signatures through OpenSSL, and decodes base64 by hand. A
 * digest gets its algorithm when it is built, then takes updates and one finish, and a failing
 * step throws through check. The signature check answers with a value instead and empties
 * OpenSSL's error queue. Both base64 decoders share decode_symbols and differ in alphabet and
 * padding.
 */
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
  throw std::runtime_error(std::string("digest ") + step + " failed: " + reason);
}

struct FreeKey {
  void operator()(EVP_PKEY* key) const { ::EVP_PKEY_free(key); }
};
struct FreeVerifyContext {
  void operator()(EVP_MD_CTX* context) const { ::EVP_MD_CTX_free(context); }
};

enum class Alphabet { standard, url_safe };

// Gives 0 to 63, or -1 for a symbol outside the alphabet. The two alphabets differ only in 62 and
// 63.
int symbol_value(char symbol, Alphabet alphabet) {
  if (symbol >= 'A' && symbol <= 'Z') return symbol - 'A';
  if (symbol >= 'a' && symbol <= 'z') return symbol - 'a' + 26;
  if (symbol >= '0' && symbol <= '9') return symbol - '0' + 52;
  if (symbol == (alphabet == Alphabet::standard ? '+' : '-')) return 62;
  if (symbol == (alphabet == Alphabet::standard ? '/' : '_')) return 63;
  return -1;
}

std::string invalid_symbol(char symbol, std::size_t offset) {
  return "Invalid symbol " + std::to_string(static_cast<unsigned char>(symbol)) + ", offset " + std::to_string(offset) +
         ".";
}

// The symbols of `data` (no padding) into bytes; a last symbol carrying bits
// beyond the data is refused, so that each byte string has one spelling.
Result<std::string> decode_symbols(std::string_view data, Alphabet alphabet) {
  // Four symbols carry three bytes. A rest of two gives one more byte and a rest of three gives
  // two, but a single symbol holds 6 bits, too few for a byte.
  if (data.size() % 4 == 1) return Error{"Invalid input length."};
  std::string bytes;
  bytes.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int value = symbol_value(data[i], alphabet);
    if (value < 0) return Error{invalid_symbol(data[i], i)};
    // Used bits are not cleared, they shift out at the top. For "TWFu", T (19) and W (22) make the
    // 12 bits 0x4D6: the upper eight give 0x4D, "M", and four wait for the next symbol.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes += static_cast<char>((bits >> bit_count) & 0xFF);
    }
  }
  // "TQ" leaves four zero bits and decodes to "M"; "TR" leaves 0001 and is refused. Empty input
  // has bit_count 0, so the mask is 0 and data.back() is not reached.
  if ((bits & ((1U << bit_count) - 1)) != 0) {
    return Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(data.back())) + ", offset " +
                 std::to_string(data.size() - 1) + "."};
  }
  return bytes;
}

}  // namespace

void MessageDigest::FreeContext::operator()(evp_md_ctx_st* context) const { ::EVP_MD_CTX_free(context); }

MessageDigest::MessageDigest(const evp_md_st* algorithm) : context_(::EVP_MD_CTX_new()) {
  if (!context_) throw std::bad_alloc();
  check(::EVP_DigestInit_ex(context_.get(), algorithm, nullptr), "set-up");
}

void MessageDigest::update(std::string_view bytes) {
  check(::EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()), "update");
}

void MessageDigest::finish_into(std::span<std::uint8_t> digest) {
  unsigned int written = 0;
  check(::EVP_DigestFinal_ex(context_.get(), digest.data(), &written), "finish");
  if (written != digest.size()) throw std::runtime_error("digest finish gave an unexpected length");
}

Sha256::Sha256() : MessageDigest(::EVP_sha256()) {}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  finish_into(digest);
  return digest;
}

Blake2b512::Blake2b512() : MessageDigest(::EVP_blake2b512()) {}

Blake2b512::Digest Blake2b512::finish() {
  Digest digest{};
  finish_into(digest);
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

SignatureCheck verify_ed25519(const Ed25519PublicKey& key, std::string_view message, std::string_view signature) {
  const std::unique_ptr<EVP_PKEY, FreeKey> public_key(
      ::EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  // The error queue belongs to the thread: an entry left there would be taken by a later check()
  // as the reason for its own failure.
  if (!public_key) {
    ::ERR_clear_error();
    return SignatureCheck::unusable_key;
  }
  if (signature.size() != 64) return SignatureCheck::mismatch;
  const std::unique_ptr<EVP_MD_CTX, FreeVerifyContext> context(::EVP_MD_CTX_new());
  if (!context) throw std::bad_alloc();
  // No digest is named because Ed25519 does its own hashing.
  if (::EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) {
    ::ERR_clear_error();
    return SignatureCheck::unusable_key;
  }
  const int verified =
      ::EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size());
  ::ERR_clear_error();
  // A result of 0 means a wrong signature and other values a failed check; both count as mismatch.
  return verified == 1 ? SignatureCheck::valid : SignatureCheck::mismatch;
}

Result<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return Error{"Invalid input length."};
  // At most two "=" are taken off: "TQ==" leaves "TQ", while "T===" leaves "T=" and is refused as
  // bad padding.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const auto data = text.substr(0, text.size() - padding);
  if (const auto stray = data.find('='); stray != std::string_view::npos) return Error{"Invalid padding."};
  return decode_symbols(data, Alphabet::standard);
}

// Padding needs no check of its own here, as "=" is outside the alphabet.
Result<std::string> decode_base64url(std::string_view text) { return decode_symbols(text, Alphabet::url_safe); }

}  // namespace quesk::core
