#include "apps/host/host_scenarios.h"

#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image_file.h"
#include "platform/media/image_folder_source.h"
#include "platform/media/synthetic_scene.h"

namespace host {
namespace {

using media::SceneStep;

// The sensor is landscape, as phone cameras are; held upright, the phone shows the frame turned
// a quarter, so a card that lies across the upright screen is tall in the sensor's frame.
constexpr int kSensorWidth = 640;
constexpr int kSensorHeight = 480;

// Upright, the camera view shows the middle third of the sensor's width across the screen's
// width: a card in the viewfinder spans about that third and most of the sensor's height.
const gfx::Rect kCardAcrossEdge{0.36, -0.55, 0.28, 0.7};
const gfx::Rect kCardInViewfinder{0.36, 0.2, 0.28, 0.6};
// The held card's scene: the desk alone, then the card sliding in over the edge, then held still.
constexpr double kDeskAloneSeconds = 1.0;
constexpr double kCardSlidingSeconds = 1.5;

// The card the camera films: a generated identity card of the bundle's scene cards (the networks
// learned documents like it), or the plain drawn card when the bundle has none.
gfx::ImagePtr filmedCard() {
  auto resources = fnd::Bundle::resources();
  if (!resources) return nullptr;
  const auto path = resources->pathForResource("id_card_1", "png", "scene_cards");
  if (!path) return nullptr;
  auto picture = gfx::loadImage(*path);
  return picture.ok() ? picture.value() : nullptr;
}

SceneStep turnedCard(double duration, const gfx::Rect& where, const gfx::ImagePtr& picture) {
  SceneStep step = SceneStep::turnedCardAt(duration, where);
  step.cardPicture = picture;
  return step;
}

std::vector<SceneStep> scriptOf(const std::string& name) {
  if (name == "card-held-still") {
    // Slides into view over the edge, then is held still in the viewfinder.
    const auto card = filmedCard();
    return {SceneStep::absent(kDeskAloneSeconds), turnedCard(kCardSlidingSeconds, kCardAcrossEdge, card),
            turnedCard(60, kCardInViewfinder, card)};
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

std::optional<double> cardInViewfinderFrom(const std::string& name) {
  if (name == "card-held-still") return kDeskAloneSeconds + kCardSlidingSeconds;
  return std::nullopt;
}

std::shared_ptr<media::FrameSource> pictureFolderSource(const std::filesystem::path& folder, std::string* error) {
  constexpr double kSecondsPerPicture = 2.0;
  return media::ImageFolderSource::create(folder, kSecondsPerPicture, error);
}

}  // namespace host
