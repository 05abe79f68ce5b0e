/*
 * Reads the service response held in resp_. success() compares the string member "code" with
 * "SUCCESS", and the other accessors build on it: each returns nothing unless the response
 * succeeded and the member has the expected JSON type. stringValueOfErrorCode() names error code
 * numbers, and toNSError() packs the failure fields into a platform error.
 */
#include "trelis/VEKTrelisResult.h"

#include "common/VEKDictReads.h"

#include <array>
#include <string_view>

namespace {

const json11::Json& nullJson() {
  // A static null value lets successData() return a reference in every case without it dangling.
  static const json11::Json kNull;
  return kNull;
}

bool memberIsText(const json11::Json& object, const std::string& key, std::string_view text) {
  const std::string* value = vekStringMember(object, key);
  return value && *value == text;
}

}  // namespace

std::string VEKTrelisResult::stringValueOfErrorCode(long errorCode) {
  static constexpr std::array<std::string_view, 7> kTexts = {
      "CAMERA_OPEN_FAILED", "USER_GIVE_UP",           "DEVICE_NOT_SUPPORT", "CAMERA_PERMISSION_DENIED",
      "MODEL_ERROR",        "NETWORK_REQUEST_FAILED", "SCAN_TIMEOUT",
  };
  // For example, 6 gives "SCAN_TIMEOUT", while 7 or any negative number gives empty text.
  if (errorCode < 0 || static_cast<unsigned long>(errorCode) >= kTexts.size()) {
    return {};
  }
  return std::string(kTexts[static_cast<std::size_t>(errorCode)]);
}

void VEKTrelisResult::setErrorCodeEnumValue(long errorCode) {
  errorCodeEnumValue_ = errorCode;
  auto text = stringValueOfErrorCode(errorCode);
  // An unknown code keeps the earlier text in errorCode_, even though the number is replaced.
  if (!text.empty()) {
    errorCode_ = std::move(text);
  }
}

bool VEKTrelisResult::success() const { return memberIsText(resp_, "code", "SUCCESS"); }

// Pay is reported only for a successful response.
bool VEKTrelisResult::pay() const { return success() && memberIsText(resp_, "pricingStrategy", "PAY"); }

std::optional<std::string> VEKTrelisResult::transactionId() const {
  if (!success()) {
    return std::nullopt;
  }
  const std::string* id = vekStringMember(resp_, "transactionId");
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

const json11::Json& VEKTrelisResult::successData() const {
  if (!success()) {
    return nullJson();
  }
  const auto& data = resp_["data"];
  // A "data" member that is missing or not an object reads as null, so the IDVID, idForgery and
  // OCR lookups all come up empty.
  return data.is_object() ? data : nullJson();
}

std::optional<std::string> VEKTrelisResult::IDVID() const {
  const std::string* id = vekStringMember(successData(), "IDVID");
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

json11::Json VEKTrelisResult::idForgeryResult() const {
  const auto& value = successData()["idForgery"];
  // Non-object values come back as null JSON, returned by value.
  return value.is_object() ? value : json11::Json();
}

json11::Json VEKTrelisResult::ocrResult() const {
  const auto& value = successData()["OCR"];
  return value.is_object() ? value : json11::Json();
}

fnd::ErrorPtr VEKTrelisResult::toNSError() const {
  if (success()) {
    return nullptr;
  }
  // transactionId is only given on success, so it is always empty here; it stays in the user
  // info because hosts read all four keys.
  json11::Json::object userInfo{
      {"transactionId", transactionId().value_or("")},
      {"errorCode", errorCode_.value_or("")},
      {"errorMsg", errorMsg_.value_or("")},
      {"eventId", eventId_.value_or("")},
  };
  // Every failure gets code -1 in the same error domain; the reason is carried only in the user
  // info.
  return std::make_shared<const fnd::Error>(fnd::Error{kErrorDomain, -1, json11::Json(std::move(userInfo))});
}
