#pragma once
// Package signatures in the minisign form the release process makes: the
// public key and the signature are each carried as base64 of their text files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/crypto.h"
#include "core/result.h"

namespace quesk::offline_updates {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  core::Ed25519PublicKey key{};
};

// Base64 of the two-line public key file.
Result<MinisignKey> read_minisign_key(std::string_view base64_key_file);

struct MinisignSignature {
  bool prehashed = false;  // "ED": over the BLAKE2b-512 of the data; "Ed": over the data itself
  std::array<std::uint8_t, 8> key_id{};
  std::string signature;  // 64 bytes
  std::string trusted_comment;
  std::string global_signature;  // 64 bytes, over the signature and the trusted comment
};

// Base64 of the four-line .minisig file.
Result<MinisignSignature> read_minisign_signature(std::string_view base64_signature_file);

// The signed message of `signature`: the data itself, or its BLAKE2b-512 digest.
struct SignedData {
  std::string_view data;  // the whole data, needed only for the legacy form
  std::string_view blake2b512;
};

Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature, const SignedData& data);

}  // namespace quesk::offline_updates
