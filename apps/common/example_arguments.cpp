/*
 * Scans every argument for a help request or a dash-led option before counting folders, so
 * "--help" wins even alongside too many folders; only when nothing ends the program does it return
 * nothing.
 */
#include "apps/common/example_arguments.h"

#include <cstdio>
#include <string>

namespace apps {

std::optional<int> exampleArgumentsEnd(int argc, char** argv, int maxFolders, const char* usage, const char* about) {
  const char* program = argc > 0 ? argv[0] : "example";
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--help" || argument == "-h") {
      std::printf("usage: %s %s\n%s", program, usage, about);
      return 0;
    }
    // A lone "-" has size 1, so it is not refused here and counts as a folder.
    if (argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "%s: unknown option \"%s\" (it takes folders only; --help)\nusage: %s %s\n", program,
                   argument.c_str(), program, usage);
      return 2;
    }
  }
  // argc - 1 counts every argument after the program name: with maxFolders 1, two folders give 2 >
  // 1 and status 2.
  if (argc - 1 > maxFolders) {
    std::fprintf(stderr, "usage: %s %s\n", program, usage);
    return 2;
  }
  return std::nullopt;
}

}  // namespace apps
