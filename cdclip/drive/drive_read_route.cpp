// Keeps the open routes in a list of their own and finds a drive's route by its handle.
#include "cdclip/drive/drive_read_route.h"

namespace tunecut::cdclip {
namespace {

// The open routes, the newest first, linked through the routes themselves. It is global
// because the drive layer's read_audio pointer takes the drive's handle alone; cdclip
// opens one drive at a time, so the list is that drive's route (a test may open more).
DriveReadRoute* open_routes = nullptr;

}  // namespace

DriveReadRoute::DriveReadRoute(cdrom_drive_t* drive, DriveReadTarget& target)
    : drive_(drive), target_(target), library_read_(drive->read_audio), next_(open_routes) {
  open_routes = this;
  drive_->read_audio = routed_read;
}

DriveReadRoute::~DriveReadRoute() {
  drive_->read_audio = library_read_;
  for (DriveReadRoute** at = &open_routes; *at; at = &(*at)->next_) {
    if (*at == this) {
      *at = next_;
      break;
    }
  }
}

long DriveReadRoute::routed_read(cdrom_drive_t* drive, void* buffer, lsn_t begin, long sectors) {
  for (const DriveReadRoute* route = open_routes; route; route = route->next_)
    if (route->drive_ == drive) return route->target_.drive_read(buffer, begin, sectors);
  return -1;
}

}  // namespace tunecut::cdclip
