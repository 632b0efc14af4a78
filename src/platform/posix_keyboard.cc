/*
 * Tells whether standard output is a terminal, and waits for a key on the controlling terminal
 * even when standard input is redirected.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/keyboard.h"

namespace zorva {

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void wait_for_key() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios saved{};
  bool raw = tcgetattr(fd, &saved) == 0;
  if (raw) {
    termios keys = saved;
    // Without ICANON a read returns before Enter is pressed.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // TCSANOW keeps a key typed ahead, where TCSAFLUSH would drop it.
    raw = tcsetattr(fd, TCSANOW, &keys) == 0;
  }
  char key = 0;
  // Only a signal's interruption repeats the read; end of input or another error ends the wait.
  while (read(fd, &key, 1) < 0 && errno == EINTR) {
  }
  if (raw) tcsetattr(fd, TCSANOW, &saved);
  close(fd);
}

}  // namespace zorva
