// Direct output to standard output: the one write loop on descriptor 1.
#include "base/program/direct_output.h"

#include "base/sys/write_all.h"

namespace tunecut {

void write_direct(std::string_view bytes) {
  sys::write_all(1, bytes);  // a refused write is ignored
}

}  // namespace tunecut
