#include "apps/host/host_scenarios.h"

#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image_file.h"
#include "platform/media/image_folder_source.h"
#include "platform/media/synthetic_scene.h"

namespace host {
namespace {

using media::SceneStep;

// The scene in front of the phone, as its screen shows it upright: a table seen from above. The
// phone's camera turns it into the sensor's frame for the way the phone is held, so the card lies
// across the viewfinder whether the phone is upright or on its side. Both viewfinders are wider
// than tall and show the scene's full width, about 640 x 400 of it.
constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 480;

// The card (a document of 1.58 : 1) spans 60 % of the scene's width: in the viewfinder, then
// sliding in over its right edge.
constexpr double kCardWidth = 0.6;
constexpr double kCardHeight = kCardWidth * kSceneWidth / 1.58 / kSceneHeight;
const gfx::Rect kCardInViewfinder{(1 - kCardWidth) / 2, (1 - kCardHeight) / 2, kCardWidth, kCardHeight};
const gfx::Rect kCardAcrossEdge{0.75, (1 - kCardHeight) / 2, kCardWidth, kCardHeight};
// The held card's scene: the table alone, then the card sliding in over the edge, then held still.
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

SceneStep card(double duration, const gfx::Rect& where, const gfx::ImagePtr& picture) {
  SceneStep step = SceneStep::cardAt(duration, where);
  step.cardPicture = picture;
  return step;
}

std::vector<SceneStep> scriptOf(const std::string& name) {
  if (name == "card-held-still") {
    // Slides into view over the edge, then is held still in the viewfinder.
    const auto picture = filmedCard();
    return {SceneStep::absent(kDeskAloneSeconds), card(kCardSlidingSeconds, kCardAcrossEdge, picture),
            card(60, kCardInViewfinder, picture)};
  }
  if (name == "no-card") return {SceneStep::absent(60)};
  return {};
}

}  // namespace

std::shared_ptr<media::FrameSource> scenarioSource(const std::string& name) {
  auto script = scriptOf(name);
  if (script.empty()) return nullptr;
  return media::SyntheticScene::create(kSceneWidth, kSceneHeight, std::move(script));
}

std::optional<double> cardInViewfinderFrom(const std::string& name) {
  if (name == "card-held-still") return kDeskAloneSeconds + kCardSlidingSeconds;
  return std::nullopt;
}

std::shared_ptr<media::ImageFolderSource> pictureFolderSource(const std::filesystem::path& folder, std::string* error) {
  constexpr double kSecondsPerPicture = 2.0;
  return media::ImageFolderSource::create(folder, kSecondsPerPicture, error);
}

}  // namespace host
