// The sysop's terminal, for zorva-view: whether output goes to it, and a wait for
// one key press on it.
#pragma once

namespace zorva {

// Whether standard output is a terminal.
bool standard_output_is_terminal();

// Waits until a key is pressed on the controlling terminal, read without echo and
// without waiting for Enter; a key typed ahead counts. Returns at once when the
// process has no terminal to read.
void wait_for_key();

}  // namespace zorva
