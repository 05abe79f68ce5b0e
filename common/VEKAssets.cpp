#include "common/VEKAssets.h"

#include "platform/graphics/image_file.h"
#include "platform/ui/screen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// Decoded images by (bundle folder, name, screen scale). Images are immutable, so one decoded
// picture serves every caller, as the platform's named-image lookup does; decoding a 3x PNG costs
// about a millisecond, and a screen asks for a dozen of them whenever it builds its views.
class ImageCache {
 public:
  using Key = std::tuple<std::string, std::string, int>;

  gfx::ImagePtr find(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = images_.find(key);
    return found == images_.end() ? nullptr : found->second;
  }
  void insert(Key key, gfx::ImagePtr image) {
    std::lock_guard lock(mutex_);
    images_.emplace(std::move(key), std::move(image));
  }

 private:
  std::mutex mutex_;
  std::map<Key, gfx::ImagePtr> images_;
};

ImageCache& imageCache() {
  static ImageCache cache;
  return cache;
}

}  // namespace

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

  ImageCache::Key key{bundle->bundlePath().string(), name, screenScale};
  if (auto cached = imageCache().find(key)) {
    return cached;
  }

  // Nearest scale first; between two equally near ones the larger, so a 2x screen shrinks a 3x
  // picture rather than blowing up a 1x one.
  std::vector<int> scales = {1, 2, 3};
  std::stable_sort(scales.begin(), scales.end(), [screenScale](int a, int b) {
    const int da = std::abs(a - screenScale);
    const int db = std::abs(b - screenScale);
    return da != db ? da < db : a > b;
  });
  for (int scale : scales) {
    const std::string file = scale == 1 ? name : name + "@" + std::to_string(scale) + "x";
    auto path = bundle->pathForResource(file, "png");
    if (!path) {
      continue;
    }
    auto image = gfx::loadImage(*path, scale);
    if (image.ok() && image.value()) {
      imageCache().insert(std::move(key), image.value());
      return image.value();
    }
  }
  return nullptr;
}
