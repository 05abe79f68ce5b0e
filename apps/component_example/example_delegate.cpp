/*
 * Prints every scan- and photo-mode message with the media time since startSession, marks an
 * upload as out between its start and finish, and records completion and the result code when
 * either mode completes. Both completion messages share complete(), so a host loop can poll
 * sessionComplete and lastResultCode alike for either mode.
 */
#include "apps/component_example/example_delegate.h"

#include <cstdio>

#include "apps/common/result_json.h"
#include "platform/foundation/clock.h"

namespace {

// What the host would tell its user for each verdict.
const char* wordsForWarnCode(long warnCode) {
  // Codes 0 to 4 have fixed words; any other value, negative ones included, reads "unknown".
  switch (warnCode) {
    case 0:
      return "no card";
    case 1:
      return "card too small";
    case 2:
      return "card crosses the edge";
    case 3:
      return "picture not clear";
    case 4:
      return "good";
    default:
      return "unknown";
  }
}

}  // namespace

void ExampleDelegate::startSession() {
  sessionStartSec_ = fnd::mediaTime();
  // lastResultCode_ is not reset, so until the new session completes it still holds the previous
  // session's code.
  complete_ = false;
}

void ExampleDelegate::print(const std::string& message) const {
  // Times are relative to the session's start: started at media time 2.0, a message at 2.5 prints
  // as "[ 0.500 s]"; flushing puts each line out at once even when stdout is a pipe.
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
  print("oxuOnScanWarnCodeChanged(" + std::to_string(warnCode) + ": " + wordsForWarnCode(warnCode) + ")");
}

void ExampleDelegate::oxuOnScanSuccess(std::nullptr_t) { print("oxuOnScanSuccess(nil)"); }

void ExampleDelegate::oxuOnPhotoModeStart() { print("oxuOnPhotoModeStart()"); }

void ExampleDelegate::oxuOnCapturePhotoDone(const gfx::ImagePtr& image, const gfx::ImagePtr& previewImage) {
  print("oxuOnCapturePhotoDone(image " + apps::sizeText(image) + ", previewImage " + apps::sizeText(previewImage) +
        ")");
}

void ExampleDelegate::oxuOnUploadDataStart() {
  uploading_ = true;
  print("oxuOnUploadDataStart()");
}

void ExampleDelegate::oxuOnUploadDataFinish(const fnd::ErrorPtr& error) {
  uploading_ = false;
  // An error prints its userInfo as a JSON text; no error prints "nil".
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
  // The result's JSON is printed without the time stamp print adds.
  std::printf("  result: %s\n", describe(*result).dump().c_str());
  complete_ = true;
  // The upload flag is cleared here too, so a completion that came without a finish leaves no
  // upload marked as out.
  uploading_ = false;
  lastResultCode_ = result->errorCodeEnumValue();
}

json11::Json ExampleDelegate::describe(const VEKTrelisResult& result) { return apps::describeResult(result); }
