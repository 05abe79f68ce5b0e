#pragma once

#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

#include <json11.hpp>

#include <memory>
#include <optional>
#include <string>

// Outcome of a capture.
enum VEKTrelisErrorCode : long {
  VEKTrelisErrorCodeSuccess = -2,
  VEKTrelisErrorCodeServiceFailure = -1,
  VEKTrelisErrorCodeCameraOpenFailed = 0,
  VEKTrelisErrorCodeUserGiveUp = 1,
  VEKTrelisErrorCodeDeviceNotSupport = 2,
  VEKTrelisErrorCodeCameraPermissionDenied = 3,
  VEKTrelisErrorCodeModelError = 4,
  VEKTrelisErrorCodeNetworkRequestFailed = 5,
  VEKTrelisErrorCodeScanTimeout = 6,
};

// What the host receives at the end of every capture: the outcome with its code text and message,
// the capture's event-log id, the picture that was sent, and the service's answer, from which the
// verdict fields are read on demand.
class VEKTrelisResult {
 public:
  // Domain of the failure form.
  static constexpr const char* kErrorDomain = "com.vek.oxu";

  // Keeps the service's answer (null for none); every other field starts empty.
  explicit VEKTrelisResult(json11::Json resp = json11::Json()) : resp_(std::move(resp)) {}

  // The code text of a local outcome (0 to 6); empty for any other value.
  static std::string stringValueOfErrorCode(long errorCode);

  // Stores the value; for 0 to 6 also sets errorCode to that value's code text. Other values
  // (success and service failure included) leave errorCode as it is.
  void setErrorCodeEnumValue(long errorCode);
  long errorCodeEnumValue() const { return errorCodeEnumValue_; }

  // nullptr on success; otherwise domain "com.vek.oxu", code -1 and the user info
  // transactionId, errorCode, errorMsg, eventId (empty text for what is unset).
  fnd::ErrorPtr toNSError() const;

  // YES when the answer's "code" is the text "SUCCESS".
  bool success() const;
  // success and the answer's "pricingStrategy" is the text "PAY".
  bool pay() const;
  // On success, the answer's "transactionId" when it is text.
  std::optional<std::string> transactionId() const;
  // On success, "data"."IDVID" when it is text.
  std::optional<std::string> IDVID() const;
  // On success, "data"."idForgery" when it is an object; null otherwise.
  json11::Json idForgeryResult() const;
  // On success, "data"."OCR" when it is an object; null otherwise.
  json11::Json ocrResult() const;

  const gfx::ImagePtr& cardImg() const { return cardImg_; }
  void setCardImg(gfx::ImagePtr image) { cardImg_ = std::move(image); }
  const json11::Json& resp() const { return resp_; }
  void setResp(json11::Json resp) { resp_ = std::move(resp); }
  const std::optional<std::string>& errorCode() const { return errorCode_; }
  void setErrorCode(std::optional<std::string> code) { errorCode_ = std::move(code); }
  const std::optional<std::string>& errorMsg() const { return errorMsg_; }
  void setErrorMsg(std::optional<std::string> message) { errorMsg_ = std::move(message); }
  // "scan" or "takePhoto".
  const std::optional<std::string>& pictureType() const { return pictureType_; }
  void setPictureType(std::optional<std::string> type) { pictureType_ = std::move(type); }
  const std::optional<std::string>& eventId() const { return eventId_; }
  void setEventId(std::optional<std::string> eventId) { eventId_ = std::move(eventId); }

 private:
  // The answer's "data" object on success; null otherwise.
  const json11::Json& successData() const;

  gfx::ImagePtr cardImg_;
  json11::Json resp_;
  long errorCodeEnumValue_ = 0;
  std::optional<std::string> errorCode_;
  std::optional<std::string> errorMsg_;
  std::optional<std::string> pictureType_;
  std::optional<std::string> eventId_;
};
