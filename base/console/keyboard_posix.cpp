// The key prompt's wait on standard input, with interrupted calls made again.
#include <termios.h>
#include <unistd.h>

#include "base/console/keyboard.h"
#include "base/console/terminal.h"
#include "base/sys/retry.h"

namespace tunecut {

void wait_for_key() {
  char key[16];
  struct termios saved {};
  if (!isatty(0) || tcgetattr(0, &saved) != 0) {
    sys::retry_on_eintr([&] { return ::read(0, key, 1); });
    return;
  }
  // In the background a read of the terminal would stop the program: no key can come.
  if (!terminal_in_foreground(0)) return;
  struct termios one_key = saved;
  one_key.c_lflag &= ~(ICANON | ECHO | ISIG);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  // TCSAFLUSH: what waits in the input is discarded when the new modes take effect.
  sys::retry_on_eintr([&] { return tcsetattr(0, TCSAFLUSH, &one_key); });
  // One read takes the whole key, the several bytes of a cursor key included.
  sys::retry_on_eintr([&] { return ::read(0, key, sizeof key); });
  // The old modes back; any rest of the key's bytes is discarded with them.
  sys::retry_on_eintr([&] { return tcsetattr(0, TCSAFLUSH, &saved); });
}

}  // namespace tunecut
