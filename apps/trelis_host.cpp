// Judges one picture with the on-device quality engine and prints the result's fields.
// Until the capture flow exists this is the main job.
//
//   trelis_host [PICTURE.png]   (default: the bundled sample card)
//
// Resources (the two model assets, the sample) come from $TRELIS_RESOURCE_DIR, or else from
// the source tree's resources folder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/png_frame.h"
#include "engine/trelis_service.h"

namespace {

std::string resource_dir() {
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  return env != nullptr && *env != '\0' ? env : TRELIS_DEFAULT_RESOURCE_DIR;
}

bool read_data_asset(const std::string& name, std::vector<char>& out) {
  std::ifstream in(resource_dir() + "/Assets.bundle/" + name + ".data", std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out.data(), size));
}

const char* status_text(int status) {
  static const char* const names[] = {"Success",         "UnknownError", "ConfigError", "RefuseInput",
                                      "CardNotDetected", "CardTooSmall", "CardTooLarge"};
  return status >= 0 && status <= 6 ? names[status] : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [PICTURE.png]\n", argv[0]);
    return 2;
  }
  const std::string picture = argc == 2 ? argv[1] : resource_dir() + "/samples/card.png";

  std::vector<std::vector<char>> models(2);
  for (const auto& [index, name] : {std::pair{0, "trelis-card_detection-v0.2"}, std::pair{1, "trelis-quality-v1.2"}}) {
    if (!read_data_asset(name, models[static_cast<std::size_t>(index)])) {
      std::fprintf(stderr, "cannot read the model asset \"%s\" under %s\n", name, resource_dir().c_str());
      return 1;
    }
  }
  std::string error;
  const auto frame = trelis_host::load_png_frame(picture, error);
  if (!frame) {
    std::fprintf(stderr, "cannot read the picture %s: %s\n", picture.c_str(), error.c_str());
    return 1;
  }

  ukv::TrelisService service;
  try {
    service.initialize(models, ukv::TrelisServiceConfiguration{});
  } catch (const char* failure) {
    std::fprintf(stderr, "the engine could not load its models: %s\n", failure);
    return 1;
  }
  ukv::TrelisServiceResult result;
  result.status = static_cast<int>(TrelisServiceStatus::UnknownError);
  service.predict(*frame, result);
  const float area_ratio = service.get_area_ratio(result, {0, 0, 0, 0}, frame->w, frame->h);

  std::printf("picture: %s (%d x %d)\n", picture.c_str(), frame->w, frame->h);
  std::printf("status: %d %s\n", result.status, status_text(result.status));
  std::printf("card_exists: %s\n", result.card_exists ? "true" : "false");
  std::printf("box: left %.2f top %.2f right %.2f bottom %.2f\n", result.left, result.top, result.right, result.bottom);
  std::printf("area: %.4f\n", result.area);
  std::printf("area_ratio: %.4f\n", area_ratio);
  std::printf("card_score: %.4f\n", result.card_score);
  std::printf("min_gap_ratio: %.4f\n", result.min_gap_ratio);
  std::printf("blur_score: %.4f\n", result.blur_score);
  std::printf("exposure_score: %.4f\n", result.exposure_score);
  std::printf("dim_score: %.4f\n", result.dim_score);
  return 0;
}
