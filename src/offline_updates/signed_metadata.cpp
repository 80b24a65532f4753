/*
 * Checks the signed update token and decides whether its claims fit this build.
 * parse_release_key_map turns a JSON text into keys by id; verify_signed_token picks one of them
 * by the header's kid, checks the Ed25519 signature and hands back the claims. A verified token
 * may still be expired or meant for another target, so claims_name_this_build has to follow before
 * the claims are relied on.
 */
#include "offline_updates/signed_metadata.h"

#include <algorithm>

#include "core/json_record.h"
#include "core/unicode.h"

namespace quesk::offline_updates {

namespace {

struct TokenHeader {
  std::string alg;
  std::string typ;
  std::string kid;

  static const auto& record() {
    static const auto r =
        json::record<TokenHeader>("TokenHeader",  //
                                  json::field("alg", &TokenHeader::alg), json::field("typ", &TokenHeader::typ),
                                  json::field("kid", &TokenHeader::kid));
    return r;
  }
};

// Exactly the three members, each once, each a text.
std::optional<TokenHeader> read_header(std::string_view text) {
  auto header = json::read_from_bytes<TokenHeader>(text);
  const auto value = json::parse_value(text);
  // The record reading gives the fields; the plain value serves to count the members, so a fourth
  // one refuses the header.
  if (!header || !value || !value->is_object() || value->size() != 3) return std::nullopt;
  return std::move(*header);
}

bool text_claim_is(const json::Value& claims, const char* name, std::string_view expected) {
  const auto member = claims.find(name);
  return member != claims.end() && member->is_string() && member->get_ref<const std::string&>() == expected;
}

}  // namespace

Result<core::Ed25519PublicKey> decode_release_public_key(std::string_view key_text) {
  auto bytes = core::decode_base64(key_text);
  if (!bytes) return Error{bytes.error()};
  // The copy below writes every byte into a 32-byte array, so the length has to be settled first.
  if (bytes->size() != 32) return Error{"Invalid release public key."};
  core::Ed25519PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

Result<ReleaseKeyMap> parse_release_key_map(std::string_view text) {
  auto keys = json::parse_value(text);
  if (!keys) return Error{keys.error()};
  if (!keys->is_object()) return Error{"The release key map is not a JSON object."};
  ReleaseKeyMap map;
  for (const auto& [id, key_text] : keys->items()) {
    // One bad entry fails the whole map. An empty object gives an empty map, with which
    // verify_signed_token finds no key and answers untrusted.
    if (!key_text.is_string()) return Error{"The release key " + id + " is not a text."};
    auto key = decode_release_public_key(key_text.get_ref<const std::string&>());
    if (!key) return Error{key.error()};
    map.emplace(id, *key);
  }
  return map;
}

std::string token_error_text(TokenError error) {
  return error == TokenError::unreadable ? "The update metadata could not be read."
                                         : "The update metadata is not signed by a trusted release key.";
}

Outcome<json::Value, TokenError> verify_signed_token(std::string_view token, const ReleaseKeyMap& keys) {
  using enum TokenError;
  if (token.size() > max_token_bytes) return unreadable;
  // Exactly two dots make three segments, so both finds below succeed. In "a.b.c" the dots are at
  // 1 and 3, and the payload is 3 - 1 - 1 = 1 character, starting at 2.
  if (std::count(token.begin(), token.end(), '.') != 2) return unreadable;
  const auto first_dot = token.find('.');
  const auto second_dot = token.find('.', first_dot + 1);
  const auto header_segment = token.substr(0, first_dot);
  const auto payload_segment = token.substr(first_dot + 1, second_dot - first_dot - 1);
  const auto signature_segment = token.substr(second_dot + 1);

  const auto header_text = core::decode_base64url(header_segment);
  if (!header_text) return unreadable;
  const auto header = read_header(*header_text);
  // The algorithm is fixed here; the header must name it and cannot choose another.
  if (!header || header->alg != "EdDSA" || header->typ != "JWT") return unreadable;
  // The kid is not verified yet, but all it can do is select among the given keys.
  const auto key = keys.find(header->kid);
  if (key == keys.end()) return untrusted;

  const auto signature = core::decode_base64url(signature_segment);
  if (!signature) return unreadable;
  if (signature->size() != 64) return untrusted;
  // The signature covers the encoded text up to the second dot, not the decoded bytes.
  const auto signed_text = token.substr(0, second_dot);
  if (core::verify_ed25519(key->second, signed_text, *signature) != core::SignatureCheck::valid) return untrusted;

  // The payload is decoded and parsed only once the signature holds.
  const auto payload = core::decode_base64url(payload_segment);
  if (!payload) return unreadable;
  auto claims = json::parse_value(*payload);
  if (!claims) return unreadable;
  return std::move(*claims);
}

bool claims_name_this_build(const json::Value& claims, std::string_view platform, std::string_view architecture,
                            std::uint64_t now_ms) {
  if (!claims.is_object()) return false;
  const std::string channel = std::string(edition) + "-stable";
  if (!text_claim_is(claims, "iss", "quesk") || !text_claim_is(claims, "aud", "quesk-updater") ||
      !text_claim_is(claims, "edition", edition) || !text_claim_is(claims, "channel", channel) ||
      !text_claim_is(claims, "platform", platform) || !text_claim_is(claims, "architecture", architecture)) {
    return false;
  }
  // Unix seconds written as a plain non-negative integer: no fraction, no exponent, no sign.
  const auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number_integer()) return false;
  // A negative value has to go before the unsigned reading below, which would turn -1 into a huge
  // time.
  if (!exp->is_number_unsigned() && exp->get<std::int64_t>() < 0) return false;
  // An exp of 100 holds up to a now_ms of 99999; at 100000 the division gives 100 and the token
  // has expired.
  return exp->get<std::uint64_t>() > now_ms / 1000;
}

std::string release_notes(const json::Value& claims) {
  const auto notes = claims.find("notes");
  if (notes == claims.end() || !notes->is_string()) return {};
  return std::string(core::trim_white_space(notes->get_ref<const std::string&>()));
}

}  // namespace quesk::offline_updates
