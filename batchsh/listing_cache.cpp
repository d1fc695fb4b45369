// When a kept listing is used and when a listing is kept.
#include "batchsh/listing_cache.h"

#include <chrono>

#include "batchsh/listing_file.h"

namespace tunecut::batchsh {
namespace {

// Larger files are no listing of ours: some 300,000 names of 20 bytes.
constexpr std::size_t most_listing_bytes = std::size_t{8} << 20;

}  // namespace

// With the 2 s margin, a listing begun at 100 s needs both stamps at 98 s or earlier.
bool is_settled(const DirectoryStamp& stamp, std::int64_t listing_began_ns) {
  const std::int64_t latest_ns = listing_began_ns - settled_margin_ns;
  return stamp.mtime_ns <= latest_ns && stamp.ctime_ns <= latest_ns;
}

const Clock& wall_clock() {
  class WallClock : public Clock {
   public:
    std::int64_t now_ns() const override {
      using namespace std::chrono;
      return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    }
  };
  static const WallClock clock;
  return clock;
}

// The clock is held by reference and must outlive this object. The folder is not opened here.
CachingShellFileSystem::CachingShellFileSystem(ShellFileSystem& host,
                                               std::optional<std::string> folder,
                                               const Clock& clock)
    : ForwardingFileSystem(host), folder_(std::move(folder)), clock_(clock) {}

// A folder that failed to open stays in cache_, so it is not tried again and each later call gives
// null too.
const sys::CacheFolder* CachingShellFileSystem::cache() {
  if (!folder_) return nullptr;
  if (!cache_) cache_.emplace(*folder_);
  return cache_->is_open() ? &*cache_ : nullptr;
}

std::optional<std::vector<std::string>> CachingShellFileSystem::list_directory(
    const std::string& dir) {
  // The base class is named because a plain call would come back to this override.
  const auto read_directory = [&] { return ForwardingFileSystem::list_directory(dir); };
  if (dir.empty() || dir.front() != '/') return read_directory();
  const sys::CacheFolder* folder = cache();
  if (folder == nullptr) return read_directory();
  // Taken before the stamp, so a change made from here on has a later time and is not settled.
  const std::int64_t began_ns = clock_.now_ns();
  const std::optional<DirectoryStamp> before = directory_stamp(dir);
  if (!before) return read_directory();
  // The name holds no times: a changed directory maps to the same file, decode_listing turns the
  // old content down, and the new listing is written in its place.
  const std::string file = listing_file_name(*before);
  if (auto bytes = folder->read(file, most_listing_bytes)) {
    if (auto names = decode_listing(*bytes, *before)) return names;
  }
  auto names = read_directory();
  // The same stamp after the listing: it is this directory's, and it did not change meanwhile.
  if (names && is_settled(*before, began_ns) && directory_stamp(dir) == before) {
    const std::string bytes = encode_listing(*before, *names);
    if (bytes.size() <= most_listing_bytes) folder->write(file, bytes);
  }
  // The names are returned whether or not they were kept; nullopt from a failed listing passes
  // through.
  return names;
}

}  // namespace tunecut::batchsh
