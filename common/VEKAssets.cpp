#include "common/VEKAssets.h"

#include "platform/graphics/image_file.h"
#include "platform/ui/screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::shared_ptr<fnd::Bundle> VEKAssets::bundle() const {
    auto resources = fnd::Bundle::resources();
    if (!resources) {
        return nullptr;
    }
    auto path = resources->pathForResource("Assets", "bundle");
    return path ? fnd::Bundle::open(*path) : nullptr;
}

gfx::ImagePtr VEKAssets::imageNamed(const std::string& name, const std::shared_ptr<fnd::Bundle>& bundle) {
    // A name is one file name in the bundle's top folder, never a path elsewhere.
    if (!bundle || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return nullptr;
    }
    auto screen = ui::Screen::mainScreen();
    const int screenScale = std::clamp(static_cast<int>(std::lround(screen ? screen->scale() : 1.0)), 1, 3);

    std::vector<int> scales = {screenScale};
    for (int scale = 3; scale >= 1; --scale) {
        if (scale != screenScale) {
            scales.push_back(scale);
        }
    }
    for (int scale : scales) {
        const std::string file = scale == 1 ? name : name + "@" + std::to_string(scale) + "x";
        auto path = bundle->pathForResource(file, "png");
        if (!path) {
            continue;
        }
        auto image = gfx::loadImage(*path, scale);
        if (image.ok() && image.value()) {
            return image.value();
        }
    }
    return nullptr;
}
