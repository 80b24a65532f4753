/*
 * Decodes minisign public keys and package signatures and checks a signature against a key. Both
 * readers undo two layers of base64, first the file as a whole and then its inner lines, and check
 * lengths before cutting fields out. verify_minisign takes their results with the package data or
 * its digest, and succeeds when both the package signature and the one over the trusted comment
 * hold.
 */
#include "offline_updates/minisign.h"

#include <algorithm>
#include <vector>

#include "core/unicode.h"

namespace quesk::offline_updates {

namespace {

constexpr const char* unreadable_key_text = "The updater public key could not be read.";
constexpr const char* unreadable_signature_text = "The update package signature could not be read.";
constexpr const char* mismatch_text = "The update package signature did not verify.";

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view base64_key_file) {
  const auto file = core::decode_base64(base64_key_file);
  if (!file) return Error{unreadable_key_text};
  const auto lines = core::split_lines(*file);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return Error{unreadable_key_text};
  const auto bytes = core::decode_base64(lines[1]);
  // 42 bytes are the 2-byte algorithm mark, an 8-byte key id and the 32-byte key, hence the
  // offsets 2 and 10 below.
  if (!bytes || bytes->size() != 42 || !bytes->starts_with("Ed")) return Error{unreadable_key_text};
  MinisignKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view base64_signature_file) {
  const auto file = core::decode_base64(base64_signature_file);
  if (!file) return Error{unreadable_signature_text};
  const auto lines = core::split_lines(*file);
  constexpr std::string_view trusted_prefix = "trusted comment: ";
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix)) {
    return Error{unreadable_signature_text};
  }
  const auto signature = core::decode_base64(lines[1]);
  const auto global = core::decode_base64(lines[3]);
  // 74 is 2 + 8 + 64: mark, key id, signature.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return Error{unreadable_signature_text};
  }
  const auto algorithm = signature->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return Error{unreadable_signature_text};
  MinisignSignature out;
  out.prehashed = algorithm == "ED";
  std::copy_n(signature->begin() + 2, 8, out.key_id.begin());
  out.signature = signature->substr(10);
  // Only the prefix goes; the rest must stay byte for byte, as the global signature covers it.
  out.trusted_comment = lines[2].substr(trusted_prefix.size());
  out.global_signature = *global;
  return out;
}

Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature, const SignedData& data) {
  // Comparing ids gives a clearer message for a wrong key; the proof lies in the signature checks
  // below.
  if (key.key_id != signature.key_id) return Error{"The update package was signed with another key."};
  const auto message = signature.prehashed ? data.blake2b512 : data.data;
  if (core::verify_ed25519(key.key, message, signature.signature) != core::SignatureCheck::valid) {
    return Error{mismatch_text};
  }
  // The joined text is the bare 64-byte signature, without mark and key id, followed by the
  // comment, which ties the comment to this one signature.
  if (core::verify_ed25519(key.key, signature.signature + signature.trusted_comment, signature.global_signature) !=
      core::SignatureCheck::valid) {
    return Error{mismatch_text};
  }
  return {};
}

}  // namespace quesk::offline_updates
