// The bytes of a band scroll, by scroll region or by deleting and inserting rows.
#include "base/console/band_scroll.h"

namespace tunecut {

BandScroll band_scroll_of(const TerminalControls& controls) {
  if (controls.cup.empty()) return BandScroll::none;
  if (!controls.csr.empty()) return BandScroll::scroll_region;
  if (!controls.dl1.empty() && !controls.il1.empty()) return BandScroll::delete_insert;
  return BandScroll::none;
}

std::string set_band(BandScroll way, const TerminalControls& controls, int top, int bottom) {
  if (way != BandScroll::scroll_region) return {};
  return expand_control(controls.csr, top - 1, bottom - 1);
}

std::string scroll_band_up(BandScroll way, const TerminalControls& controls, int top, int bottom) {
  switch (way) {
    case BandScroll::scroll_region:
      return expand_control(controls.cup, bottom - 1, 0) + controls.ind;
    case BandScroll::delete_insert:
      // The deletion first: it pulls the rows below the band up by one, and the insertion
      // pushes them back down, so the last row of the screen is never pushed off.
      return expand_control(controls.cup, top - 1, 0) + controls.dl1 +
             expand_control(controls.cup, bottom - 1, 0) + controls.il1;
    case BandScroll::none:
      break;
  }
  return {};
}

}  // namespace tunecut
