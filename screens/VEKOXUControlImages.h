#pragma once

// The images the flow's only controls are drawn with: the back button, the user's one way to give
// up, and the shutter, the one way to take the picture by hand. A button without its image has no
// size, so a bundle that lacks one would start a page the user cannot leave; the start refuses it
// instead, naming the file, unless the host's image override supplies the image.

#include <optional>
#include <string>

class VEKOXUControlImages {
 public:
  static constexpr const char* kBackImageName = "oxu_back";
  static constexpr const char* kShutterImageName = "oxu_take_photo";

  // Nothing when each image is in the resource bundle or comes from the host's image override;
  // otherwise one line naming the file that is missing or does not decode, and the control it is for.
  static std::optional<std::string> setUpProblem();
};
