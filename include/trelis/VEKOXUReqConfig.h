#pragma once

#include <string>

// Document type of a capture; the service knows each by the text of stringValueOfCardType.
enum VEKTrelisCardType : long {
  VEKTrelisCardTypeIdCard = 0,
  VEKTrelisCardTypeDrivingLicense = 1,
  VEKTrelisCardTypeUMID = 2,
  VEKTrelisCardTypeSSS = 3,
  VEKTrelisCardTypeTIN = 4,
  VEKTrelisCardTypePassport = 5,
  VEKTrelisCardTypeVoterID = 6,
  VEKTrelisCardTypeNationalID = 7,
  VEKTrelisCardTypePRC = 8,
  VEKTrelisCardTypePagibig = 9,
  VEKTrelisCardTypePostalID = 10,
  VEKTrelisCardTypePagibigAlt = 11,
};

enum VEKTrelisCardSide : long {
  VEKTrelisCardSideFront = 0,
  VEKTrelisCardSideBack = 1,
};

// The parameters of one detection request, carried from the page that uploads the picture to the
// service client.
class VEKOXUReqConfig {
 public:
  VEKOXUReqConfig() = default;
  virtual ~VEKOXUReqConfig() = default;

  // The texts the service expects; values outside the tables give empty text.
  static std::string stringValueOfCardType(long cardType);
  static std::string stringValueOfCardSide(long cardSide);

  // The tables applied to this object's own fields, through the overridable lookups below.
  std::string cardTypeString() const { return cardTypeText(cardType_); }
  std::string cardSideString() const { return cardSideText(cardSide_); }

  const std::string& region() const { return region_; }
  void setRegion(std::string region) { region_ = std::move(region); }
  long cardType() const { return cardType_; }
  void setCardType(long cardType) { cardType_ = cardType; }
  long cardSide() const { return cardSide_; }
  void setCardSide(long cardSide) { cardSide_ = cardSide; }
  bool returnEmptyOfOCR() const { return returnEmptyOfOCR_; }
  void setReturnEmptyOfOCR(bool returnEmptyOfOCR) { returnEmptyOfOCR_ = returnEmptyOfOCR; }

 protected:
  // A subclass with tables of its own overrides these, and the request texts follow.
  virtual std::string cardTypeText(long cardType) const { return stringValueOfCardType(cardType); }
  virtual std::string cardSideText(long cardSide) const { return stringValueOfCardSide(cardSide); }

 private:
  std::string region_;
  long cardType_ = 0;
  long cardSide_ = 0;
  bool returnEmptyOfOCR_ = false;
};
