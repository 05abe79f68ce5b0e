#include "apps/component_example/example_delegate.h"

#include <cstdio>

#include "common/VEKOXUModelResult.h"
#include "platform/foundation/clock.h"

namespace {

std::string sizeOf(const gfx::ImagePtr& image) {
  if (!image) return "none";
  const gfx::Size size = image->size();
  return std::to_string(static_cast<long>(size.width)) + "x" + std::to_string(static_cast<long>(size.height));
}

json11::Json optionalText(const std::optional<std::string>& text) {
  return text ? json11::Json(*text) : json11::Json();
}

}  // namespace

void ExampleDelegate::startSession() {
  sessionStartSec_ = fnd::mediaTime();
  complete_ = false;
}

void ExampleDelegate::print(const std::string& message) const {
  std::printf("  [%6.3f s] %s\n", fnd::mediaTime() - sessionStartSec_, message.c_str());
  std::fflush(stdout);
}

void ExampleDelegate::hostCalls(const std::string& call) const { print("host: " + call + "()"); }

void ExampleDelegate::oxuOnScanModeStart() { print("oxuOnScanModeStart()"); }

void ExampleDelegate::oxuOnScanRemainingSecondsChanged(unsigned long remainingSeconds, unsigned long totalSeconds) {
  print("oxuOnScanRemainingSecondsChanged(" + std::to_string(remainingSeconds) + ", " + std::to_string(totalSeconds) +
        ")");
}

void ExampleDelegate::oxuOnScanWarnCodeChanged(long warnCode) {
  print("oxuOnScanWarnCodeChanged(" + std::to_string(warnCode) + " \"" +
        VEKOXUModelResult::stringValueOfWarnCode(warnCode) + "\")");
}

void ExampleDelegate::oxuOnScanSuccess(std::nullptr_t) { print("oxuOnScanSuccess(nil)"); }

void ExampleDelegate::oxuOnPhotoModeStart() { print("oxuOnPhotoModeStart()"); }

void ExampleDelegate::oxuOnCapturePhotoDone(const gfx::ImagePtr& image, const gfx::ImagePtr& previewImage) {
  print("oxuOnCapturePhotoDone(image " + sizeOf(image) + ", previewImage " + sizeOf(previewImage) + ")");
}

void ExampleDelegate::oxuOnUploadDataStart() {
  uploading_ = true;
  print("oxuOnUploadDataStart()");
}

void ExampleDelegate::oxuOnUploadDataFinish(const fnd::ErrorPtr& error) {
  uploading_ = false;
  print("oxuOnUploadDataFinish(" + (error ? error->userInfo.dump() : std::string("nil")) + ")");
}

void ExampleDelegate::oxuOnScanModeComplete(const std::shared_ptr<VEKTrelisResult>& result) {
  complete("oxuOnScanModeComplete", result);
}

void ExampleDelegate::oxuOnPhotoModeComplete(const std::shared_ptr<VEKTrelisResult>& result) {
  complete("oxuOnPhotoModeComplete", result);
}

void ExampleDelegate::complete(const std::string& message, const std::shared_ptr<VEKTrelisResult>& result) {
  print(message + "(result)");
  std::printf("  result: %s\n", describe(*result).dump().c_str());
  complete_ = true;
  uploading_ = false;
  lastResultCode_ = result->errorCodeEnumValue();
}

json11::Json ExampleDelegate::describe(const VEKTrelisResult& result) {
  return json11::Json::object{
      {"errorCodeEnumValue", static_cast<double>(result.errorCodeEnumValue())},
      {"errorCode", optionalText(result.errorCode())},
      {"errorMsg", optionalText(result.errorMsg())},
      {"success", result.success()},
      {"transactionId", optionalText(result.transactionId())},
      {"pictureType", optionalText(result.pictureType())},
      {"eventId", optionalText(result.eventId())},
      {"cardImg", sizeOf(result.cardImg())},
  };
}
