// The AccurateRip database's file for a generated disc, as the tests' server hands it out:
// the disc's table of contents and id from the image layout, the sums that a copy of
// each track gives, and the bytes of blocks made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_answer.h"
#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/track_sums.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {

// The tracks one after the other from sector 0, the lead-out after the last, as a disc
// image of the layout holds them; data tracks after the audio 11400 sectors further on,
// in a second session.
DiscToc generated_disc_toc(const DiscImageLayout& layout);

// The sums of every track as a copy gives them (none for a data track).
std::vector<Sums> generated_disc_sums(const DiscImageLayout& layout);

enum class SumVersion { v1, v2 };

// A block as the database keeps it: a slot for each of the first N tracks of the table of
// contents (N the audio track count), holding the audio track's sum of `version` with
// `confidence`, and nothing for a data track.
std::vector<AnswerTrack> pressing(const DiscToc& toc, const std::vector<Sums>& sums,
                                  SumVersion version, std::uint8_t confidence);

// The bytes of the blocks, each headed by `id`.
std::string database_file(const AccurateRipId& id,
                          const std::vector<std::vector<AnswerTrack>>& blocks);

// A drive of the drive offset list: its name as the list writes it ('VENDOR - MODEL'), cut
// at 32 bytes, and its offset as the 16 bits of the record hold it.
struct ListedDrive {
  std::string name;
  int offset = 0;
};

// The drive offset list's file: a record of 69 bytes for each drive (drive_offset_list.h),
// the bytes after the name filled with what the list does not say here.
std::string drive_offset_list_file(const std::vector<ListedDrive>& drives);

}  // namespace tunecut::cdclip
