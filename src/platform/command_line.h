// The program's one argument: the path of the configuration file.
#pragma once

#include <string>

namespace zorva {

// The configuration path from the command line: the arguments after the program's
// name joined with one blank between them, with the blanks at the start dropped.
// Empty when there are none.
std::string config_path_from_arguments(int argc, const char* const* argv);

// The configuration path of this process's command line, as the system hands it
// over: on POSIX from `argc` and `argv`; on Windows from the command line read as
// wide characters and given in code page 437, `argc` and `argv` passed over.
std::string native_config_path(int argc, char** argv);

}  // namespace zorva
