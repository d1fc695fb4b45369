// The host's system calls behind the table that base/sys calls through.
#include <unistd.h>

#include "base/sys/system_calls.h"

namespace tunecut::sys {

SystemCalls& system_calls() {
  static SystemCalls table{::write};
  return table;
}

}  // namespace tunecut::sys
