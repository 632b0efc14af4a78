// The command line on Windows, as the wide-character text the system keeps:
// the C library's narrow arguments would lose what the ANSI code page cannot spell.
#include <windows.h>
// CommandLineToArgvW, after windows.h.
#include <shellapi.h>

#include <vector>

#include "platform/command_line.h"
#include "platform/win32_text.h"

namespace zorva {

CommandLine native_command_line(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(board_from_wide(wide[i]));
  LocalFree(wide);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return read_command_line(count, pointers.data());
}

}  // namespace zorva
