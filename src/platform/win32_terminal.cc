// The console on Windows. Standard output is written in binary mode, so a line
// ends in "\n" alone as on every system. On a console, zorva's text shows in code
// page 437 while it runs, and colours use the console's VT mode, or its own colour
// calls where it has none.
#include "platform/win32_terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/stdio_terminal.h"
#include "platform/win32_text.h"

namespace zorva {
namespace {

// The console behind standard output, as it was before zorva changed it.
struct ConsoleState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT code_page = 0;
  WORD attributes = 0;
  bool vt = false;  // whether the console reads the colour codes itself
};

ConsoleState& console_state() {
  static ConsoleState state;
  return state;
}

bool no_colour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// Takes over the console, when standard output is one: its code page, and its VT
// mode when colour is wanted.
bool take_console() {
  ConsoleState& state = console_state();
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  state.handle = handle;
  state.mode = mode;
  state.code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(kBoardCodePage);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(handle, &info)) state.attributes = info.wAttributes;
  if (no_colour()) return false;
  state.vt = SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return true;
}

void give_console_back() {
  ConsoleState& state = console_state();
  if (state.handle == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(state.handle, state.mode);
  SetConsoleOutputCP(state.code_page);
}

}  // namespace

std::optional<unsigned short> console_attribute(std::string_view bytes,
                                                unsigned short normal) {
  const WORD background = normal & 0xF0;
  if (bytes == "\x1b[91m") return background | FOREGROUND_RED | FOREGROUND_INTENSITY;
  if (bytes == "\x1b[92m") return background | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
  if (bytes == "\x1b[93m")
    return background | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
  if (bytes == "\x1b[0m") return normal;
  return std::nullopt;
}

void ignore_broken_pipes() {}

StdioTerminal::StdioTerminal() : colour_(take_console()) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

StdioTerminal::~StdioTerminal() {
  std::fflush(stdout);
  give_console_back();
}

void StdioTerminal::write_out(std::string_view bytes) {
  if (colour_ && !console_state().vt) {
    if (std::optional<unsigned short> attribute =
            console_attribute(bytes, console_state().attributes)) {
      std::fflush(stdout);
      SetConsoleTextAttribute(console_state().handle, *attribute);
      return;
    }
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// zorva's console shows code page 437, in which every byte but the control codes
// is a character of its own; a file gets the bytes as they are.
std::size_t StdioTerminal::printable_length(std::string_view bytes) const {
  auto byte = static_cast<unsigned char>(bytes.front());
  return byte >= 32 && byte != 127 ? 1 : 0;
}

}  // namespace zorva
