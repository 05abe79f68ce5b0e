/*
 * Reads this process's own /proc files to report its memory figures and to copy its memory maps
 * into a log file once per process id; the functions share no state and can be called in any
 * order.
 */
#include "engine/process_diagnostics.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/engine_identity.h"

namespace ukv {

void process_mem_usage(double& vm_usage, double& resident_set) {
  vm_usage = 0.0;
  resident_set = 0.0;
  std::ifstream stat("/proc/self/stat");
  std::string skipped;
  // Skips the first 22 whitespace-separated fields of the stat line, so the next two reads are the
  // virtual size in bytes and the resident set in pages.
  for (int i = 0; i < 22 && stat >> skipped; ++i) {
  }
  unsigned long vsize = 0;
  long rss = 0;
  if (!(stat >> vsize >> rss)) return;
  // The resident set counts pages, so with 4096-byte pages 1000 pages give 4000 KB.
  const long page_size_kb = sysconf(_SC_PAGE_SIZE) / 1024;
  vm_usage = static_cast<double>(vsize) / 1024.0;
  resident_set = static_cast<double>(rss * page_size_kb);
}

void dump_memory_maps() {
  char path[256];
  std::snprintf(path, sizeof path, "log/%s_%s_%d_mmap.log", PROVIDER, LIB_IDENTIFIER, static_cast<int>(getpid()));
  // A file already there for this pid means the dump has run, so it is not rewritten.
  if (std::ifstream(path).is_open()) return;
  std::ofstream out(path);
  if (!out.is_open()) return;
  const struct {
    const char* source;
    const char* banner;
  } sections[] = {
      {"/proc/self/maps", "======================== maps ==================="},
      {"/proc/self/smaps", "======================== smaps ==================="},
      {"/proc/self/status", "======================== status ==================="},
  };
  for (const auto& section : sections) {
    std::ifstream in(section.source);
    if (!in.is_open()) continue;
    // Only sources that open get their banner and contents.
    out << section.banner << '\n' << in.rdbuf();
  }
}

void dump_environments() {}

}  // namespace ukv
