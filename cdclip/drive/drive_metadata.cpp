// Asks a drive through libcdio for the disc's MCN, ISRCs, flags and CD-TEXT.
#include "cdclip/drive/drive_metadata.h"

#include <cdio/cdtext.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace tunecut::cdclip {
namespace {

// Gathers a disc's catalog number, ISRCs, track flags and CD-TEXT through libcdio into one
// DiscMetadata, where an absent text or a malformed code becomes an empty string. Strings the
// library hands over are copied and then released with cdio_free, while CD-TEXT strings are copied
// and left to the library. The two code checks also serve the decoder of kept entries, so a code
// accepted here is accepted there.
struct FreeText {
  void operator()(char* p) const { cdio_free(p); }
};

// Takes ownership of `text` and frees it once the copy is made; null gives an empty string.
std::string taken(char* text) {
  const std::unique_ptr<char, FreeText> owner(text);
  return text ? std::string(text) : std::string();
}

// True for an empty text as well, so the callers check the length first.
bool all_of_set(std::string_view text, std::string_view set) {
  return text.find_first_not_of(set) == std::string_view::npos;
}

std::string text_of(const cdtext_t* cdtext, cdtext_field_t field, int track) {
  if (!cdtext) return {};
  const char* text = cdtext_get_const(cdtext, field, static_cast<track_t>(track));
  return text ? std::string(text) : std::string();
}

}  // namespace

std::string valid_catalog(std::string_view code) {
  // Thirteen zeros are well formed but name no disc, so they count as no catalog number.
  if (code.size() != 13 || !all_of_set(code, "0123456789") || all_of_set(code, "0")) return {};
  return std::string(code);
}

std::string valid_isrc(std::string_view code) {
  if (code.size() != 12 || !all_of_set(code, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") ||
      all_of_set(code, "0"))
    return {};
  return std::string(code);
}

DiscMetadata read_drive_metadata(CdIo_t* cdio, int first, int last) {
  DiscMetadata metadata;
  metadata.catalog = valid_catalog(taken(cdio_get_mcn(cdio)));
  const cdtext_t* cdtext = cdio_get_cdtext(cdio);  // libcdio keeps it with the disc
  metadata.title = text_of(cdtext, CDTEXT_FIELD_TITLE, 0);
  metadata.performer = text_of(cdtext, CDTEXT_FIELD_PERFORMER, 0);
  metadata.songwriter = text_of(cdtext, CDTEXT_FIELD_SONGWRITER, 0);
  for (int number = first; number <= last; ++number) {
    const auto t = static_cast<track_t>(number);
    // Data tracks get no entry in the map.
    if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) continue;
    // Creates the entry even if each answer below is empty, so an audio track is listed all the
    // same.
    TrackMetadata& track = metadata.tracks[number];
    track.isrc = valid_isrc(taken(cdio_get_track_isrc(cdio, t)));
    // Compared with TRUE because libcdio can also answer that a flag is unknown or failed to read;
    // both become false.
    track.pre_emphasis = cdio_get_track_preemphasis(cdio, t) == CDIO_TRACK_FLAG_TRUE;
    track.copy_permitted = cdio_get_track_copy_permit(cdio, t) == CDIO_TRACK_FLAG_TRUE;
    track.title = text_of(cdtext, CDTEXT_FIELD_TITLE, number);
    track.performer = text_of(cdtext, CDTEXT_FIELD_PERFORMER, number);
    track.songwriter = text_of(cdtext, CDTEXT_FIELD_SONGWRITER, number);
  }
  return metadata;
}

}  // namespace tunecut::cdclip
