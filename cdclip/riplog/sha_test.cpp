// SHA-256 and SHA-1 against the published test vectors, SHA-256 fed in uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "cdclip/riplog/sha1.h"
#include "cdclip/riplog/sha256.h"

namespace tunecut::cdclip {
namespace {

// Compares the digests of both hashes, as lowercase hex, with the known ones for four messages,
// from the empty text to a million bytes. The SHA-256 object prints its own hex, while sha1
// returns raw bytes that the helper here turns into two digits each. SHA-256 takes each message
// again in several piece sizes, since it keeps state between calls; sha1 gets the whole text at
// once.
std::string hex(const std::array<std::uint8_t, 20>& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    text += two;
  }
  return text;
}

// 56 bytes: with the padding byte and the 8-byte length that makes 65, one more than a 64-byte
// block holds, so the padding spills into a second block.
const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

TEST(Sha256, GivesThePublishedDigestsWhateverPiecesItIsFedIn) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {two_blocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [message, digest] : cases) {
    // The sizes fall around the 64-byte block: 63 leaves it one short, 64 fills it exactly, 65
    // runs one byte over.
    for (const std::size_t piece : {std::size_t{1000000}, std::size_t{1}, std::size_t{63},
                                    std::size_t{64}, std::size_t{65}}) {
      Sha256 hash;
      // The empty message never enters this loop, so its digest comes from a hash that was fed
      // nothing.
      for (std::size_t at = 0; at < message.size(); at += piece)
        hash.add(std::string_view(message).substr(at, piece));
      EXPECT_EQ(hash.hex(), digest) << message.size() << " bytes in pieces of " << piece;
    }
  }
  // The digest so far leaves the hash open to more.
  Sha256 hash;
  hash.add("ab");
  (void)hash.hex();
  hash.add("c");
  EXPECT_EQ(hash.hex(), cases[1].second);
}

TEST(Sha1, GivesThePublishedDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {two_blocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [message, digest] : cases) EXPECT_EQ(hex(sha1(message)), digest);
}

}  // namespace
}  // namespace tunecut::cdclip
