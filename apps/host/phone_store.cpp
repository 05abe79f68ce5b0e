/*
 * Lists the event logs in the phone's store, a folder under the sandbox's documents directory, and
 * prints what is left there. This run's logs are told apart from earlier runs' only by file name.
 */
#include "apps/host/phone_store.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/foundation/sandbox.h"
#include "service/VEKOXUEventLogManager.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// For example, 1 gives "1 event log" and 3 gives "3 event logs".
std::string logs(std::size_t count) { return count == 1 ? "1 event log" : std::to_string(count) + " event logs"; }

}  // namespace

fs::path phoneStoreFolder() { return fnd::documentsDirectory() / VEKOXUEventLogManager::kLogFolderName; }

// A store folder that is missing or cannot be read yields an empty list, because the failed
// iterator ends the loop at once.
std::vector<std::string> storedLogNames() {
  std::vector<std::string> names;
  std::error_code code;
  for (fs::directory_iterator it(phoneStoreFolder(), code), end; !code && it != end; it.increment(code)) {
    if (it->path().extension() == VEKOXUEventLogManager::kLogFileExtension) names.push_back(it->path().filename());
  }
  // Sorted so that the names come out in the same order whatever order the directory lists them
  // in.
  std::sort(names.begin(), names.end());
  return names;
}

void printLogsLeftByAnEarlierRun(const std::vector<std::string>& earlier) {
  if (earlier.empty()) return;
  std::printf("Phone's store: %s that an earlier run could not send; this capture's upload pass sends %s\n",
              logs(earlier.size()).c_str(), earlier.size() == 1 ? "it" : "them");
}

void printLogsStillInStore(const std::vector<fs::path>& thisRunsCopies, const std::string& why) {
  const auto left = storedLogNames();
  // The copies bear every name this run's log had: as saved, and after its pictures went.
  const auto thisRuns = [&](const std::string& name) {
    return std::any_of(thisRunsCopies.begin(), thisRunsCopies.end(),
                       [&](const fs::path& copy) { return copy.filename() == name; });
  };
  // Counts the stored names that match none of this run's copies. With 3 logs left, 1 of them this
  // run's, earlier is 2.
  const auto earlier = static_cast<std::size_t>(std::count_if(left.begin(), left.end(), std::not_fn(thisRuns)));
  // Fewer earlier logs than stored ones means at least one of this run's logs is still waiting.
  if (earlier != left.size()) {
    std::printf(
        "Event log upload: not finished (%s); the log stays in the phone's store for a later capture to send: %s\n",
        why.c_str(), phoneStoreFolder().c_str());
  }
  if (earlier != 0) {
    std::printf("Phone's store: still %s of earlier runs, for a later capture to send: %s\n", logs(earlier).c_str(),
                phoneStoreFolder().c_str());
  }
}

}  // namespace host
