#include "core/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quesk::core {
namespace {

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

std::string digest_in_pieces(std::string_view input, std::size_t piece) {
  Sha256 hasher;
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

TEST(LowerHexTest, WritesTwoLowerCaseDigitsPerByte) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x05, 0x0f, 0x10, 0xa0, 0xab, 0xff};
  EXPECT_EQ(lower_hex(bytes), "00050f10a0abff");
  EXPECT_EQ(lower_hex({}), "");
}

}  // namespace
}  // namespace quesk::core
