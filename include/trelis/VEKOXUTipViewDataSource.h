#pragma once

#include "platform/ui/view.h"

// The host's maker of scan tip views, held weakly by its configuration (tipViewDataSource). The
// scan tip asks it at most once per orientation; a view that derives from VEKOXUDetectionDelegate
// then hears the frame verdicts, countdown ticks and success.
class VEKOXUTipViewDataSource {
 public:
  virtual ~VEKOXUTipViewDataSource() = default;

  // The tip view for portrait (YES) or landscape (NO); nullptr keeps the built-in one.
  virtual ui::ViewPtr oxuCreateTipView(bool isPortrait) {
    (void)isPortrait;
    return nullptr;
  }
};
