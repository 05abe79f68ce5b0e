#pragma once

#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"

#include <memory>
#include <string>

// Finds the component's resource bundle "Assets.bundle" in the resource directory that ships with
// the component's code. Callers make a fresh one whenever they need it.
class VEKAssets {
 public:
  // The resource bundle, or nullptr when it is absent.
  std::shared_ptr<fnd::Bundle> bundle() const;

  // The image "<name>.png" of a bundle the way the platform's asset lookup picks it: the file for
  // the main screen's scale ("@3x", "@2x") first, then the nearest other scale, then the plain
  // file; nullptr when the bundle has none that decodes. Found images are kept for later calls.
  static gfx::ImagePtr imageNamed(const std::string& name, const std::shared_ptr<fnd::Bundle>& bundle);
};
