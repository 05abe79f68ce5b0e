/*
 * Writes a photo configuration's region, card type and card side into a dictionary, with the two
 * enums turned into their texts.
 */
#include "trelis/VEKOXUCameraWrapperViewPhotoConfig.h"

#include "trelis/VEKOXUReqConfig.h"

json11::Json::object VEKOXUCameraWrapperViewPhotoConfig::documentEntries() const {
  return json11::Json::object{
      {"region", region_},
      {"cardType", VEKOXUReqConfig::stringValueOfCardType(cardType_)},
      {"cardSide", VEKOXUReqConfig::stringValueOfCardSide(cardSide_)},
  };
}

// The photo configuration's dictionary is exactly its document entries.
json11::Json VEKOXUCameraWrapperViewPhotoConfig::toDict() const { return documentEntries(); }
