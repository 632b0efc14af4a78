// Code page 437, the bytes of zorva's files, as the characters a PC text screen
// shows for them, in UTF-8.
#pragma once

#include <string_view>

namespace zorva {

// The UTF-8 form of the character that the PC text screen shows for `byte`: the
// glyphs of the bytes below 32 and of byte 127 as well (byte 1 is U+263A, 27 is
// U+2190), byte 0 as a space and byte 255 as a no-break space.
std::string_view cp437_to_utf8(unsigned char byte);

}  // namespace zorva
