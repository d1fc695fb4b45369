// Asks the AccurateRip database about one disc, at most once, through the cache, and
// judges copied tracks of the disc by its answer. A program that reads every track of a
// disc keeps one lookup; cdclip, one run per track, makes one request per disc through
// the cache.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cdclip/accuraterip/accuraterip_answer.h"
#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/accuraterip/accuraterip_settings.h"
#include "cdclip/accuraterip/accuraterip_verdict.h"
#include "cdclip/accuraterip/http_get.h"
#include "cdclip/disc/disc.h"
#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

using HttpGetter = std::function<HttpAnswer(const std::string& url, const HttpLimits& limits)>;

class AccurateRipLookup {
 public:
  // Reads the disc's table of contents; asks nothing yet.
  AccurateRipLookup(const Disc& disc, AccurateRipSettings settings, HttpGetter get = http_get);

  const AccurateRipId& disc_id() const { return id_; }

  // The database's answer for the disc: off when lookups are off; else a fresh entry of
  // the cache, or one request whose outcome the cache then keeps (a 404 is not in the
  // database; a failure, or a body that is no answer for the disc, is unreachable; a
  // request that a stop signal cut short is unreachable and not kept).
  // Asked on the first call only; never throws.
  const DatabaseAnswer& answer();

  // The verdict for `track` of the disc, copied with `sums`; asks for the answer first.
  TrackVerdict verdict_for(const TrackSpan& track, const Sums& sums);
  // The same, and where the sums match no block, the copy's audio (`frames`, the track at
  // `place`) tried at every shift that another pressing can have.
  TrackVerdict verdict_for(const TrackSpan& track, const Sums& sums, const TrackPlace& place,
                           const FrameSource& frames);

  // Where `track` stands in the table of contents, which is its place in each block.
  std::size_t toc_index(const TrackSpan& track) const;

 private:
  DatabaseAnswer ask();

  AccurateRipSettings settings_;
  HttpGetter get_;
  DiscToc toc_;
  AccurateRipId id_;
  std::optional<DatabaseAnswer> answer_;
};

}  // namespace tunecut::cdclip
