// How a terminal scrolls a band of its rows up one row while the rows above and below the
// band stay: with a scroll region (csr, then ind at the band's bottom) or, on a terminal
// without one, by deleting the band's top row and inserting a blank row at its bottom.
#pragma once

#include <string>

#include "base/console/terminfo.h"

namespace tunecut {

enum class BandScroll {
  none,           // no cursor addressing, or neither a scroll region nor line insert/delete
  scroll_region,  // csr sets the band, ind at its bottom scrolls it
  delete_insert,  // dl1 on the band's top row, then il1 on its bottom row
};

// The way a terminal with these controls scrolls a band: a scroll region where it has one.
BandScroll band_scroll_of(const TerminalControls& controls);

// What makes rows top to bottom (1-based, inclusive) the band: the scroll region, or
// nothing where the band is only the rows that scroll_band_up is given.
std::string set_band(BandScroll way, const TerminalControls& controls, int top, int bottom);

// What moves the band's rows up one row, a blank row at its bottom, the other rows left as
// they are. The cursor stands anywhere afterwards. Nothing when the way is none.
std::string scroll_band_up(BandScroll way, const TerminalControls& controls, int top, int bottom);

}  // namespace tunecut
