// On Windows: zorva's names, bytes in code page 437, as the UTF-16 text of the
// wide-character calls and back; and what a Win32 error code means to zorva.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace zorva {

// The code page of the names that the configuration and the door information file
// hold, and of the console's text: the board's own, whatever the system's.
inline constexpr unsigned kBoardCodePage = 437;

// `bytes` in code page 437 as UTF-16. Every byte has a character.
std::wstring wide_from_board(std::string_view bytes);

// `text` in code page 437; a character it lacks becomes "?". `exact`, when given,
// tells whether every character had its own byte.
std::string board_from_wide(std::wstring_view text, bool* exact = nullptr);

// The system's reason for the Win32 error `code`, without its final period and
// line end; "Windows error N" when the system has no text for it.
std::string system_reason(unsigned long code);

// What the Win32 error `code` means to zorva: a missing file, a missing
// directory, a refusal, a full disk, or another failure, with the system's reason.
Error win32_error(unsigned long code);

}  // namespace zorva
