#pragma once

// Where a simulated camera's pictures come from. A source is asked for the frame to show a given
// time after the session started; it answers the same frame for the same time (deterministic).

#include <memory>

#include "platform/media/sample_buffer.h"

namespace media {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // nullptr when the source has nothing to show at that time.
  virtual std::shared_ptr<BiPlanarPixelBuffer> frameAtTime(double secondsSinceStart) = 0;
};

}  // namespace media
