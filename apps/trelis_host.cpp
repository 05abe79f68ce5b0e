// The main job: a command-line host of the capture component. It runs the built-in capture flow on
// a simulated phone whose camera films a synthetic scene (or a folder of pictures), scripts the
// user, prints one line per event, and ends with the delivered result, the saved event log and a
// screenshot of every screen state. `trelis_host --help` lists the options.
//
// Everything it writes goes into one output folder (--out; by default beside the build).
// Resources come from $TRELIS_RESOURCE_DIR, or else from the source tree's resources folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/host/host_options.h"
#include "apps/host/host_run.h"

namespace {

std::filesystem::path languageFolder(const std::string& language) {
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  const std::filesystem::path resources = env != nullptr && *env != '\0' ? env : TRELIS_DEFAULT_RESOURCE_DIR;
  return resources / "Assets.bundle" / "VEKOXULanguageString.bundle" / (language + ".lproj");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TRELIS_RESOURCE_DIR", TRELIS_DEFAULT_RESOURCE_DIR, 0);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = host::parseCommandLine(arguments, TRELIS_HOST_DEFAULT_OUTPUT_DIR);
  if (parsed.helpRequested) {
    std::printf("%s",
                host::helpText("trelis_host", TRELIS_HOST_DEFAULT_OUTPUT_DIR, TRELIS_DEFAULT_RESOURCE_DIR).c_str());
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "trelis_host: %s\n", parsed.error.c_str());
    return host::kExitBadUsage;
  }
  if (const auto& language = parsed.options->language) {
    std::error_code code;
    if (language->find('/') != std::string::npos || !std::filesystem::is_directory(languageFolder(*language), code)) {
      std::fprintf(stderr, "trelis_host: unknown language \"%s\" (languages: en, es, fr)\n", language->c_str());
      return host::kExitBadUsage;
    }
  }
  return host::runHost(*parsed.options);
}
