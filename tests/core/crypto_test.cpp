/*
 * Runs the hash, signature, Base64 and hex functions against fixed expected values. The hash tests
 * push each input through a hasher in pieces of several sizes and compare the digest as hex text,
 * so one expected string serves every split. The signature test decodes hex into keys and
 * signatures, then alters the message, key, signature bytes or length. Both Base64 tests hand a
 * decoder and a table to one helper, which compares either the bytes or the exact error text.
 */
#include "core/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quesk::core {
namespace {

// One row for either hash: the name appears only in failure messages, and the digest must be
// lower-case hex because it is compared as text with lower_hex.
struct DigestCase {
  std::string name;
  std::string input;
  std::string digest;
};

// Published SHA-256 test vectors, and one longer than the 1 MiB pieces of the model check.
const std::vector<DigestCase> digest_cases = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"four blocks",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"two MiB and one a", std::string(2 * 1024 * 1024 + 1, 'a'),
     "16a429a1e5162fcf59e3079724763e9afafcef1e2c7f862571e9267b3d959113"},
};

// Two MiB and one byte in pieces of 1,048,576 makes two full updates and one of a single byte.
// Empty input makes no update at all, so finish runs on a fresh hasher.
std::string digest_in_pieces(std::string_view input, std::size_t piece) {
  Sha256 hasher;
  // The min is needed because remove_prefix past the end is undefined, while substr shortens the
  // last piece by itself.
  for (auto rest = input; !rest.empty(); rest.remove_prefix(std::min(piece, rest.size()))) {
    hasher.update(rest.substr(0, piece));
  }
  return lower_hex(hasher.finish());
}

TEST(Sha256Test, MatchesTheKnownDigestsWhateverThePieces) {
  // One piece, pieces across the 64-byte block boundary, and single bytes.
  const std::vector<std::size_t> piece_sizes = {SIZE_MAX, 1'048'576, 1000, 65, 64, 63, 7, 1};
  for (const auto& c : digest_cases) {
    for (const auto piece : piece_sizes) {
      EXPECT_EQ(digest_in_pieces(c.input, piece), c.digest) << c.name << " in pieces of " << piece;
    }
  }
}

TEST(Blake2b512Test, MatchesTheKnownDigestsWhateverThePieces) {
  const std::vector<DigestCase> cases = {
      {"empty", "",
       "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a685b1448b7"
       "55d56f701afe9be2ce"},
      {"abc", "abc",
       "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf192"
       "5ab92386edd4009923"},
  };
  for (const auto& c : cases) {
    // The second size is spelled std::size_t{1} because a braced list in a for loop needs elements
    // of one type.
    for (const std::size_t piece : {SIZE_MAX, std::size_t{1}}) {
      Blake2b512 hasher;
      for (auto rest = std::string_view(c.input); !rest.empty(); rest.remove_prefix(std::min(piece, rest.size()))) {
        hasher.update(rest.substr(0, piece));
      }
      EXPECT_EQ(lower_hex(hasher.finish()), c.digest) << c.name;
    }
  }
}

