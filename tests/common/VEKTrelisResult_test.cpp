/*
 * Checks how VEKTrelisResult reads a service answer given as JSON and how it reports failures. The
 * fields read from the answer all depend on code being the string "SUCCESS". On failure, or when
 * the answer is not an object, success, pay, the transaction id and the data parts all read as
 * empty. Inside a successful answer, each field is taken only when it has the expected JSON kind.
 * Separately, the numeric error value sets the error text only for entries in the error table, and
 * toNSError builds an error only when the result is not a success.
 */
#include "trelis/VEKTrelisResult.h"

#include <gtest/gtest.h>

using json11::Json;

TEST(VEKTrelisResult, NoAnswerMeansNoVerdict) {
  VEKTrelisResult result;
  EXPECT_FALSE(result.success());
  EXPECT_FALSE(result.pay());
  EXPECT_EQ(result.transactionId(), std::nullopt);
  EXPECT_EQ(result.IDVID(), std::nullopt);
  EXPECT_TRUE(result.idForgeryResult().is_null());
  EXPECT_TRUE(result.ocrResult().is_null());
  EXPECT_EQ(result.errorCodeEnumValue(), 0);
  EXPECT_EQ(result.errorCode(), std::nullopt);
  EXPECT_EQ(result.cardImg(), nullptr);
}

TEST(VEKTrelisResult, DerivedFieldsFromTheAnswer) {
  const Json fullData = Json::object{
      {"IDVID", "idv-1"},
      {"idForgery", Json::object{{"result", "PASS"}}},
      {"OCR", Json::object{{"name", "JUAN"}}},
  };
  struct Case {
    const char* what;
    Json resp;
    bool success, pay;
    std::optional<std::string> transactionId, idvid;
    bool hasForgery, hasOcr;
  };
  // Each case gives the answer, then the expected success, pay, transaction id and IDVID, and
  // whether the forgery and OCR parts are JSON objects.
  const Case cases[] = {
      {"success, pay, null data",
       Json::object{{"code", "SUCCESS"}, {"pricingStrategy", "PAY"}, {"transactionId", "t1"}, {"data", nullptr}}, true,
       true, "t1", std::nullopt, false, false},
      {"success with every data member",
       Json::object{{"code", "SUCCESS"}, {"pricingStrategy", "FREE"}, {"transactionId", "t2"}, {"data", fullData}},
       true, false, "t2", "idv-1", true, true},
      {"IDVID as a number is absent",
       Json::object{{"code", "SUCCESS"}, {"data", Json::object{{"IDVID", 42}, {"OCR", Json::array{}}}}}, true, false,
       std::nullopt, std::nullopt, false, false},
      {"transaction id as a number is absent", Json::object{{"code", "SUCCESS"}, {"transactionId", 7}}, true, false,
       std::nullopt, std::nullopt, false, false},
      {"failure hides everything",
       Json::object{{"code", "ID_NOT_FOUND"}, {"pricingStrategy", "PAY"}, {"transactionId", "t3"}, {"data", fullData}},
       false, false, std::nullopt, std::nullopt, false, false},
      {"code of the wrong kind", Json::object{{"code", 1}}, false, false, std::nullopt, std::nullopt, false, false},
      {"not an object", Json::array{"SUCCESS"}, false, false, std::nullopt, std::nullopt, false, false},
      {"data that is an array", Json::object{{"code", "SUCCESS"}, {"data", Json::array{fullData}}}, true, false,
       std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    VEKTrelisResult result(c.resp);
    EXPECT_EQ(result.success(), c.success) << c.what;
    EXPECT_EQ(result.pay(), c.pay) << c.what;
    EXPECT_EQ(result.transactionId(), c.transactionId) << c.what;
    EXPECT_EQ(result.IDVID(), c.idvid) << c.what;
    EXPECT_EQ(result.idForgeryResult().is_object(), c.hasForgery) << c.what;
    EXPECT_EQ(result.ocrResult().is_object(), c.hasOcr) << c.what;
  }
  VEKTrelisResult full(Json::object{{"code", "SUCCESS"}, {"data", fullData}});
  // The OCR and forgery parts keep their members, so they can be read directly by key.
  EXPECT_EQ(full.ocrResult()["name"].string_value(), "JUAN");
  EXPECT_EQ(full.idForgeryResult()["result"].string_value(), "PASS");
}

TEST(VEKTrelisResult, ErrorCodeValueSetsItsTextOnlyForLocalOutcomes) {
  VEKTrelisResult result;
  // Value 3 is in the table, so it sets its text.
  result.setErrorCodeEnumValue(VEKTrelisErrorCodeCameraPermissionDenied);
  EXPECT_EQ(result.errorCode(), "CAMERA_PERMISSION_DENIED");
  // The service failure value -1 is stored but leaves the text unchanged. So does 9, which has no
  // entry in the table.
  result.setErrorCodeEnumValue(VEKTrelisErrorCodeServiceFailure);
  EXPECT_EQ(result.errorCodeEnumValue(), -1);
  EXPECT_EQ(result.errorCode(), "CAMERA_PERMISSION_DENIED");
  result.setErrorCodeEnumValue(9);
  EXPECT_EQ(result.errorCodeEnumValue(), 9);
  EXPECT_EQ(result.errorCode(), "CAMERA_PERMISSION_DENIED");

  const std::pair<long, const char*> texts[] = {
      {0, "CAMERA_OPEN_FAILED"},
      {1, "USER_GIVE_UP"},
      {2, "DEVICE_NOT_SUPPORT"},
      {3, "CAMERA_PERMISSION_DENIED"},
      {4, "MODEL_ERROR"},
      {5, "NETWORK_REQUEST_FAILED"},
      {6, "SCAN_TIMEOUT"},
      {-2, ""},
      {7, ""},
  };
  for (const auto& [value, text] : texts) {
    EXPECT_EQ(VEKTrelisResult::stringValueOfErrorCode(value), text) << value;
  }
}

TEST(VEKTrelisResult, FailureFormCarriesTheFourUserInfoKeys) {
  // A failed answer hides its transaction id, so userInfo carries an empty string for it even
  // though the answer held "t9".
  VEKTrelisResult failed(Json::object{{"code", "X"}, {"transactionId", "t9"}});
  failed.setErrorCode("X");
  failed.setEventId("e1");
  auto error = failed.toNSError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "com.vek.oxu");
  EXPECT_EQ(error->code, -1);
  // The error message key is present as empty text because no message was set.
  EXPECT_EQ(error->userInfo,
            Json(Json::object{{"transactionId", ""}, {"errorCode", "X"}, {"errorMsg", ""}, {"eventId", "e1"}}));

  VEKTrelisResult empty;
  // A result with no answer is not a success, so it still yields an error, with empty error code
  // text.
  ASSERT_TRUE(empty.toNSError());
  EXPECT_EQ(empty.toNSError()->userInfo["errorCode"], Json(""));

  VEKTrelisResult succeeded(Json::object{{"code", "SUCCESS"}});
  // Success gives no error at all.
  EXPECT_EQ(succeeded.toNSError(), nullptr);
}
