// Reads a TOC file's CD_TEXT blocks and gathers its disc's metadata.
#include "cdclip/formats/toc_metadata.h"

#include <optional>
#include <vector>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

// Turns a CD_TEXT block into a flat list of tokens, then walks the list by brace depth to pick the
// title, performer and songwriter of one language. toc_metadata runs that reading once on the
// disc's block and once on each track's, and joins the results with the catalog number, ISRCs and
// flags that the TOC reader has already parsed. Nothing is shared between calls, and a block
// without a language gives empty texts.
struct BlockToken {
  enum Kind { word, string, open, close } kind = word;
  std::string text;
};

// The block's words, strings (backslash escapes undone), and braces.
std::vector<BlockToken> block_tokens(std::string_view block) {
  std::vector<BlockToken> tokens;
  std::size_t i = 0;
  while (i < block.size()) {
    const char c = block[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':') {
      ++i;
    } else if (c == '{' || c == '}') {
      tokens.push_back({c == '{' ? BlockToken::open : BlockToken::close, std::string(1, c)});
      ++i;
    } else if (c == '"') {
      BlockToken token{BlockToken::string, {}};
      for (++i; i < block.size() && block[i] != '"'; ++i) {
        // Takes the character after a backslash as it is, so an escaped quote does not end the
        // string: "a\"b" gives a"b.
        if (block[i] == '\\' && i + 1 < block.size()) ++i;
        token.text += block[i];
      }
      ++i;
      tokens.push_back(std::move(token));
    } else {
      BlockToken token{BlockToken::word, {}};
      // The characters that stop a word must be the ones handled by the branches above. One that
      // stopped a word but had no branch would leave i where it is and loop forever.
      while (i < block.size() &&
             std::string_view(" \t\r\n,:{}\"").find(block[i]) == std::string_view::npos)
        token.text += block[i++];
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

}  // namespace

CdText read_cd_text(std::string_view block) {
  const std::vector<BlockToken> tokens = block_tokens(block);
  std::optional<CdText> first;
  std::optional<CdText> language_zero;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const BlockToken& token = tokens[i];
    if (token.kind == BlockToken::open) ++depth;
    if (token.kind == BlockToken::close) --depth;
    // LANGUAGE n { ... } directly inside CD_TEXT { }.
    if (depth != 1 || token.kind != BlockToken::word || token.text != "LANGUAGE" ||
        i + 2 >= tokens.size() || tokens[i + 2].kind != BlockToken::open)
      continue;
    CdText text;
    // Compared as text, before the loop below moves on into the language's items.
    const bool is_zero = tokens[i + 1].text == "0";
    std::size_t k = i + 3;
    for (int inner = 1; k < tokens.size() && inner > 0; ++k) {
      const BlockToken& item = tokens[k];
      if (item.kind == BlockToken::open) ++inner;
      if (item.kind == BlockToken::close) --inner;
      // Only a word directly followed by a string counts, at the language's own level. SIZE_INFO {
      // 1, 1 } is passed over because a brace follows the name and its numbers lie at level 2.
      if (inner != 1 || item.kind != BlockToken::word || k + 1 >= tokens.size() ||
          tokens[k + 1].kind != BlockToken::string)
        continue;
      if (item.text == "TITLE") text.title = tokens[k + 1].text;
      if (item.text == "PERFORMER") text.performer = tokens[k + 1].text;
      if (item.text == "SONGWRITER") text.songwriter = tokens[k + 1].text;
    }
    if (!first) first = text;
    if (is_zero && !language_zero) language_zero = text;
    // k is already past the language's closing brace, so the outer ++i resumes right after it.
    // Both of its braces are skipped, which leaves depth at 1 for the next LANGUAGE.
    i = k - 1;
  }
  // One language is taken whole: a title missing from LANGUAGE 0 stays empty even if another
  // language has one.
  return language_zero ? *language_zero : first.value_or(CdText{});
}

DiscMetadata toc_metadata(const TocFile& toc) {
  DiscMetadata metadata;
  metadata.catalog = toc.catalog;
  const CdText disc = read_cd_text(toc.cd_text);
  metadata.title = disc.title;
  metadata.performer = disc.performer;
  metadata.songwriter = disc.songwriter;
  for (std::size_t t = 0; t < toc.tracks.size(); ++t) {
    const TocTrack& track = toc.tracks[t];
    const CdText text = read_cd_text(track.cd_text);
    // The values go in by position, and the two flags at the end could be swapped without a
    // compile error.
    TrackMetadata out{sys::to_upper_ascii(track.isrc),
                      text.title,
                      text.performer,
                      text.songwriter,
                      track.pre_emphasis,
                      track.copy_permitted};
    // Keyed from 1, and set for a track without CD-TEXT too, so its ISRC and flags are kept.
    metadata.tracks[static_cast<int>(t) + 1] = std::move(out);
  }
  return metadata;
}

}  // namespace tunecut::cdclip
