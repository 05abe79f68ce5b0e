#pragma once

#include <json11.hpp>

#include <string>

// What a host with screens of its own tells the camera component about the document to take in
// photo mode; the scan configuration adds the countdown to it.
class VEKOXUCameraWrapperViewPhotoConfig {
 public:
  VEKOXUCameraWrapperViewPhotoConfig() = default;
  virtual ~VEKOXUCameraWrapperViewPhotoConfig() = default;

  const std::string& region() const { return region_; }
  void setRegion(std::string region) { region_ = std::move(region); }
  long cardType() const { return cardType_; }
  void setCardType(long cardType) { cardType_ = cardType; }
  long cardSide() const { return cardSide_; }
  void setCardSide(long cardSide) { cardSide_ = cardSide; }
  bool returnEmptyOfOCR() const { return returnEmptyOfOCR_; }
  void setReturnEmptyOfOCR(bool returnEmptyOfOCR) { returnEmptyOfOCR_ = returnEmptyOfOCR; }

  // "region", "cardType" and "cardSide" as the service texts (empty for unknown values), for the
  // host's own logging.
  virtual json11::Json toDict() const;

 protected:
  json11::Json::object documentEntries() const;

 private:
  std::string region_ = "id";
  long cardType_ = 0;
  long cardSide_ = 0;
  bool returnEmptyOfOCR_ = false;
};