std::string from_hex(std::string_view hex) {
  std::string bytes;
  // Comparing i + 1 avoids the unsigned wrap that size() - 1 would give for empty text; "72"
  // yields the one byte 0x72.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

Ed25519PublicKey key_from_hex(std::string_view hex) {
  Ed25519PublicKey key{};
  const auto bytes = from_hex(hex);
  // std::copy checks no bounds, so the hex must not hold more bytes than the key; fewer would
  // leave zeros at the end.
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

TEST(Ed25519Test, AcceptsOnlyTheSignatureOfTheMessageByTheKey) {
  // RFC 8032, section 7.1, tests 1 and 2.
  const auto key1 = key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const auto signature1 = from_hex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
      "65"
      "5141438e7a100b");
  const auto key2 = key_from_hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
  const auto signature2 = from_hex(
      "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
      "b0"
      "0d291612bb0c00");
  const std::string message2 = from_hex("72");

  EXPECT_EQ(verify_ed25519(key1, "", signature1), SignatureCheck::valid);
  EXPECT_EQ(verify_ed25519(key2, message2, signature2), SignatureCheck::valid);

  EXPECT_EQ(verify_ed25519(key1, message2, signature1), SignatureCheck::mismatch) << "another message";
  EXPECT_EQ(verify_ed25519(key2, "", signature1), SignatureCheck::mismatch) << "another key";
  // Works on a copy, since the length checks below still need signature2 as it was. Flipping one
  // bit keeps the length, so only the content differs.
  auto flipped = signature2;
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  EXPECT_EQ(verify_ed25519(key2, message2, flipped), SignatureCheck::mismatch) << "a changed signature";
  // Signatures of 63 and 65 bytes must answer mismatch like a wrong one.
  EXPECT_EQ(verify_ed25519(key2, message2, signature2.substr(0, 63)), SignatureCheck::mismatch);
  EXPECT_EQ(verify_ed25519(key2, message2, signature2 + "x"), SignatureCheck::mismatch);
}

struct Base64Case {
  std::string text;
  std::string bytes;  // empty with `error` set: refused
  // Empty means decoding must succeed, so the row of three empty strings expects success with no
  // bytes.
  std::string error;
};

// ASSERT returns from this function, so it must be void, and a row that fails one skips the rows
// after it.
void expect_decodes(const auto& decode, const std::vector<Base64Case>& cases) {
  for (const auto& c : cases) {
    const auto decoded = decode(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
      EXPECT_EQ(*decoded, c.bytes) << c.text;
    } else {
      ASSERT_FALSE(decoded) << c.text;
      EXPECT_EQ(decoded.error(), c.error) << c.text;
    }
  }
}

// One byte fills 8 of the 12 bits in two symbols, and the 4 spare bits must be zero: "g" is 32
// (100000) and passes, "h" is 33 (100001) and is refused. The message gives the character code,
// 104, not that value.
TEST(Base64Test, StandardFormIsReadOnlyInItsCanonicalSpelling) {
  const std::vector<Base64Case> cases = {
      {"", "", ""},
      {"Zg==", "f", ""},
      {"Zm8=", "fo", ""},
      {"Zm9v", "foo", ""},
      {"+/+/", "\xfb\xff\xbf", ""},
      {"Zg", "", "Invalid input length."},
      {"Zg=", "", "Invalid input length."},
      {"Zh==", "", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "", "Invalid last symbol 57, offset 2."},
      {"Z===", "", "Invalid padding."},
      {"Zg=a", "", "Invalid padding."},
      {"Zm-v", "", "Invalid symbol 45, offset 2."},
      {"Zm9v\n", "", "Invalid input length."},
  };
  expect_decodes(decode_base64, cases);
}

// Without padding, "=" is just a symbol outside the alphabet. A lone "Z" carries 6 bits, too few
// for a byte, so its length is refused.
TEST(Base64Test, UrlFormHasNoPaddingAndNoSpareBits) {
  const std::vector<Base64Case> cases = {
      {"", "", ""},
      {"Zg", "f", ""},
      {"Zm8", "fo", ""},
      {"-_-_", "\xfb\xff\xbf", ""},
      {"Zg==", "", "Invalid symbol 61, offset 2."},
      {"Zh", "", "Invalid last symbol 104, offset 1."},
      {"Z", "", "Invalid input length."},
      {"+/+/", "", "Invalid symbol 43, offset 0."},
  };
  expect_decodes(decode_base64url, cases);
}

// Bytes below 0x10 keep their leading zero, as 0x05 gives "05".
TEST(LowerHexTest, WritesTwoLowerCaseDigitsPerByte) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x05, 0x0f, 0x10, 0xa0, 0xab, 0xff};
  EXPECT_EQ(lower_hex(bytes), "00050f10a0abff");
  EXPECT_EQ(lower_hex({}), "");
}

}  // namespace
}  // namespace quesk::core
