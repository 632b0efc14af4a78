// The command line on Windows, as the wide-character text the system keeps:
// the C library's narrow arguments would lose what the ANSI code page cannot spell.
#include <windows.h>
// CommandLineToArgvW, after windows.h.
#include <shellapi.h>

#include <vector>

#include "platform/command_line.h"
#include "platform/win32_text.h"

namespace zorva {

std::string native_config_path(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(board_from_wide(wide[i]));
  LocalFree(wide);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return config_path_from_arguments(count, pointers.data());
}

}  // namespace zorva
