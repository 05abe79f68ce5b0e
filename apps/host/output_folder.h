#pragma once

// The main job's output folder (--out). A run writes three folders there (screenshots, event-logs
// and the phone's sandbox) and a marker file saying so. The next run empties the first two again
// and keeps the sandbox, as a phone keeps its storage from launch to launch: an event log an earlier
// run could not send is still in the store for the next capture's upload pass, and still deciphers
// under the per-install id kept beside it. Nothing else is ever removed: a folder that holds
// anything but what a run writes is refused, so "--out ~" cannot wipe a ~/screenshots of the user's.

#include <filesystem>
#include <string>

namespace host {

struct OutputFolder {
  std::filesystem::path screenshots;
  std::filesystem::path eventLogs;
  std::filesystem::path sandbox;
};

// The marker's name in the folder.
inline constexpr const char* kOutputMarkerName = ".trelis-host-output";

// Makes the folder ready for a run: new, empty, or written by an earlier run (its marker there and
// nothing but the run's own folders beside it), with the screenshots and event-log copies emptied,
// the sandbox kept, and the marker written. False, with the reason in *error, for any other folder
// or when it cannot be written.
bool prepareOutputFolder(const std::filesystem::path& folder, OutputFolder* prepared, std::string* error);

}  // namespace host
