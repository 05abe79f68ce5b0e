/*
 * Holds a capture session's observed settings and turns the upload of an accepted picture into a
 * VEKTrelisResult. Each observed property is an fnd::Observable<long> reached through
 * observable(). The state is mirrored in an atomic, and the log id is kept under a mutex, for
 * frame-queue readers. detectImgAndCallback hands the picture to the network client; its callback
 * times the request, builds the result with resultOfAnswer and logs it before the completion runs.
 */
#include "camera/VEKOXUMainViewModel.h"

#include <algorithm>
#include <cstdint>

#include "camera/VEKCameraView.h"
#include "camera/VEKOXUMilliseconds.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"
#include "trelis/VEKOXUReqConfig.h"
#include "trelis/VEKTrelisResult.h"

namespace {

constexpr const char* kPictureTypeScan = "scan";
constexpr const char* kPictureTypeTakePhoto = "takePhoto";

// Only a string member counts: a numeric "code" such as 42, or a missing key, gives nullopt, which
// the result then carries.
std::optional<std::string> textMember(const json11::Json& answer, const char* key) {
  const json11::Json& value = answer[key];
  if (value.is_string()) return value.string_value();
  return std::nullopt;
}

// The service's answer (or its absence) as the session's result.
std::shared_ptr<VEKTrelisResult> resultOfAnswer(const std::optional<json11::Json>& answer, const gfx::ImagePtr& image,
                                                bool scanMode, const std::string& logId) {
  // Without an answer the result wraps a null Json and success() is never asked; otherwise
  // success() chooses between the card image and the answer's own code and message.
  auto result = std::make_shared<VEKTrelisResult>(answer.value_or(json11::Json()));
  result->setPictureType(scanMode ? kPictureTypeScan : kPictureTypeTakePhoto);
  result->setEventId(logId);
  if (!answer) {
    result->setErrorCodeEnumValue(VEKTrelisErrorCodeNetworkRequestFailed);
  } else if (result->success()) {
    result->setCardImg(image);
    result->setErrorCodeEnumValue(VEKTrelisErrorCodeSuccess);
    // Success clears the error message, whatever the answer held.
    result->setErrorMsg(std::nullopt);
  } else {
    result->setErrorCodeEnumValue(VEKTrelisErrorCodeServiceFailure);
    result->setErrorCode(textMember(*answer, "code"));
    result->setErrorMsg(textMember(*answer, "message"));
  }
  return result;
}

}  // namespace

VEKOXUMainViewModel::VEKOXUMainViewModel() : currCameraPosition_(defaultCameraPosition()) {}

// Key::state and any value outside the listed cases both fall through to state_, so every key
// reaches some observable.
fnd::Observable<long>& VEKOXUMainViewModel::observable(Key key) {
  switch (key) {
    case Key::flashButtonOff:
      return flashButtonOff_;
    case Key::flashButtonVisible:
      return flashButtonVisible_;
    case Key::currCameraPosition:
      return currCameraPosition_;
    case Key::state:
      break;
  }
  return state_;
}

VEKOXUMainViewModel::Token VEKOXUMainViewModel::addObserver(Key key, Observer observer) {
  // The wrapper drops the old value the observable passes, so callers see only the new one.
  return observable(key).addObserver(
      [observer = std::move(observer)](const long& newValue, const long&) { observer(newValue); });
}

void VEKOXUMainViewModel::removeObserver(Key key, Token token) { observable(key).removeObserver(token); }

void VEKOXUMainViewModel::setState(long state) {
  // Readers on the frame queue see the new state before any observer reacts to it.
  stateValue_ = state;
  state_.set(state);
}

std::string VEKOXUMainViewModel::eLogId() const {
  std::lock_guard lock(logIdMutex_);
  return eLogId_;
}

void VEKOXUMainViewModel::copyELogId(std::optional<std::string>& into) const {
  std::lock_guard lock(logIdMutex_);
  // An empty optional is filled first; assign then writes into the existing string, whose capacity
  // can be reused from frame to frame.
  if (!into) into.emplace();
  into->assign(eLogId_);
}

