#include "screens/VEKOXUControlImages.h"

#include <filesystem>

#include "common/VEKAssets.h"
#include "common/VEKOXUCommUtil.h"

namespace {

struct ControlImage {
  const char* name;
  const char* control;
};

constexpr ControlImage kControlImages[] = {
    {VEKOXUControlImages::kBackImageName, "the back button (the only way to give up)"},
    {VEKOXUControlImages::kShutterImageName, "the shutter (the only way to take the picture by hand)"},
};

// Why the bundle gives no image of the name: the first of its files that is there but does not
// decode, or else that none of them is there.
std::string whatIsWrong(const std::shared_ptr<fnd::Bundle>& bundle, const std::string& name) {
  if (!bundle) return "the image " + name + ".png does not exist (there is no resource bundle)";
  for (const char* suffix : {"", "@2x", "@3x"}) {
    if (const auto path = bundle->pathForResource(name + suffix, "png")) {
      return "the image " + path->string() + " is damaged";
    }
  }
  return "the image " + (bundle->bundlePath() / (name + ".png")).string() +
         " does not exist (nor its @2x and @3x forms)";
}

}  // namespace

std::optional<std::string> VEKOXUControlImages::setUpProblem() {
  const auto bundle = VEKAssets().bundle();
  for (const auto& image : kControlImages) {
    if (VEKAssets::imageNamed(image.name, bundle)) continue;
    // The host's override is asked the way the control asks it: with the bundle's answer, none.
    if (VEKOXUCommUtil::imgWithName(image.name)) continue;
    return whatIsWrong(bundle, image.name) + ": " + image.control + " would not show";
  }
  return std::nullopt;
}
