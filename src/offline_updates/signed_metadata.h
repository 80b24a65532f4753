#pragma once
// The update service's signed statement about the release it offers: a
// compact token signed with Ed25519 by a key of the built-in release key map,
// and the rules by which its claims must name this build.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/crypto.h"
#include "core/json.h"
#include "core/result.h"

namespace quesk::offline_updates {

using ReleaseKeyMap = std::map<std::string, core::Ed25519PublicKey>;

// A JSON object of key ids to standard base64 of 32-byte Ed25519 keys.
Result<ReleaseKeyMap> parse_release_key_map(std::string_view text);
Result<core::Ed25519PublicKey> decode_release_public_key(std::string_view key_text);

enum class TokenError { unreadable, untrusted };
std::string token_error_text(TokenError error);

inline constexpr std::size_t max_token_bytes = 16'384;

// header.payload.signature, base64url without padding; the claims when the
// signature by the key the header names verifies.
Outcome<json::Value, TokenError> verify_signed_token(std::string_view token, const ReleaseKeyMap& keys);

// iss, aud, edition, channel, platform, architecture and exp, in this order.
bool claims_name_this_build(const json::Value& claims, std::string_view platform, std::string_view architecture,
                            std::uint64_t now_ms);

// The `notes` claim trimmed; empty when absent, not a text or blank.
std::string release_notes(const json::Value& claims);

inline constexpr std::string_view edition = "offline";
inline constexpr const char* target_refused_text = "The update metadata is expired or names another target.";

}  // namespace quesk::offline_updates