void VEKOXUMainViewModel::setELogId(std::string logId) {
  std::lock_guard lock(logIdMutex_);
  eLogId_ = std::move(logId);
}

std::string VEKOXUMainViewModel::navBarTitle() {
  std::string title;
  // Portrait always gets the scan title. In landscape, a card side other than front or back, or a
  // missing localized string, leaves the title empty.
  if (isPortrait()) {
    title = VEKOXUCommUtil::localStrForKey("oxu_scan_document").value_or("");
  } else {
    switch (VEKTrelisInternalConfig::shareConfig()->cardSide()) {
      case VEKTrelisCardSideFront:
        title = VEKOXUCommUtil::localStrForKey("oxu_front_side_of_document").value_or("");
        break;
      case VEKTrelisCardSideBack:
        title = VEKOXUCommUtil::localStrForKey("oxu_back_side_of_document").value_or("");
        break;
      default:
        break;
    }
  }
  navBarTitle_ = title;
  return title;
}

void VEKOXUMainViewModel::setNavBarTitle(std::string title) { navBarTitle_ = std::move(title); }

bool VEKOXUMainViewModel::isSupportCameraPosition(long position) {
  const auto positions = VEKCameraView::avaliableCameraPositions();
  return positions && std::find(positions->begin(), positions->end(), position) != positions->end();
}

long VEKOXUMainViewModel::defaultCameraPosition() {
  if (isSupportCameraPosition(1)) return 1;
  if (isSupportCameraPosition(2)) return 2;
  return 0;
}

void VEKOXUMainViewModel::trySwitchCameraPostion() {
  // Any position other than 1 or 2 stays put. From 1 the candidate is 2, set only when that camera
  // is listed, so observers are not called otherwise.
  long candidate = 0;
  if (currCameraPosition() == 1) {
    candidate = 2;
  } else if (currCameraPosition() == 2) {
    candidate = 1;
  } else {
    return;
  }
  if (isSupportCameraPosition(candidate)) setCurrCameraPosition(candidate);
}

void VEKOXUMainViewModel::detectImgAndCallback(const gfx::ImagePtr& image,
                                               const std::shared_ptr<VEKOXUReqConfig>& reqConfig,
                                               const json11::Json& additionalInfo, CompletionBlk completionBlk) {
  const double startAbsTime = fnd::absoluteTime();
  const bool scanMode = isScanMode();
  const std::string logId = eLogId();
  // The answer needs nothing of the view model: a session ended meanwhile still gets its end event.
  VEKOXUNetworkClient::shared()->asyncDetectImg(
      image, scanMode, reqConfig,
      [image, scanMode, logId, additionalInfo, startAbsTime,
       completion = std::move(completionBlk)](std::optional<json11::Json> answer) {
        auto manager = VEKOXUEventLogManager::shared();
        // Truncated to whole milliseconds: 1.2349 s elapsed gives 1234.
        const std::int64_t durationMs = wholeMillisecondsOfSeconds(fnd::absoluteTime() - startAbsTime);
        manager->addEvent(json11::Json(static_cast<double>(durationMs)), logId, "get_card_data_duration");
        auto result = resultOfAnswer(answer, image, scanMode, logId);
        // Both events are added before the completion runs, so the caller's handler finds them
        // already in the log.
        manager->addEndEvent(result, additionalInfo, logId);
        // An empty completion is allowed, and the events above are still logged.
        if (completion) completion(result);
      });
}

std::shared_ptr<VEKTrelisResult> VEKOXUMainViewModel::resultWithErrorCode(
    long errorCode, const std::optional<std::string>& errorCodeStr) {
  auto result = std::make_shared<VEKTrelisResult>();
  result->setErrorCodeEnumValue(errorCode);
  // The string code is set only when given, so the default argument leaves it as the new result
  // had it.
  if (errorCodeStr) result->setErrorCode(errorCodeStr);
  const std::string logId = eLogId();
  result->setEventId(logId);
  // Logged with empty additional info, where detectImgAndCallback forwards the caller's.
  VEKOXUEventLogManager::shared()->addEndEvent(result, json11::Json(), logId);
  return result;
}
