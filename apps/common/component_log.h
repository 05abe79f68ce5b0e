#pragma once

// The component's log lines (a session's event-log note, say), which otherwise go to standard error
// stamped with the wall clock: kept as they come, from whatever thread, until the host tells them
// where they belong, in its own output and time.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/log.h"

namespace apps {

class ComponentLog {
 public:
  // Takes the component's log lines from now on.
  ComponentLog();
  // Hands them back to where they went before.
  ~ComponentLog();
  ComponentLog(const ComponentLog&) = delete;
  ComponentLog& operator=(const ComponentLog&) = delete;

  // The lines that came since the last call, in order.
  std::vector<std::string> take();

 private:
  struct Lines;
  std::shared_ptr<Lines> lines_;
  fnd::LogSink previous_;
};

}  // namespace apps
