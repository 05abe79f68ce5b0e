#pragma once

// The phone's event-log store as the main job reports it: the logs an earlier run left there (the
// phone's sandbox lives on from run to run in one output folder), and what is still there once the
// component has stopped, which the upload pass of a later capture sends.

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The store's folder in the phone's sandbox.
std::filesystem::path phoneStoreFolder();
// The names of the event logs in it now, sorted.
std::vector<std::string> storedLogNames();

// The line that tells of logs an earlier run left, when there are any.
void printLogsLeftByAnEarlierRun(const std::vector<std::string>& earlier);
// The lines that tell of logs still in the store once the component has stopped: this run's, with
// why its upload did not finish, and those of earlier runs; nothing when the store is empty.
void printLogsStillInStore(const std::vector<std::filesystem::path>& thisRunsCopies, const std::string& why);

}  // namespace host
