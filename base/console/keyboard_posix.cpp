// The key prompt's wait on standard input.
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/console/keyboard.h"

namespace tunecut {

void wait_for_key() {
  char key[16];
  struct termios saved {};
  if (!isatty(0) || tcgetattr(0, &saved) != 0) {
    while (::read(0, key, 1) < 0 && errno == EINTR) {
    }
    return;
  }
  struct termios one_key = saved;
  one_key.c_lflag &= ~(ICANON | ECHO | ISIG);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  // TCSAFLUSH: what waits in the input is discarded when the new modes take effect.
  while (tcsetattr(0, TCSAFLUSH, &one_key) != 0 && errno == EINTR) {
  }
  // One read takes the whole key, the several bytes of a cursor key included.
  while (::read(0, key, sizeof key) < 0 && errno == EINTR) {
  }
  // The old modes back; any rest of the key's bytes is discarded with them.
  while (tcsetattr(0, TCSAFLUSH, &saved) != 0 && errno == EINTR) {
  }
}

}  // namespace tunecut
