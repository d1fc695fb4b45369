// Reading the database's answer: every field of every block, and nothing that is not a
// whole run of blocks for the disc.
#include "cdclip/accuraterip/accuraterip_answer.h"

#include <gtest/gtest.h>

#include "testing/cdclip/database_file.h"

namespace tunecut::cdclip {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

const AccurateRipId disc{2, 0x04030201, 0x0000ff00, 0x9e11600b};

TEST(AccurateRipAnswer, ReadsEveryBlockLittleEndian) {
  const std::string file =
      database_file(disc, {{{7, 0xA1B2C3D4, 0x11223344}, {0, 0, 0}},
                           {{200, 0x01020304, 0xFFFFFFFF}, {1, 0x80000000, 5}}});
  // The head as the database writes it: the count, then the ids from their low byte.
  EXPECT_EQ(file.substr(0, 13),
            std::string("\x02\x01\x02\x03\x04\x00\xff\x00\x00\x0b\x60\x11\x9e", 13));
  const auto blocks = parse_answer(bytes_of(file));
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->size(), 2u);
  EXPECT_EQ((*blocks)[0].id, disc);
  EXPECT_EQ((*blocks)[1].id, disc);
  const AnswerTrack& t = (*blocks)[1].tracks[0];
  EXPECT_EQ(t.confidence, 200);
  EXPECT_EQ(t.sum, 0x01020304u);
  EXPECT_EQ(t.sector_450_sum, 0xFFFFFFFFu);
  EXPECT_EQ((*blocks)[1].tracks[1].sum, 0x80000000u);
  EXPECT_EQ((*blocks)[0].tracks[0].sum, 0xA1B2C3D4u);
}

TEST(AccurateRipAnswer, AnythingButWholeBlocksIsNoAnswer) {
  const std::string whole = database_file(disc, {{{7, 1, 2}, {3, 4, 5}}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"a head cut short", whole.substr(0, 12)},
      {"a track cut short", whole.substr(0, whole.size() - 1)},
      {"a second block cut short", whole + whole.substr(0, 20)},
      {"a byte more", whole + "x"},
      {"a block of no tracks", std::string(13, '\0')},
      {"a web page", "<html><body>Not here</body></html>\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_answer(bytes_of(c.bytes))) << c.what;
}

TEST(AccurateRipAnswer, BlocksOfAnotherDiscAreLeftOut) {
  AccurateRipId other = disc;
  other.id2 += 1;
  const std::string mixed = database_file(other, {{{9, 1, 0}, {9, 2, 0}}}) +
                            database_file(disc, {{{4, 3, 0}, {4, 4, 0}}});
  const DatabaseAnswer answer = answer_for_disc(disc, bytes_of(mixed));
  EXPECT_EQ(answer.state, DatabaseState::found);
  ASSERT_EQ(answer.blocks.size(), 1u);
  EXPECT_EQ(answer.blocks[0].tracks[0].sum, 3u);

  // Only another disc's blocks, or bytes that are no answer: nothing came from the
  // database for this disc.
  EXPECT_EQ(answer_for_disc(other, bytes_of(database_file(disc, {{{4, 3, 0}, {4, 4, 0}}}))).state,
            DatabaseState::unreachable);
  EXPECT_EQ(answer_for_disc(disc, bytes_of("garbage")).state, DatabaseState::unreachable);
}

}  // namespace
}  // namespace tunecut::cdclip
