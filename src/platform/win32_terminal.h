// On Windows: what the Console's colour codes become on a console that does not
// read them itself (one without VT mode).
#pragma once

#include <optional>
#include <string_view>

namespace zorva {

// The console attribute that the colour code `bytes` stands for, given the
// console's attribute `normal` from before the run: the colour on the same
// background, and `normal` again for the reset. Nothing for any other bytes.
std::optional<unsigned short> console_attribute(std::string_view bytes,
                                                unsigned short normal);

}  // namespace zorva
