// The key prompt's wait: one key from the terminal, not echoed, after what already waits
// has been discarded.
#pragma once

namespace tunecut {

void wait_for_key();

}  // namespace tunecut
