// The program's one argument: the path of the configuration file.
#pragma once

#include <string>

namespace zorva {

// The configuration path from the command line: the arguments after the program's
// name joined with one blank between them, with the blanks at the start dropped.
// Empty when there are none.
std::string config_path_from_arguments(int argc, const char* const* argv);

}  // namespace zorva
