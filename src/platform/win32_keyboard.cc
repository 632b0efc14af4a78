#include <conio.h>
#include <io.h>

#include <cstdio>

#include "platform/keyboard.h"

namespace zorva {

bool standard_output_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

void wait_for_key() {
  // _getch reads the console without echo; a key with two codes (an arrow, a
  // function key) is read whole.
  int key = _getch();
  if (key == 0 || key == 0xE0) _getch();
}

}  // namespace zorva
