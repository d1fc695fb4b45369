// One lookup of a disc: the cache first, then at most one request, whose outcome is kept.
#include "cdclip/accuraterip/accuraterip_lookup.h"

#include <chrono>

#include "cdclip/accuraterip/accuraterip_cache.h"

namespace tunecut::cdclip {
namespace {

// Gets a disc's answer when it is first needed and judges tracks against it. The constructor works
// out the id but asks nothing; the first call to answer runs ask, and answer_ keeps the result,
// failures included, for later calls. Both forms of verdict_for go through answer, so either may
// be the call that waits for the network.
std::int64_t now_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// id_ is computed from toc_, and members are initialised in the order of their declaration, so the
// class must declare toc_ first.
AccurateRipLookup::AccurateRipLookup(const Disc& disc, AccurateRipSettings settings, HttpGetter get)
    : settings_(std::move(settings)),
      get_(std::move(get)),
      toc_(disc_toc(disc)),
      id_(accuraterip_id(toc_)) {}

const DatabaseAnswer& AccurateRipLookup::answer() {
  if (!answer_) {
    try {
      answer_ = ask();
    } catch (const std::exception&) {  // no memory for the answer: no answer
      answer_ = DatabaseAnswer{DatabaseState::unreachable, {}};
    }
  }
  return *answer_;
}

DatabaseAnswer AccurateRipLookup::ask() {
  if (!settings_.on) return {DatabaseState::off, {}};
  const std::string name = database_file_name(id_);
  std::optional<CacheFolder> cache;
  if (settings_.cache_folder) cache.emplace(*settings_.cache_folder);
  // Read once, before the request, so the age check and the new entry use the same time.
  const std::int64_t now = now_unix_seconds();
  if (cache) {
    if (const auto entry = cache->load(name); entry && is_fresh(*entry, now)) {
      // A fresh failure is returned without a request until its lifetime ends.
      if (entry->state != DatabaseState::found) return {entry->state, {}};
      DatabaseAnswer kept = answer_for_disc(id_, entry->body);
      if (kept.state == DatabaseState::found) return kept;
      // An entry that is no answer is not used; the database is asked again.
    }
  }

  const HttpAnswer got = get_(database_url(settings_.base_url, id_), settings_.limits);
  DatabaseAnswer answer{DatabaseState::unreachable, {}};
  // The entry starts as a failure, and a body without blocks for this disc leaves it so.
  CacheEntry entry{DatabaseState::unreachable, {}, now};
  if (got.outcome == HttpAnswer::Outcome::not_found) {
    answer.state = entry.state = DatabaseState::not_in_database;
  } else if (got.outcome == HttpAnswer::Outcome::body) {
    answer = answer_for_disc(id_, got.body);
    if (answer.state == DatabaseState::found) {
      entry.state = DatabaseState::found;
      // The raw bytes are kept, so a later run puts them through answer_for_disc again.
      entry.body = got.body;
    }
  }
  // A wait that the user cut short says nothing of the database.
  if (cache && got.outcome != HttpAnswer::Outcome::stopped) cache->store(name, entry);
  return answer;
}

// Data tracks count in this index. For track numbers 1, 3 and 4, number 3 gives 1, and an unknown
// number gives the size, 3.
std::size_t AccurateRipLookup::toc_index(const TrackSpan& track) const {
  std::size_t index = 0;
  while (index < toc_.tracks.size() && toc_.tracks[index].number != track.number) ++index;
  return index;
}

TrackVerdict AccurateRipLookup::verdict_for(const TrackSpan& track, const Sums& sums) {
  // The qualifier is needed because the member's name hides the free function.
  return cdclip::verdict_for(answer(), toc_index(track), sums);
}

TrackVerdict AccurateRipLookup::verdict_for(const TrackSpan& track, const Sums& sums,
                                            const TrackPlace& place, const FrameSource& frames) {
  return cdclip::verdict_for(answer(), toc_index(track), sums, place, frames);
}

}  // namespace tunecut::cdclip
