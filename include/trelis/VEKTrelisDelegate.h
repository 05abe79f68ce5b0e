#pragma once

#include <memory>

class VEKTrelisResult;

// The host's receiver of the built-in flow's result, held weakly by its configuration. Its one
// message is optional: a host that overrides nothing simply hears nothing.
class VEKTrelisDelegate {
 public:
  virtual ~VEKTrelisDelegate() = default;

  // Once per capture, on the main thread.
  virtual void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) { (void)result; }
};
