#include "apps/common/built_in_service.h"

#include <json11.hpp>

namespace apps {

std::string builtInConfigDocument() {
  // The addresses lie under a reserved name that resolves nowhere: on premise nothing is sent.
  return json11::Json(json11::Json::object{{"accessKey", "on-premise"},
                                           {"sdkType", "trelis-host"},
                                           {"detectionUrl", "https://service.invalid/detect"},
                                           {"eventTrackingUrl", "https://service.invalid/log"},
                                           {"eventTrackingImageUrl", "https://service.invalid/images"}})
      .dump();
}

std::string builtInItemParam() {
  // The service's usual tuning; a real service hands out its own.
  const json11::Json params = json11::Json::object{
      {"holdStillTimeMills", 1000},  {"autoFocusInterval", 2000},         {"continuousWarnCodeCount", 3},
      {"compressQuality", 80},       {"outputPictureMinSize", 512},       {"compressSize", 128},
      {"card_blur_threshold", 0.35}, {"cardMinAreaThreshold", 0.2},       {"edgeLRPaddingRatio", 0.1},
      {"edgeTBPaddingRatio", 0.1},   {"edgeMinGapRatioThresholdV3", 0.05}};
  return json11::Json(json11::Json::object{{"paramVersion", "trelis-host-1"}, {"params", params.dump()}}).dump();
}

}  // namespace apps
