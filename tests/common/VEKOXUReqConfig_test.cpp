/*
 * Checks the tables that turn card type and card side numbers into text, both through the class's
 * static lookups and through the instance accessors, and the dictionaries that the scan and photo
 * camera configurations build from those fields. The static tables are tested first. The instance
 * tests then show that cardTypeString goes through an overridable hook while cardSideString does
 * not. They also show that toDict reuses the same tables, so numbers outside them come out as
 * empty text.
 */
#include "trelis/VEKOXUCameraWrapperViewPhotoConfig.h"
#include "trelis/VEKOXUCameraWrapperViewScanConfig.h"
#include "trelis/VEKOXUReqConfig.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(VEKOXUReqConfig, CardTypeTableWithTheSharedPagibigTextAndEmptyTextOutside) {
  // Types 9 and 11 share one text. Anything past 11, any negative value and both ends of the long
  // range map to empty text instead of failing.
  const std::pair<long, std::string> cases[] = {
      {0, "ID_CARD"},   {1, "DRIVING_LICENSE"}, {2, "UMID"},       {3, "SSS"}, {4, "TIN"},
      {5, "PASSPORT"},  {6, "VOTERID"},         {7, "NATIONALID"}, {8, "PRC"}, {9, "PAGIBIG"},
      {10, "POSTALID"}, {11, "PAGIBIG"},        {12, ""},          {-1, ""},   {LONG_MIN, ""},
      {LONG_MAX, ""},
  };
  for (const auto& [type, text] : cases) {
    EXPECT_EQ(VEKOXUReqConfig::stringValueOfCardType(type), text) << "card type " << type;
  }
}

TEST(VEKOXUReqConfig, CardSideTable) {
  EXPECT_EQ(VEKOXUReqConfig::stringValueOfCardSide(0), "FRONT");
  EXPECT_EQ(VEKOXUReqConfig::stringValueOfCardSide(1), "BACK");
  EXPECT_EQ(VEKOXUReqConfig::stringValueOfCardSide(2), "");
  EXPECT_EQ(VEKOXUReqConfig::stringValueOfCardSide(-1), "");
}

namespace {
// Overrides only the protected type hook, so the test can tell which instance texts are routed
// through it.
class RenamedTypes : public VEKOXUReqConfig {
 protected:
  std::string cardTypeText(long cardType) const override { return "T" + std::to_string(cardType); }
};
}  // namespace

TEST(VEKOXUReqConfig, FreshObjectAndInstanceTextsFollowTheClassTables) {
  VEKOXUReqConfig config;
  EXPECT_EQ(config.region(), "");
  EXPECT_EQ(config.cardType(), 0);
  EXPECT_EQ(config.cardSide(), 0);
  EXPECT_FALSE(config.returnEmptyOfOCR());

  // The alternative constant reads as the same shared text as type 9.
  config.setCardType(VEKTrelisCardTypePagibigAlt);
  config.setCardSide(VEKTrelisCardSideBack);
  EXPECT_EQ(config.cardTypeString(), "PAGIBIG");
  EXPECT_EQ(config.cardSideString(), "BACK");

  RenamedTypes renamed;
  renamed.setCardType(3);
  // cardTypeString goes through the virtual hook, so it gives "T" followed by the number.
  EXPECT_EQ(renamed.cardTypeString(), "T3");
  // The override does not touch the side text, which still comes from the side table.
  EXPECT_EQ(renamed.cardSideString(), "FRONT");
}

TEST(VEKOXUCameraWrapperViewConfig, FreshConfigurationsDescribeThemselves) {
  VEKOXUCameraWrapperViewScanConfig scan;
  // A fresh scan configuration reports region "id" and a detection timeout of 20. The photo form
  // has the same three card fields but no timeout key.
  EXPECT_EQ(scan.toDict(),
            json11::Json(json11::Json::object{
                {"region", "id"}, {"cardType", "ID_CARD"}, {"cardSide", "FRONT"}, {"detectionTimeoutInterval", 20}}));
  EXPECT_FALSE(scan.returnEmptyOfOCR());

  VEKOXUCameraWrapperViewPhotoConfig photo;
  EXPECT_EQ(photo.toDict(),
            json11::Json(json11::Json::object{{"region", "id"}, {"cardType", "ID_CARD"}, {"cardSide", "FRONT"}}));
}

TEST(VEKOXUCameraWrapperViewConfig, UnsetRegionAndUnknownValuesGiveEmptyText) {
  VEKOXUCameraWrapperViewScanConfig scan;
  scan.setRegion("");
  // Side 7 and type -4 are outside the tables, so both dictionary entries become empty strings.
  scan.setCardSide(7);
  scan.setCardType(-4);
  scan.setDetectionTimeoutInterval(45);
  const auto dict = scan.toDict();
  EXPECT_EQ(dict["region"], json11::Json(""));
  EXPECT_EQ(dict["cardSide"], json11::Json(""));
  EXPECT_EQ(dict["cardType"], json11::Json(""));
  EXPECT_EQ(dict["detectionTimeoutInterval"].number_value(), 45);
}

TEST(VEKOXUCameraWrapperViewConfig, RegionIsCopiedOnAssignment) {
  VEKOXUCameraWrapperViewPhotoConfig photo;
  std::string region = "ph";
  // setRegion keeps its own copy, so changing the caller's string afterwards leaves the stored
  // region as "ph".
  photo.setRegion(region);
  region += "-changed";
  EXPECT_EQ(photo.region(), "ph");
}
