// The fake CD drive's answers to MMC commands, and its reading of audio with the faults
// of its configuration.
#include "testing/fake_drive/drive_model.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "testing/fake_drive/cd_text_packs.h"
#include "testing/fake_drive/q_frames.h"

namespace tunecut::testing {
namespace {

// Answers SCSI commands as a CD drive would, from a configuration and a source of disc bytes. One
// entry point picks a handler by operation code; the handlers that describe the drive or disc
// build their whole reply and cut it to the space the caller allows. The audio reads meet in one
// method, which checks the range, tries the cache, goes to the disc if needed and lays out audio,
// C2 and Q for each sector. Faults are drawn from the seed and running counters, so the same
// commands in the same order give the same results. Cache, counters and block size carry over
// between commands.
constexpr std::int32_t lead_in_sectors = 150;
constexpr std::int32_t lead_out_overread_sectors = 100;
constexpr std::uint16_t profile_cd_rom = 0x0008;

// Turns neighbouring inputs, such as successive command numbers, into unrelated values, while
// equal inputs always give equal ones.
std::uint64_t mix(std::uint64_t x) {  // splitmix64
  // Without this addition, an input of 0 would come out as 0.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Rounds down also below zero, for a positive b. Read offsets, jitter and the lead-in give
// negative samples: with 588 samples in a sector, sample -1 must fall in sector -1, where plain
// division would put it in sector 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Big-endian, the byte order of the command replies. The vector must already reach past the field;
// nothing here makes it grow.
void put16(std::vector<std::uint8_t>& v, std::size_t at, unsigned value) {
  v[at] = static_cast<std::uint8_t>(value >> 8);
  v[at + 1] = static_cast<std::uint8_t>(value);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
// The caller must have checked that four bytes follow. Cast to a signed number, FF FF FF 6A
// becomes sector -150, the start of the lead-in.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The time of a sector as the TOC gives it: minutes, seconds, frames from the lead-in's start.
void put_msf(std::vector<std::uint8_t>& v, std::size_t at, std::int32_t lba) {
  // Sector 0 lies 150 frames in, so its time is 0:02:00.
  const std::int32_t f = lba + lead_in_sectors;
  v[at] = static_cast<std::uint8_t>(f / (75 * 60));
  v[at + 1] = static_cast<std::uint8_t>(f / 75 % 60);
  v[at + 2] = static_cast<std::uint8_t>(f % 75);
}

// Copies the answer into the caller's buffer, no more than the allocation length allows.
CommandStatus answer(const std::vector<std::uint8_t>& bytes, std::size_t allocation,
                     std::span<std::uint8_t> data) {
  // Length fields inside the reply are set before this cut and still tell the full size, so a
  // caller can ask for the header first and then for the whole.
  const std::size_t n = std::min({bytes.size(), allocation, data.size()});
  std::memcpy(data.data(), bytes.data(), n);
  return CommandStatus::ok(n);
}

// Fills a fixed field: shorter text is padded with blanks, longer text is cut.
void put_text(std::vector<std::uint8_t>& v, std::size_t at, const std::string& text,
              std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    v[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

}  // namespace

// Builds fixed-format sense data. The first byte's top bit tells whether the information field,
// here the failing sector, is valid, so it is set only when there is one.
std::vector<std::uint8_t> sense_bytes(const CommandStatus& status) {
  std::vector<std::uint8_t> s(18, 0);
  s[0] = status.information ? 0xF0 : 0x70;
  s[2] = status.sense_key;
  if (status.information) put32(s, 3, static_cast<std::uint32_t>(*status.information));
  // The number of bytes after this one: 18 - 8 = 10.
  s[7] = 10;
  s[12] = status.asc;
  s[13] = status.ascq;
  return s;
}

// The cache gets its segments here, at least one. With cache_sectors at 0 it stays empty, which
// the other methods take to mean that there is no cache.
FakeDriveModel::FakeDriveModel(DriveConfig config, std::unique_ptr<DiscBytes> disc)
    : config_(std::move(config)), disc_(std::move(disc)) {
  if (config_.tracks.empty()) throw std::runtime_error("a fake disc holds at least one track");
  if (config_.setup.cache_sectors > 0)
    cache_.resize(static_cast<std::size_t>(std::max(1, config_.setup.cache_segments)));
}

// A configured size wins; a negative one means the cache's own size. One segment of 100 sectors
// holds 235200 bytes, which rounds up to 230 KB. Both are capped at what the 16-bit field of page
// 2A can hold.
int FakeDriveModel::buffer_kb() const {
  const auto& setup = config_.setup;
  if (setup.buffer_kb >= 0) return std::min(setup.buffer_kb, 0xFFFF);
  const std::int64_t bytes = std::int64_t{std::max(0, setup.cache_sectors)} *
                             static_cast<std::int64_t>(cache_.size()) * fake_sector_bytes;
  return static_cast<int>(std::min<std::int64_t>((bytes + 1023) / 1024, 0xFFFF));
}

// Succeeds only if one segment holds the whole range; a range spread over two segments is a miss.
// If several hold it, the most recently used one answers. On a miss, out is left untouched, which
// read_audio needs because the disc read appends to it.
bool FakeDriveModel::read_from_cache(std::int32_t lba, std::int32_t count,
                                     std::vector<Sector>& out) {
  Segment* from = nullptr;
  for (Segment& segment : cache_) {
    const auto size = static_cast<std::int32_t>(segment.sectors.size());
    if (lba >= segment.first && std::int64_t{lba} + count <= std::int64_t{segment.first} + size &&
        (!from || segment.used > from->used))
      from = &segment;
  }
  if (!from) return false;
  // The counter serves as a clock: a higher value means a later use, which is how keep_in_cache
  // finds the oldest segment.
  from->used = ++cache_uses_;
  const auto at = static_cast<std::ptrdiff_t>(lba - from->first);
  out.assign(from->sectors.begin() + at, from->sectors.begin() + at + count);
  return true;
}

void FakeDriveModel::keep_in_cache(std::int32_t lba, const std::vector<Sector>& sectors) {
  if (cache_.empty()) return;
  const auto count = static_cast<std::int32_t>(sectors.size());
  // The segment whose run this read continues, or else the least recently used one.
  Segment* into = nullptr;
  // Empty segments are passed over, since their start sector means nothing. A start right after
  // the run still counts as continuing it.
  for (Segment& segment : cache_)
    if (!segment.sectors.empty() && lba >= segment.first &&
        lba <= segment.first + static_cast<std::int32_t>(segment.sectors.size()))
      into = &segment;
  // The old content must go before the new start is set, or old sectors would be taken for the new
  // ones.
  if (!into) {
    into = &*std::min_element(cache_.begin(), cache_.end(),
                              [](const Segment& a, const Segment& b) { return a.used < b.used; });
    into->sectors.clear();
    into->first = lba;
  }
  // Grows the run if the read ends past it and never shortens it here; sectors already held are
  // then overwritten with the new delivery.
  into->sectors.resize(static_cast<std::size_t>(std::max<std::int32_t>(
      static_cast<std::int32_t>(into->sectors.size()), lba - into->first + count)));
  std::copy(sectors.begin(), sectors.end(),
            into->sectors.begin() + static_cast<std::ptrdiff_t>(lba - into->first));
  const auto keep = static_cast<std::size_t>(config_.setup.cache_sectors);
  // Drops sectors from the front and moves the start by as many. With room for 10, a run of 100 to
  // 109 and a read of 105 to 112 make 13 sectors; three go, and the run is 103 to 112.
  if (into->sectors.size() > keep) {
    const auto drop = static_cast<std::ptrdiff_t>(into->sectors.size() - keep);
    into->sectors.erase(into->sectors.begin(), into->sectors.begin() + drop);
    into->first += static_cast<std::int32_t>(drop);
  }
  into->used = ++cache_uses_;
}

// The first sector after the last track. It relies on the track list being in disc order.
std::int32_t FakeDriveModel::lead_out() const {
  const auto& last = config_.tracks.back();
  return last.first_sector + last.length_sectors;
}

// Null for a sector in no track, such as one in the lead-in or lead-out.
const DiscTrack* FakeDriveModel::track_of(std::int32_t lba) const {
  for (const auto& t : config_.tracks)
    if (lba >= t.first_sector && lba < t.first_sector + t.length_sectors) return &t;
  return nullptr;
}

// The value depends only on the seed, the number of the disc read and the salt, so asking twice
// with the same salt in one read gives the same value. Each decision needs a salt of its own,
// below 16: from 16 on it would run into the numbers of the next read.
std::uint64_t FakeDriveModel::random(std::uint64_t salt) {
  return mix(config_.faults.seed ^ mix(commands_ * 16 + salt));
}

// Finds the handler by the first byte of the command. Handlers check the command's length before
// they use its later bytes, and an operation code without a case is refused as an invalid command.
CommandStatus FakeDriveModel::command(std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data) {
  if (cdb.empty()) return CommandStatus::check(sense_illegal_request, asc_invalid_command);
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x1B:  // START STOP UNIT
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
    case 0xBB:  // SET CD SPEED
    case 0xB6:  // SET STREAMING
      return CommandStatus::ok(0);
    case 0x03: {  // REQUEST SENSE: nothing pending
      return answer(sense_bytes(CommandStatus::ok(0)), cdb.size() > 4 ? cdb[4] : 18, data);
    }
    case 0x12:
      return inquiry(cdb, data);
    case 0x1A:
      return mode_sense(cdb, data, false);
    case 0x5A:
      return mode_sense(cdb, data, true);
    case 0x15:    // MODE SELECT(6): the block descriptor's length, for READ(10)/READ(12)
    case 0x55: {  // MODE SELECT(10)
      // The block descriptor follows the parameter header, which has 4 bytes in the short form and
      // 8 in the long one. Its last three bytes are the block length: 00 09 30 is 2352. Data too
      // short for a descriptor leaves the block size as it was.
      const std::size_t at = cdb[0] == 0x15 ? 4 : 8;
      if (data.size() >= at + 8)
        block_size_ =
            static_cast<std::int32_t>(data[at + 5] << 16 | data[at + 6] << 8 | data[at + 7]);
      return CommandStatus::ok(0);
    }
    case 0x25:
      return read_capacity(data);
    case 0x28:
      return read_blocks(cdb, data, false);
    case 0xA8:
      return read_blocks(cdb, data, true);
    case 0x42:
      // Counted before the command is checked, so refused queries count too.
      ++counts_.disc_queries;
      return read_subchannel(cdb, data);
    case 0x43:
      // A request for the plain track table is not counted.
      if (cdb.size() > 2 && (cdb[2] & 0x0f) == 5) ++counts_.disc_queries;  // CD-TEXT
      return read_toc(cdb, data);
    case 0x46:
      return get_configuration(cdb, data);
    case 0x4A: {  // GET EVENT STATUS NOTIFICATION: a disc is in, nothing happened
      std::vector<std::uint8_t> b = {0x00, 0x06, 0x04, 0x10, 0x00, 0x02, 0x00, 0x00};
      return answer(b, cdb.size() > 8 ? (cdb[7] << 8 | cdb[8]) : 8, data);
    }
    case 0x51:
      return read_disc_information(cdb, data);
    case 0xBE:
      return read_cd(cdb, data);
    default:
      return CommandStatus::check(sense_illegal_request, asc_invalid_command);
  }
}

CommandStatus FakeDriveModel::inquiry(std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data) const {
  // The low bit asks for a vital product data page, and there are none here.
  if (cdb.size() < 6 || (cdb[1] & 0x01))
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  std::vector<std::uint8_t> b(36, 0);
  b[0] = 0x05;  // a CD/DVD device
  b[1] = 0x80;  // removable medium
  b[2] = 0x05;
  b[3] = 0x32;
  // The number of bytes after this one: 36 - 5.
  b[4] = 31;
  put_text(b, 8, config_.setup.vendor, 8);
  put_text(b, 16, config_.setup.model, 16);
  put_text(b, 32, config_.setup.revision, 4);
  return answer(b, static_cast<std::size_t>(cdb[3] << 8 | cdb[4]), data);
}

// Builds the reply as header, optional block descriptor and pages, in that order. The two forms of
// the command differ only in the size of the header and of its length fields.
CommandStatus FakeDriveModel::mode_sense(std::span<const std::uint8_t> cdb,
                                         std::span<std::uint8_t> data, bool ten) const {
  if (cdb.size() < (ten ? 10u : 6u))
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const int page = cdb[2] & 0x3f;
  // This bit of the command asks for the descriptor to be left out.
  const bool block_descriptor = !(cdb[1] & 0x08);
  std::vector<std::uint8_t> pages;
  if (page == 0x01 || page == 0x3f) {  // read error recovery
    const std::uint8_t p[] = {0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x00, 0, 0, 0};
    pages.insert(pages.end(), std::begin(p), std::end(p));
  }
  if (page == 0x2A || page == 0x3f) {  // capabilities and mechanical status
    std::vector<std::uint8_t> p(28, 0);
    p[0] = 0x2A;
    p[1] = 26;
    p[2] = 0x03;  // reads CD-R and CD-RW
    p[4] = 0x71;  // audio play, mode 2 form 1 and 2, multi-session
    // A drive whose C2 bits are never set still claims C2 support here; only an absent one does
    // not.
    p[5] = 0x01 | (config_.setup.accurate_stream ? 0x02 : 0) |
           (config_.setup.c2 != C2Support::absent ? 0x10 : 0);
    p[6] = 0x29;  // lock, eject, a tray
    p[7] = 0x03;
    put16(p, 8, 7056);
    put16(p, 10, 256);
    put16(p, 12, static_cast<unsigned>(buffer_kb()));
    put16(p, 14, 7056);
    pages.insert(pages.end(), p.begin(), p.end());
  }
  // Page 0 is let through and gives just the header and the descriptor, so a caller can ask for
  // the block length alone.
  if (pages.empty() && page != 0x00)
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const std::size_t header = ten ? 8 : 4;
  std::vector<std::uint8_t> b(header, 0);
  if (block_descriptor) {
    std::vector<std::uint8_t> d(8, 0);
    // Reports the length that MODE SELECT last set, so a caller can save it and restore it later.
    d[5] = static_cast<std::uint8_t>(block_size_ >> 16);
    d[6] = static_cast<std::uint8_t>(block_size_ >> 8);
    d[7] = static_cast<std::uint8_t>(block_size_);
    b.insert(b.end(), d.begin(), d.end());
    if (ten)
      b[7] = 8;
    else
      b[3] = 8;
  }
  b.insert(b.end(), pages.begin(), pages.end());
  // The length field does not count itself, so 2 bytes are taken off in the long form and 1 in the
  // short. Page 2A with a descriptor in the long form gives 8 + 8 + 28 = 44 bytes and a length of
  // 42.
  if (ten)
    put16(b, 0, static_cast<unsigned>(b.size() - 2));
  else
    b[0] = static_cast<std::uint8_t>(b.size() - 1);
  return answer(b, ten ? static_cast<std::size_t>(cdb[7] << 8 | cdb[8]) : cdb[4], data);
}

CommandStatus FakeDriveModel::get_configuration(std::span<const std::uint8_t> cdb,
                                                std::span<std::uint8_t> data) const {
  if (cdb.size() < 10) return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const int rt = cdb[1] & 0x03;
  const unsigned start = static_cast<unsigned>(cdb[2] << 8 | cdb[3]);
  std::vector<std::uint8_t> b(8, 0);
  put16(b, 6, profile_cd_rom);
  auto feature = [&](unsigned code, std::vector<std::uint8_t> body) {
    // Request type 2 wants just the feature named; the others want all from that number on.
    // Features must be added in ascending order to come out sorted.
    if (rt == 2 ? code != start : code < start) return;
    b.push_back(static_cast<std::uint8_t>(code >> 8));
    b.push_back(static_cast<std::uint8_t>(code));
    b.push_back(0x03);  // persistent, current
    b.push_back(static_cast<std::uint8_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
  };
  feature(0x0000, {0x00, 0x08, 0x01, 0x00});  // profile list: CD-ROM, current
  feature(0x001E, {static_cast<std::uint8_t>(config_.setup.c2 != C2Support::absent ? 0x02 : 0x00),
                   0, 0, 0});
  // Written once all features are in, and without its own 4 bytes: with both features the reply
  // has 24 bytes and the field says 20.
  put32(b, 0, static_cast<std::uint32_t>(b.size() - 4));
  return answer(b, static_cast<std::size_t>(cdb[7] << 8 | cdb[8]), data);
}

// Each format appends its entries to a 4-byte header, whose length is filled in at the end. The
// header's last two bytes are the first and last track unless the format replaces them.
CommandStatus FakeDriveModel::read_toc(std::span<const std::uint8_t> cdb,
                                       std::span<std::uint8_t> data) const {
  if (cdb.size() < 10) return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const bool msf = cdb[1] & 0x02;
  int format = cdb[2] & 0x0f;
  // Older callers give the format in the top two bits of the last command byte; it is used only if
  // the normal field is 0. A value of 0x80 there selects format 2.
  if (format == 0 && (cdb[9] & 0xC0)) format = cdb[9] >> 6;
  const int from = cdb[6];
  const auto allocation = static_cast<std::size_t>(cdb[7] << 8 | cdb[8]);
  const auto& tracks = config_.tracks;
  auto control = [this](const DiscTrack& t) { return track_control(t); };
  auto address = [&](std::vector<std::uint8_t>& v, std::size_t at, std::int32_t lba) {
    if (msf) {
      v[at] = 0;
      put_msf(v, at + 1, lba);
    } else {
      put32(v, at, static_cast<std::uint32_t>(lba));
    }
  };
  std::vector<std::uint8_t> b(4, 0);
  b[2] = static_cast<std::uint8_t>(tracks.front().number);
  b[3] = static_cast<std::uint8_t>(tracks.back().number);
  if (format == 0) {
    // Starting track 0xAA asks for the lead-out alone: it is above every track number, so the loop
    // below adds none and the last entry remains.
    if (from > tracks.back().number && from != 0xAA)
      return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
    // Appends 8 bytes and then fills them by index, because growing the vector may move its
    // storage.
    auto entry = [&](int number, std::uint8_t ctrl, std::int32_t lba) {
      const std::size_t at = b.size();
      b.resize(at + 8, 0);
      b[at + 1] = static_cast<std::uint8_t>(0x10 | ctrl);
      b[at + 2] = static_cast<std::uint8_t>(number);
      address(b, at + 4, lba);
    };
    for (const auto& t : tracks)
      if (t.number >= from) entry(t.number, control(t), t.first_sector);
    // The lead-out closes the list whatever the starting track, and tells a reader where the last
    // track ends.
    entry(0xAA, control(tracks.back()), lead_out());
  } else if (format == 1) {  // one session
    // In this format the two bytes are session numbers, not tracks.
    b[2] = b[3] = 1;
    b.resize(12, 0);
    b[5] = static_cast<std::uint8_t>(0x10 | control(tracks.front()));
    b[6] = static_cast<std::uint8_t>(tracks.front().number);
    address(b, 8, tracks.front().first_sector);
  } else if (format == 2) {  // the full TOC of the one session, always in MSF
    b[2] = b[3] = 1;
    // Appends an 11-byte descriptor. With a sector given, the last three bytes are its time;
    // otherwise they carry the two plain values, as the first and last track numbers of points A0
    // and A1 need.
    auto entry = [&](std::uint8_t ctrl, int point, std::uint8_t pmin, std::uint8_t psec,
                     std::optional<std::int32_t> at_lba) {
      const std::size_t at = b.size();
      b.resize(at + 11, 0);
      b[at] = 1;
      b[at + 1] = static_cast<std::uint8_t>(0x10 | ctrl);
      b[at + 3] = static_cast<std::uint8_t>(point);
      if (at_lba)
        put_msf(b, at + 8, *at_lba);
      else
        b[at + 8] = pmin, b[at + 9] = psec;
    };
    entry(control(tracks.front()), 0xA0, static_cast<std::uint8_t>(tracks.front().number), 0x00,
          {});
    entry(control(tracks.back()), 0xA1, static_cast<std::uint8_t>(tracks.back().number), 0, {});
    entry(control(tracks.back()), 0xA2, 0, 0, lead_out());
    for (const auto& t : tracks) entry(control(t), t.number, 0, 0, t.first_sector);
  } else if (format == 5) {  // CD-TEXT
    b[2] = b[3] = 0;
    const std::vector<std::uint8_t> packs =
        cd_text_packs(config_.text, config_.tracks.front().number, config_.tracks.back().number);
    // A disc without texts adds nothing, and the reply is the bare header with a length of 2.
    b.insert(b.end(), packs.begin(), packs.end());
  } else {
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  }
  // The length leaves out its own 2 bytes: three tracks and the lead-out in format 0 make 4 + 4 *
  // 8 = 36 bytes, so 34 is written.
  put16(b, 0, static_cast<unsigned>(b.size() - 2));
  return answer(b, allocation, data);
}

std::uint8_t FakeDriveModel::track_control(const DiscTrack& t) const {
  // The namespace is needed, because the bare name would find this method itself.
  return testing::track_control(config_, t);
}

CommandStatus FakeDriveModel::read_subchannel(std::span<const std::uint8_t> cdb,
                                              std::span<std::uint8_t> data) const {
  // Only a request for Q data is served, and only as catalog number (02) or ISRC (03).
  if (cdb.size() < 10 || !(cdb[2] & 0x40) || (cdb[3] != 0x02 && cdb[3] != 0x03))
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const bool isrc = cdb[3] == 0x03;
  std::vector<std::uint8_t> b(24, 0);
  // The 24 bytes without the 4-byte header.
  put16(b, 2, 20);
  b[4] = cdb[3];
  std::string code;
  if (isrc) {
    const DiscTrack* track = nullptr;
    for (const auto& t : config_.tracks)
      if (t.number == cdb[6]) track = &t;
    // The track must be on the disc. A track that is there but has no ISRC gets a normal reply
    // without the valid bit.
    if (!track) return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
    b[5] = static_cast<std::uint8_t>(0x10 | track_control(*track));
    b[6] = cdb[6];
    if (const auto it = config_.text.isrcs.find(track->number); it != config_.text.isrcs.end())
      code = it->second;
  } else {
    code = config_.text.mcn;
  }
  if (!code.empty()) {
    b[8] = 0x80;  // MCVAL / TCVAL
    // The code starts at byte 9: 13 catalog digits fill bytes 9 to 21. The bound keeps a longer
    // configured code inside the reply.
    for (std::size_t i = 0; i < code.size() && 9 + i < b.size(); ++i)
      b[9 + i] = static_cast<std::uint8_t>(code[i]);
  }
  return answer(b, static_cast<std::size_t>(cdb[7] << 8 | cdb[8]), data);
}

CommandStatus FakeDriveModel::read_disc_information(std::span<const std::uint8_t> cdb,
                                                    std::span<std::uint8_t> data) const {
  // Only the standard disc information, type 0, is served.
  if (cdb.size() < 10 || (cdb[1] & 0x07) != 0)
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  std::vector<std::uint8_t> b(34, 0);
  put16(b, 0, 32);
  b[2] = 0x0E;  // last session complete, disc complete
  b[3] = static_cast<std::uint8_t>(config_.tracks.front().number);
  b[4] = 1;
  b[5] = static_cast<std::uint8_t>(config_.tracks.front().number);
  b[6] = static_cast<std::uint8_t>(config_.tracks.back().number);
  std::fill(b.begin() + 16, b.begin() + 24, 0xFF);  // no next session, no lead-out to write
  return answer(b, static_cast<std::size_t>(cdb[7] << 8 | cdb[8]), data);
}

// Gives the last sector's number, not the count: a lead-out at 20000 is reported as 19999. The
// block length is 2048 whatever MODE SELECT has set.
CommandStatus FakeDriveModel::read_capacity(std::span<std::uint8_t> data) const {
  std::vector<std::uint8_t> b(8, 0);
  put32(b, 0, static_cast<std::uint32_t>(lead_out() - 1));
  put32(b, 4, 2048);
  return answer(b, b.size(), data);
}

// Takes the command apart and refuses the forms that are not served; the range and the kind of
// track are checked in read_audio. A refusal here does not count as a read command, which
// read_audio counts.
CommandStatus FakeDriveModel::read_cd(std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data) {
  if (cdb.size() < 12) return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  // The expected sector type: 0 accepts any and 1 asks for audio.
  const int type = (cdb[1] >> 2) & 0x07;
  const auto lba = static_cast<std::int32_t>(get32(cdb, 2));
  const auto count = static_cast<std::int32_t>(cdb[6] << 16 | cdb[7] << 8 | cdb[8]);
  const int c2 = (cdb[9] >> 1) & 0x03;
  const int subchannel = cdb[10] & 0x07;            // 010b: formatted Q
  if (subchannel != 0) ++counts_.subchannel_reads;  // refused ones too
  if (c2 == 3 || (type != 0 && type != 1) || (subchannel != 0 && subchannel != 2) ||
      (subchannel == 2 && !config_.setup.subchannel_q))
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  // READ CD has no FUA bit, so a cached range is always answered from the cache.
  return read_audio(lba, count,
                    c2 == 0   ? C2Request::none
                    : c2 == 1 ? C2Request::pointers
                              : C2Request::pointers_and_block_error,
                    false, data, subchannel == 2);
}

CommandStatus FakeDriveModel::read_blocks(std::span<const std::uint8_t> cdb,
                                          std::span<std::uint8_t> data, bool twelve) {
  if (cdb.size() < (twelve ? 12u : 10u))
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  const auto lba = static_cast<std::int32_t>(get32(cdb, 2));
  const auto count = static_cast<std::int32_t>(
      twelve ? get32(cdb, 6) : static_cast<std::uint32_t>(cdb[7] << 8 | cdb[8]));
  // Audio comes as 2352-byte blocks only; a data track's user data is not served.
  if (block_size_ != fake_sector_bytes) {
    // Counted here because this refusal returns before read_audio, which counts the other reads.
    ++counts_.read_commands;
    return CommandStatus::check(sense_illegal_request, asc_illegal_mode_for_track);
  }
  // This bit is FUA, which asks for the disc instead of the cache.
  return read_audio(lba, count, C2Request::none, (cdb[1] & 0x08) != 0, data);
}

// The common path of the audio reads. Refused requests return before the seek position, cache or
// disc is touched. After that, a read is answered wholly from the cache or wholly from the disc,
// and only a successful one writes to out.
CommandStatus FakeDriveModel::read_audio(std::int32_t lba, std::int32_t count, C2Request c2,
                                         bool fua, std::span<std::uint8_t> out, bool with_q) {
  ++counts_.read_commands;
  const auto& setup = config_.setup;
  const std::size_t c2_extra = c2 == C2Request::none       ? 0
                               : c2 == C2Request::pointers ? c2_bytes
                                                           : c2_bytes + 2;
  const std::size_t extra = c2_extra + (with_q ? q_frame_bytes : 0);
  const std::size_t per_sector = fake_sector_bytes + extra;
  // The buffer limits the count, and the checks below see the shortened one: 10000 bytes without
  // C2 or Q have room for 4 sectors of 2352.
  count = std::min<std::int32_t>(count, static_cast<std::int32_t>(out.size() / per_sector));
  const std::int32_t low = setup.overread_lead_in ? -lead_in_sectors : 0;
  const std::int32_t high = lead_out() + (setup.overread_lead_out ? lead_out_overread_sectors : 0);
  // A 32-bit count with its top bit set arrives here as negative. The sum is made in 64 bits so
  // that it cannot overflow.
  if (count < 0 || lba < low || std::int64_t{lba} + count > high)
    return CommandStatus::check(sense_illegal_request, asc_lba_out_of_range);
  // One data sector in the range refuses the whole read. Sectors in no track pass, as the range
  // check has already dealt with the lead-in and lead-out.
  for (std::int32_t s = lba; s < lba + count; ++s)
    if (const DiscTrack* t = track_of(s); t && !t->audio)
      return CommandStatus::check(sense_illegal_request, asc_illegal_mode_for_track);
  if (c2 != C2Request::none && setup.c2 == C2Support::absent)
    return CommandStatus::check(sense_illegal_request, asc_invalid_field_in_cdb);
  // A read of nothing succeeds after the checks without moving the seek position. It must stop
  // here, because read_from_disc divides by the number of samples.
  if (count == 0) return CommandStatus::ok(0);

  // The first read has nothing to be far from. With a limit of 1000 and the last read ending at
  // 5000, a start at 6000 does not count and 6001 does. Cached reads count as well.
  if (last_end_ && std::abs(std::int64_t{lba} - *last_end_) > setup.far_seek_sectors)
    ++counts_.far_seeks;
  last_end_ = lba + count;

  std::vector<Sector> sectors;
  if (!(fua && !setup.fua_ignored) && read_from_cache(lba, count, sectors)) {
    // Answered as first delivered.
  } else {
    const CommandStatus status = read_from_disc(lba, count, sectors);
    if (!status.good) {
      ++counts_.medium_errors;
      // Done before returning, so that a retry after a medium error reaches the disc even for
      // sectors that were held before.
      for (Segment& segment : cache_) segment = {};
      return status;
    }
    counts_.disc_reads += count;
    // Stores what was delivered, wrong bytes and C2 bits included, so a cached repeat shows the
    // same errors.
    keep_in_cache(lba, sectors);
  }

  for (std::size_t i = 0; i < sectors.size(); ++i) {
    std::uint8_t* to = out.data() + i * per_sector;
    std::memcpy(to, sectors[i].bytes.data(), fake_sector_bytes);
    // Comes before the C2 test, whose continue would otherwise skip Q when no C2 is asked for. Q
    // lies after audio and C2.
    if (with_q) put_q(lba + static_cast<std::int32_t>(i), to + fake_sector_bytes + c2_extra);
    if (c2 == C2Request::none) continue;
    // Stays all zero unless C2 is honest, so a drive that never sets its bits delivers the wrong
    // bytes unmarked.
    std::vector<std::uint8_t> bits(c2_bytes, 0);
    if (setup.c2 == C2Support::honest) bits = sectors[i].c2;
    std::uint8_t* c2_to = to + fake_sector_bytes;
    std::memcpy(c2_to, bits.data(), c2_bytes);
    if (c2 == C2Request::pointers_and_block_error) {
      // The block error byte is the OR of all C2 bytes, so it is nonzero exactly when some bit is
      // set; a zero byte fills the pair.
      std::uint8_t any = 0;
      for (auto b : bits) any |= b;
      c2_to[c2_bytes] = any;
      c2_to[c2_bytes + 1] = 0;
    }
  }
  counts_.sectors_read += count;
  return CommandStatus::ok(sectors.size() * per_sector);
}

// Runs for each delivered frame, cached sectors included, so a repeated read may get a bad frame
// where the first was good.
void FakeDriveModel::put_q(std::int32_t lba, std::uint8_t* to) {
  QFrame q = q_frame(config_, lba - config_.setup.q_lag_sectors);
  ++q_frames_;
  // Uses its own frame counter, since the disc read counter stands still on cached reads. The 7
  // keeps these draws apart from salts 1 to 6 of read_from_disc.
  const std::uint64_t draw = mix(config_.faults.seed ^ mix(q_frames_ * 16 + 7));
  // The top 53 bits become a number from 0 up to but not including 1, so a share of 0 never hits
  // and 1 always does. The low bits, not used in that test, choose what to flip: low six bits of
  // 101010 flip bit 5 of byte 3.
  if (static_cast<double>(draw >> 11) * 0x1p-53 < config_.setup.q_crc_error_share)
    q[1 + (draw & 7)] ^= static_cast<std::uint8_t>(1 << (draw >> 3 & 7));  // CRC no longer fits
  std::memcpy(to, q.data(), q.size());
}

// Fetches one run of samples, shifted by offset and jitter and perhaps with a gap, then applies
// the faults of the disc sectors it really covers. Those may differ from the sectors asked for.
// Appends the finished sectors to out, which must come in empty, and leaves it alone on a medium
// error.
CommandStatus FakeDriveModel::read_from_disc(std::int32_t lba, std::int32_t count,
                                             std::vector<Sector>& out) {
  // Must come before the first draw, as random() depends on it: each disc read then gets new
  // jitter and drops.
  ++commands_;
  const auto& f = config_.faults;
  const std::int64_t samples = std::int64_t{count} * fake_sector_samples;
  // A positive offset starts earlier on the disc. For sector 10 and offset 30 the start is 10 *
  // 588 - 30 = 5850, the last 30 samples of sector 9.
  std::int64_t start = std::int64_t{lba} * fake_sector_samples - f.read_offset;
  if (f.jitter_max_samples > 0 && static_cast<double>(random(1) >> 11) * 0x1p-53 < f.jitter_share) {
    const auto size =
        static_cast<std::int64_t>(1 + random(2) % static_cast<std::uint64_t>(f.jitter_max_samples));
    // Size and direction have separate draws; the size is from 1 to jitter_max_samples, so jitter
    // that hits always shifts something.
    start += (random(3) & 1) ? size : -size;
  }
  // No drop is expressed as a drop point after the last sample, so disc_sample needs no special
  // case.
  std::int64_t drop_at = samples, drop = 0;
  if (f.drop_max_samples > 0 && static_cast<double>(random(4) >> 11) * 0x1p-53 < f.drop_share) {
    drop =
        static_cast<std::int64_t>(1 + random(5) % static_cast<std::uint64_t>(f.drop_max_samples));
    drop_at = static_cast<std::int64_t>(random(6) % static_cast<std::uint64_t>(samples));
  }
  // The disc's sample behind sample k of the transfer.
  auto disc_sample = [&](std::int64_t k) { return start + k + (k >= drop_at ? drop : 0); };

  // Reads the lost samples too, so that the transfer still has its full length after they are cut
  // out.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>((samples + drop) * 4));
  disc_->read(start * 4, raw);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(samples * 4));
  const auto kept = static_cast<std::size_t>(drop_at * 4);
  std::memcpy(bytes.data(), raw.data(), kept);
  // Closes the gap: from the drop point on, bytes come from drop samples further along.
  std::memcpy(bytes.data() + kept, raw.data() + kept + drop * 4, bytes.size() - kept);
  std::vector<std::uint8_t> c2(static_cast<std::size_t>(count) * c2_bytes, 0);

  // The faults of the disc's sectors under the transfer, each of them tried once more.
  const std::int64_t first = floor_div(disc_sample(0), fake_sector_samples);
  // A read of one sector can touch two: sector 10 with offset 30 covers samples 5850 to 6437,
  // which lie in sectors 9 and 10.
  const std::int64_t last = floor_div(disc_sample(samples - 1), fake_sector_samples);
  // Only the first bad sector is remembered, but the loop goes on, so the tries of the later
  // sectors are counted as well.
  std::optional<std::int32_t> unreadable;
  for (std::int64_t s = first; s <= last; ++s) {
    const SectorFault* fault = nullptr;
    for (const auto& candidate : f.sectors)
      if (s >= candidate.first_sector &&
          s < std::int64_t{candidate.first_sector} + candidate.count) {
        // The first fault in the list that covers the sector applies; later ones that overlap it
        // are ignored.
        fault = &candidate;
        break;
      }
    if (!fault) continue;
    const auto sector = static_cast<std::int32_t>(s);
    // Counted per disc sector and only where a fault lies. Cached reads never get here and so use
    // up no tries.
    const int read = ++sector_reads_[sector];
    const bool within_tries = fault->tries == 0 || read <= fault->tries;
    std::uint64_t variant = 0;
    switch (fault->kind) {
      case SectorFaultKind::unreadable:
        if (within_tries && !unreadable) unreadable = sector;
        continue;
      case SectorFaultKind::wrong_first_reads:
        // With tries at 2, reads 1 and 2 are wrong and the third is right. With tries at 0 no read
        // is wrong, unlike for unreadable.
        if (read > fault->tries) continue;
        break;
      case SectorFaultKind::wrong_same:
        break;
      case SectorFaultKind::wrong_random:
        // The read number goes into the hash below, so each read spoils other bytes; the other
        // kinds keep 0 and repeat theirs.
        variant = static_cast<std::uint64_t>(read);
        break;
    }
    for (std::int64_t k = 0; k < samples; ++k) {
      const std::int64_t d = disc_sample(k);
      // Goes by the sample's place on the disc, since after a shift or drop a sector's samples do
      // not line up with the delivered sectors.
      if (floor_div(d, fake_sector_samples) != s) continue;
      for (int b = 0; b < 4; ++b) {
        // The byte's place within the disc sector, not the transfer, so wrong_same spoils the same
        // bytes however the read is aligned.
        const auto at = static_cast<std::uint64_t>((d - s * fake_sector_samples) * 4 + b);
        const std::uint64_t h =
            mix(f.seed ^ (static_cast<std::uint64_t>(sector) << 20) ^ at ^ (variant << 44));
        // Spoils about one byte in eight.
        if ((h & 7) != 0) continue;
        const auto pos = static_cast<std::size_t>(k * 4 + b);
        // Setting the lowest bit makes the mask nonzero, so the byte really changes and its C2 bit
        // is true.
        bytes[pos] ^= static_cast<std::uint8_t>((h >> 8) | 1);
        // C2 goes by place in the transfer, highest bit first: byte 10 sets 0x20 in C2 byte 1.
        c2[pos / 8] |= static_cast<std::uint8_t>(0x80 >> (pos % 8));
      }
    }
  }
  if (unreadable) {
    CommandStatus status = CommandStatus::check(sense_medium_error, asc_unrecovered_read_error);
    // The sector of the command that holds the first sample of the bad one.
    std::int64_t k = 0;
    while (k < samples && floor_div(disc_sample(k), fake_sector_samples) != *unreadable) ++k;
    // Reports the sector as the caller numbers it. For a read from 10 with offset 30 and bad disc
    // sector 12, the first bad sample is k = 7056 - 5850 = 1206, and 1206 / 588 = 2 gives sector
    // 12.
    status.information = lba + static_cast<std::int32_t>(k / fake_sector_samples);
    return status;
  }
  // Cuts the run into sectors that each carry their own C2 bits, so the cache can keep and drop
  // them one at a time.
  for (std::int32_t i = 0; i < count; ++i) {
    Sector sector;
    const auto at = static_cast<std::size_t>(i) * fake_sector_bytes;
    sector.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + fake_sector_bytes));
    const auto c2_at = static_cast<std::size_t>(i) * c2_bytes;
    sector.c2.assign(c2.begin() + static_cast<std::ptrdiff_t>(c2_at),
                     c2.begin() + static_cast<std::ptrdiff_t>(c2_at + c2_bytes));
    out.push_back(std::move(sector));
  }
  // The byte count is 0 because read_audio works out the real one, with C2 and Q included.
  return CommandStatus::ok(0);
}

}  // namespace tunecut::testing
