/*
 * Routes the component's log sink into a shared, mutex-guarded list for this object's lifetime and
 * puts the previous sink back on destruction; take empties that list under the same lock.
 */
#include "apps/common/component_log.h"

#include <mutex>
#include <utility>

namespace apps {

struct ComponentLog::Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
};

ComponentLog::ComponentLog() : lines_(std::make_shared<Lines>()) {
  // The sink holds its own reference to the list, so the list lives as long as the sink does, not
  // only as long as this object.
  previous_ = fnd::setLogSink([lines = lines_](const std::string& message) {
    std::lock_guard lock(lines->mutex);
    lines->lines.push_back(message);
  });
}

ComponentLog::~ComponentLog() { fnd::setLogSink(previous_); }

std::vector<std::string> ComponentLog::take() {
  std::lock_guard lock(lines_->mutex);
  return std::exchange(lines_->lines, {});
}

}  // namespace apps
