/*
 * Checks how release keys are read, how a signed token is accepted or refused, and which claims
 * count as an offer for this build. The token cases sign with real Ed25519 keys from fixed seeds,
 * so a case can break one thing while the signature still holds, or the reverse. good_claims() is
 * the accepted starting point that the cases copy and spoil. Two refusals are kept apart:
 * unreadable for a token whose form is wrong, untrusted for a well-formed one whose key or
 * signature does not hold.
 */
#include "offline_updates/signed_metadata.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "token_support.h"

namespace quesk::offline_updates {
namespace {

using namespace testing;

// The extra half second matters: exp counts whole seconds, so an exp equal to now_ms / 1000 has
// already passed by 500 ms.
constexpr std::uint64_t now_ms = 1'800'000'000'500;

// exp lies 100 seconds past the clock's whole second, so the claims are valid at now_ms. The
// blanks around the notes are there for the trimming test.
json::Value good_claims() {
  return {{"iss", "quesk"},        {"aud", "quesk-updater"},   {"edition", "offline"}, {"channel", "offline-stable"},
          {"platform", "linux"},   {"architecture", "x86_64"}, {"exp", 1'800'000'100}, {"version", "1.0.5"},
          {"notes", "  Faster.  "}};
}

TEST(ReleaseKeyMapTest, ReadsThirtyTwoByteKeysOnly) {
  const SigningKey key(1);
  auto map = parse_release_key_map(key_map(key));
  ASSERT_TRUE(map) << map.error();
  ASSERT_TRUE(map->contains("prod-v1"));

  // Without its first byte the key is 31 bytes, still proper base64 of 44 characters, so the
  // refusal is about the key's length and not its encoding.
  EXPECT_EQ(parse_release_key_map(R"({"prod-v1":")" + base64(key.public_key().substr(1)) + R"("})").error(),
            "Invalid release public key.");
  // Eleven characters are not a multiple of four, so the length is reported before the characters
  // outside the alphabet.
  EXPECT_EQ(parse_release_key_map(R"({"prod-v1":"not base64!"})").error(), "Invalid input length.");
  EXPECT_FALSE(parse_release_key_map(R"(["prod-v1"])"));
}

struct TokenCase {
  std::string name;
  std::function<std::string(const SigningKey& key)> make;
  std::optional<TokenError> error;  // none: the claims are read
};

std::string payload_of(const json::Value& claims) { return base64url(json::write_value(claims)); }

// A token of exactly `size` bytes: its claims padded, and blanks before the
// header where base64 steps over the length.
std::string token_of_size(const SigningKey& key, std::size_t size) {
  // The header's 43 bytes encode to 58 characters, and one blank makes that 59. Unpadded base64
  // never has a length of 4n + 1, so padding the claims alone skips some totals; a header one
  // character longer reaches them.
  for (std::size_t blanks = 0; blanks < 3; ++blanks) {
    const auto header = base64url(std::string(blanks, ' ') + R"({"alg":"EdDSA","typ":"JWT","kid":"prod-v1"})");
    auto claims = good_claims();
    // For 16384 the search starts at a pad of 11288, somewhat below the answer, because the
    // header, the signature and the other claims take up less than the 1000 bytes left out.
    for (std::size_t pad = size * 3 / 4 - 1000; pad < size; ++pad) {
      claims["pad"] = std::string(pad, 'p');
      const auto made = token(key, header, payload_of(claims));
      if (made.size() == size) return made;
      // The token never shrinks as the pad grows, so once past the target this header can't match
      // any more.
      if (made.size() > size) break;
    }
  }
  throw std::runtime_error("no token of that size");
}

TEST(SignedTokenTest, ReadsOnlyWellFormedTokensSignedByAKnownKey) {
  const SigningKey key(1), stranger(2);
  const auto keys = *parse_release_key_map(key_map(key));
  const auto payload = payload_of(good_claims());
  using enum TokenError;
  // Most spoiled forms are signed after the damage, so their signature is true and the form alone
  // has to cause the refusal. The two size cases put the limit at 16384 bytes, inclusive.
  const std::vector<TokenCase> cases = {
      {"signed", [&](const SigningKey& k) { return token(k, header_segment(), payload); }, std::nullopt},
      {"16384 bytes", [&](const SigningKey& k) { return token_of_size(k, 16'384); }, std::nullopt},
      {"16385 bytes", [&](const SigningKey& k) { return token_of_size(k, 16'385); }, unreadable},
      {"two segments", [&](const SigningKey&) { return header_segment() + "." + payload; }, unreadable},
      {"four segments", [&](const SigningKey& k) { return token(k, header_segment(), payload) + ".x"; }, unreadable},
      {"padded header", [&](const SigningKey& k) { return token(k, header_segment() + "=", payload); }, unreadable},
      {"plus in header",
       [&](const SigningKey& k) {
         auto header = header_segment();
         header[3] = '+';
         return token(k, header, payload);
       },
       unreadable},
      {"slash in signature",
       [&](const SigningKey& k) {
         auto made = token(k, header_segment(), payload);
         // The slash also spoils the signature, yet the answer is unreadable and not untrusted:
         // the base64url alphabet is checked before the signature is.
         made.back() = '/';
         return made;
       },
       unreadable},
      {"padded payload", [&](const SigningKey& k) { return token(k, header_segment(), payload + "="); }, unreadable},
      {"extra header member",
       [&](const SigningKey& k) {
         return token(k, base64url(R"({"alg":"EdDSA","typ":"JWT","kid":"prod-v1","cty":"x"})"), payload);
       },
       unreadable},
      {"header member twice",
       [&](const SigningKey& k) {
         return token(k, base64url(R"({"alg":"EdDSA","alg":"EdDSA","typ":"JWT","kid":"prod-v1"})"), payload);
       },
       unreadable},
      {"lower-case alg",
       [&](const SigningKey& k) {
         return token(k, base64url(R"({"alg":"eddsa","typ":"JWT","kid":"prod-v1"})"), payload);
       },
       unreadable},
      {"lower-case typ",
       [&](const SigningKey& k) {
         return token(k, base64url(R"({"alg":"EdDSA","typ":"jwt","kid":"prod-v1"})"), payload);
       },
       unreadable},
      {"text after the header",
       [&](const SigningKey& k) {
         return token(k, base64url(R"({"alg":"EdDSA","typ":"JWT","kid":"prod-v1"} x)"), payload);
       },
       unreadable},
      {"unknown kid", [&](const SigningKey& k) { return token(k, header_segment("prod-v2"), payload); }, untrusted},
      {"another signer", [&](const SigningKey&) { return token(stranger, header_segment(), payload); }, untrusted},
      {"payload changed after signing",
       [&](const SigningKey& k) {
         const auto made = token(k, header_segment(), payload);
         auto changed = good_claims();
         changed["version"] = "9.9.9";
         // The substring from the last dot keeps that dot, so the old signature follows the new
         // payload unchanged.
         return header_segment() + "." + payload_of(changed) + made.substr(made.rfind('.'));
       },
       untrusted},
      {"63-byte signature",
       [&](const SigningKey& k) {
         const auto text = header_segment() + "." + payload;
         // 63 bytes encode to 84 valid base64url characters, so the form holds and the signature
         // check has to refuse the length.
         return text + "." + base64url(k.sign(text).substr(0, 63));
       },
       untrusted},
      {"65-byte signature",
       [&](const SigningKey& k) {
         const auto text = header_segment() + "." + payload;
         return text + "." + base64url(k.sign(text) + "x");
       },
       untrusted},
      {"empty payload, signed", [&](const SigningKey& k) { return token(k, header_segment(), ""); }, unreadable},
      {"empty payload, not signed",
       [&](const SigningKey& k) { return header_segment() + ".." + base64url(k.sign("other")); }, untrusted},
  };
  for (const auto& c : cases) {
    const auto made = c.make(key);
    const auto claims = verify_signed_token(made, keys);
    if (!c.error) {
      ASSERT_TRUE(claims) << c.name << ": " << token_error_text(claims.error());
      EXPECT_EQ((*claims)["version"], "1.0.5") << c.name;
    } else {
      ASSERT_FALSE(claims) << c.name;
      EXPECT_EQ(claims.error(), *c.error) << c.name;
    }
  }
}

TEST(ClaimRulesTest, AcceptOnlyClaimsNamingThisBuildBeforeTheyExpire) {
  struct Case {
    std::string name;
    std::function<void(json::Value&)> change;
    bool accepted;
  };
  // Each change is applied to fresh claims. Read as unsigned, an exp of -5 would become a time far
  // ahead, so the sign has to be respected; 1.7e9 is a floating-point value and also lies before
  // the clock's 1.8e9 seconds.
  const std::vector<Case> cases = {
      {"as made", [](json::Value&) {}, true},
      {"exp one second ahead", [](json::Value& c) { c["exp"] = now_ms / 1000 + 1; }, true},
      {"exp now", [](json::Value& c) { c["exp"] = now_ms / 1000; }, false},
      {"exp as 1.7e9", [](json::Value& c) { c["exp"] = 1.7e9; }, false},
      {"exp negative", [](json::Value& c) { c["exp"] = -5; }, false},
      {"exp as text", [](json::Value& c) { c["exp"] = "1800000100"; }, false},
      {"no exp", [](json::Value& c) { c.erase("exp"); }, false},
      {"another channel", [](json::Value& c) { c["channel"] = "offline-beta"; }, false},
      {"windows", [](json::Value& c) { c["platform"] = "windows"; }, false},
      {"another processor", [](json::Value& c) { c["architecture"] = "aarch64"; }, false},
      {"another issuer", [](json::Value& c) { c["iss"] = "other"; }, false},
      {"another audience", [](json::Value& c) { c["aud"] = "browser"; }, false},
      {"another edition", [](json::Value& c) { c["edition"] = "subscription"; }, false},
      {"issuer not text", [](json::Value& c) { c["iss"] = 1; }, false},
      {"not an object", [](json::Value& c) { c = json::Value::array(); }, false},
  };
  for (const auto& c : cases) {
    auto claims = good_claims();
    c.change(claims);
    EXPECT_EQ(claims_name_this_build(claims, "linux", "x86_64", now_ms), c.accepted) << c.name;
  }
}

TEST(ClaimRulesTest, TrimsTheReleaseNotes) {
  EXPECT_EQ(release_notes(good_claims()), "Faster.");
  EXPECT_EQ(release_notes({{"notes", " \n\t \r\n"}}), "");
  // Notes that are not text, or are absent, give an empty string and no failure.
  EXPECT_EQ(release_notes({{"notes", 3}}), "");
  EXPECT_EQ(release_notes(json::Value::object()), "");
}

}  // namespace
}  // namespace quesk::offline_updates
