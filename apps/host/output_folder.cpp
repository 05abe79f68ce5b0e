/*
 * Checks and readies the --out folder for a run. A path that exists but is not a folder is
 * refused, and so is a folder holding anything besides an earlier run's marker and its own
 * folders. Otherwise the marker is rewritten, screenshots and event-logs are removed and made
 * again, the sandbox is only made when it is missing, and the three paths are handed back.
 */
#include "apps/host/output_folder.h"

#include <fstream>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScreenshots = "screenshots";
constexpr const char* kEventLogs = "event-logs";
constexpr const char* kSandbox = "sandbox";
constexpr const char* kRunFolders[] = {kScreenshots, kEventLogs, kSandbox};
// What a run shows of itself alone; the phone's sandbox lives on, as a phone's storage does.
constexpr const char* kEmptiedFolders[] = {kScreenshots, kEventLogs};

// True for the marker and the three run folders. Entries are compared by bare file name, so a file
// named like a run folder also counts as the run's own.
bool isRunEntry(const fs::path& name) {
  if (name == kOutputMarkerName) return true;
  for (const char* folder : kRunFolders) {
    if (name == folder) return true;
  }
  return false;
}

}  // namespace

bool prepareOutputFolder(const fs::path& folder, OutputFolder* prepared, std::string* error) {
  const auto fail = [&](const std::string& reason) {
    *error = reason;
    return false;
  };
  std::error_code code;
  if (fs::exists(folder, code) && !fs::is_directory(folder, code)) {
    return fail("--out " + folder.string() + " is not a folder");
  }
  if (fs::is_directory(folder, code)) {
    // Without the marker, any entry at all refuses the folder, so an unmarked folder passes only
    // when it is empty.
    const bool marked = fs::exists(folder / kOutputMarkerName, code);
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
      if (!marked || !isRunEntry(it->path().filename())) {
        return fail("--out " + folder.string() +
                    " holds files of its own; give a new or empty folder, or one an earlier run wrote");
      }
    }
    // A listing that fails partway stops the loop and is reported here, so a half-read folder is
    // never emptied.
    if (code) return fail("cannot read the folder " + folder.string() + ": " + code.message());
  }
  fs::create_directories(folder, code);
  if (code) return fail("cannot make the folder " + folder.string() + ": " + code.message());
  // The marker is written before anything is removed, so a folder that cannot be written is
  // refused with its contents untouched.
  std::ofstream marker(folder / kOutputMarkerName, std::ios::trunc);
  marker << "Written by trelis_host: its next run empties screenshots and event-logs here and keeps the phone's "
            "sandbox.\n";
  if (!marker.flush()) return fail("cannot write in the folder " + folder.string());
  for (const char* name : kEmptiedFolders) {
    fs::remove_all(folder / name, code);
    if (code) return fail("cannot empty the folder " + (folder / name).string() + ": " + code.message());
  }
  // This makes the two emptied folders again and makes the sandbox only if it is missing;
  // create_directories leaves an existing sandbox as it is.
  for (const char* name : kRunFolders) {
    fs::create_directories(folder / name, code);
    if (code) return fail("cannot make the folder " + (folder / name).string() + ": " + code.message());
  }
  *prepared = {folder / kScreenshots, folder / kEventLogs, folder / kSandbox};
  return true;
}

}  // namespace host
