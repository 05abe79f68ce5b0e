#pragma once

// The text of the built-in take-photo hints: the host's attributed text exactly as it comes, or
// the localised hint in the given font and the host's hint colour.

#include "platform/ui/label.h"

class VEKOXUTakePhotoTipText {
 public:
  static void apply(ui::Label& label, double fontSize, bool bold);
};
