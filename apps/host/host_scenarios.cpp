#include "apps/host/host_scenarios.h"

#include <vector>

#include "platform/media/image_folder_source.h"
#include "platform/media/synthetic_scene.h"

namespace host {
namespace {

using media::SceneStep;

// The sensor is landscape, as phone cameras are; held upright, the phone shows the frame turned
// a quarter, so a card that lies across the upright screen is tall in the sensor's frame.
constexpr int kSensorWidth = 640;
constexpr int kSensorHeight = 480;

const gfx::Rect kCardAcrossEdge{0.3, -0.35, 0.45, 0.8};
const gfx::Rect kCardInViewfinder{0.25, 0.1, 0.5, 0.8};

std::vector<SceneStep> scriptOf(const std::string& name) {
  if (name == "card-held-still") {
    // Slides into view over the edge, then is held still in the viewfinder.
    return {SceneStep::absent(1.0), SceneStep::cardAt(1.5, kCardAcrossEdge), SceneStep::cardAt(60, kCardInViewfinder)};
  }
  if (name == "no-card") return {SceneStep::absent(60)};
  return {};
}

}  // namespace

std::shared_ptr<media::FrameSource> scenarioSource(const std::string& name) {
  auto script = scriptOf(name);
  if (script.empty()) return nullptr;
  return media::SyntheticScene::create(kSensorWidth, kSensorHeight, std::move(script));
}

std::shared_ptr<media::FrameSource> pictureFolderSource(const std::filesystem::path& folder, std::string* error) {
  constexpr double kSecondsPerPicture = 2.0;
  return media::ImageFolderSource::create(folder, kSecondsPerPicture, error);
}

}  // namespace host
