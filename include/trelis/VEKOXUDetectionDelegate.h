#pragma once

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

#include <functional>
#include <memory>

#include <json11.hpp>

// What the scan screen tells about one detection: countdowns, frame verdicts, time-outs and
// success. Every message is optional: a receiver overrides the ones it wants and hears nothing of
// the others. All messages arrive on the main thread.
//
// A view made by the host for the scan tip (see VEKOXUTipViewDataSource) receives the warn, tick
// and success messages when it derives from this class; a view that does not hears none of them.
// What a host answers after a time-out.
enum VEKOXUTimeoutDisposition : long {
  // Stop scanning now, even when retries remain.
  VEKOXUTimeoutDispositionStop = 0,
  // Start the next countdown when a retry remains, else stop scanning.
  VEKOXUTimeoutDispositionRetry = 1,
};

class VEKOXUDetectionDelegate {
 public:
  // The value a host hands back after a time-out.
  using TimeoutCompletionHandler = std::function<void(long disposition)>;
  using SuccessCompletionHandler = std::function<void(long ignored)>;

  virtual ~VEKOXUDetectionDelegate() = default;

  // A countdown (the first or a retry) is about to start.
  virtual void oxuOnDetectionStart() {}
  // The frame verdict changed (warn code 0 to 4).
  virtual void oxuOnDetectionWarn(long warnCode) { (void)warnCode; }
  // One countdown tick: seconds left, seconds in all, and the scan screen.
  virtual void oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr& contentView) {
    (void)remainTime;
    (void)totalTime;
    (void)contentView;
  }
  // A countdown expired; the host answers with a time-out disposition, at once or later. Only the
  // first answer counts, and only while the screen still waits for it. A receiver that does not
  // override this retries when a retry remains.
  virtual void oxuOnDetectionTimeout(const ui::ViewPtr& contentView, long consumeTimes, long remainingRetryTimes,
                                     TimeoutCompletionHandler completionHandler) {
    (void)contentView;
    (void)consumeTimes;
    (void)remainingRetryTimes;
    if (completionHandler) completionHandler(VEKOXUTimeoutDispositionRetry);
  }
  // Scanning found a good card; the picture, or nullptr where a receiver is not given it.
  virtual void oxuOnDetectionSucceed(const gfx::ImagePtr& image) { (void)image; }
  // The picture is about to be handed on; calling the handler (once) continues. A receiver that
  // does not override this lets it go on at once.
  virtual void oxuOnDetectionSuccess(const json11::Json& info, const ui::ViewPtr& contentView,
                                     SuccessCompletionHandler completionHandler) {
    (void)info;
    (void)contentView;
    if (completionHandler) completionHandler(0);
  }
};
