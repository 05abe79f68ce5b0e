// Process memory diagnostics for field investigations; nothing on the frame road calls them.
#pragma once

namespace ukv {

// Virtual size and resident set of this process in kilobytes; both 0 when unreadable.
void process_mem_usage(double& vm_usage, double& resident_set);
// Writes maps, smaps and status of this process to log/<provider>_<version>_<pid>_mmap.log
// once per process id.
void dump_memory_maps();
void dump_environments();

}  // namespace ukv
