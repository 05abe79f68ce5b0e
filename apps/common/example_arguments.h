#pragma once

// The example hosts' command lines: a few folders and no options. "--help" (or "-h") prints the
// usage and what the program does; any other argument that starts with "-" is refused, so that
// "--help" is never taken for a folder to film or write into (a folder named so is given as
// "./-name").

#include <optional>

namespace apps {

// The exit status to end with at once (0 after the help, 2 on wrong usage, the usage then on
// standard error), or nothing when the program goes on with its arguments.
std::optional<int> exampleArgumentsEnd(int argc, char** argv, int maxFolders, const char* usage, const char* about);

}  // namespace apps
