#pragma once

// The engine's two enciphered model assets: where they come from (the component's resource
// bundle, or what a test puts in their place), which engine loads them, and the check a capture
// start makes, so that a bundle that is missing, unreadable or holds a damaged asset refuses the
// start instead of leaving a camera page that can judge nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/VEKOXUFrameEngine.h"

class VEKOXUModelAssets {
 public:
  using EngineFactory = std::function<std::shared_ptr<VEKOXUFrameEngine>()>;
  using AssetReader = std::function<std::optional<std::string>(const std::string& name)>;

  static constexpr const char* kDetectorAssetName = "trelis-card_detection-v0.2";
  static constexpr const char* kQualityAssetName = "trelis-quality-v1.2";

  struct Bytes {
    std::vector<std::vector<char>> buffers;  // detector, then quality; empty when unreadable
    std::optional<std::string> problem;      // one line naming what is missing, when one is
    std::string folder;                      // the bundle they were read from; empty for a test's
  };

  // Both assets, as they are now.
  static Bytes read();
  // A new engine of the kind in use (the on-device engine unless a test chose another).
  static std::shared_ptr<VEKOXUFrameEngine> makeEngine();
  // Loads the assets into the engine; the failure's text when it throws ("load model error").
  static std::optional<std::string> load(VEKOXUFrameEngine& engine, const std::vector<std::vector<char>>& buffers);

  // Nothing when the assets are there and a fresh engine loads them; otherwise one line naming
  // what is missing, unreadable or damaged. A load that worked is remembered for the same bytes,
  // so a check after the first costs two file reads, not a model load.
  static std::optional<std::string> setUpProblem();
  // The engine the check above loaded, when it loaded these very assets and no camera has taken
  // it yet: the camera start that follows the check uses it instead of loading them again.
  static std::shared_ptr<VEKOXUFrameEngine> takeCheckedEngine(const Bytes& assets);

  // Tests and benchmarks choose the engine and the assets (nullptr: the defaults).
  static void setEngineFactory(EngineFactory factory);
  static void setAssetReader(AssetReader reader);
};
