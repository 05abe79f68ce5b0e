#pragma once

// The shared state of one capture session (page state, sub-mode, orientation, torch wishes,
// camera position, event-log id) and the last step of every capture: the upload of the accepted
// picture, whose answer (or a local failure) becomes the session's VEKTrelisResult.
//
// Threads: everything is called on the main thread, and observers run there, synchronously, at
// every assignment (equal values too). state() and eLogId() may also be read from the camera's
// frame queue: they are kept in an atomic and under a lock.

#include <json11.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/observable.h"
#include "platform/graphics/image.h"

class VEKOXUReqConfig;
class VEKTrelisResult;

// Page state held by the view model.
enum VEKOXUSDKState : long {
  VEKOXUSDKStateIdle = 0,
  VEKOXUSDKStateScanning = 1,
  VEKOXUSDKStateScanTimeout = 3,
  VEKOXUSDKStateTakePhoto = 4,
  VEKOXUSDKStateCapturing = 5,
  VEKOXUSDKStateCaptured = 6,
  VEKOXUSDKStateFinished = 7,
};

class VEKOXUMainViewModel {
 public:
  // The four observed properties, by the key paths their owners observe.
  enum class Key { flashButtonOff, flashButtonVisible, currCameraPosition, state };
  using Observer = std::function<void(long newValue)>;
  using Token = fnd::Observable<long>::Token;
  using CompletionBlk = std::function<void(const std::shared_ptr<VEKTrelisResult>& result)>;

  // Starts idle, in scan mode, torch wished off, on the default camera.
  VEKOXUMainViewModel();
  VEKOXUMainViewModel(const VEKOXUMainViewModel&) = delete;
  VEKOXUMainViewModel& operator=(const VEKOXUMainViewModel&) = delete;

  // Observers get the new value (booleans as 0 or 1) at every assignment after they were added.
  Token addObserver(Key key, Observer observer);
  void removeObserver(Key key, Token token);

  bool isPortrait() const { return isPortrait_.load(); }
  void setIsPortrait(bool portrait) { isPortrait_ = portrait; }
  bool flashButtonVisible() const { return flashButtonVisible_.get() != 0; }
  void setFlashButtonVisible(bool visible) { flashButtonVisible_.set(visible ? 1 : 0); }
  bool flashButtonOff() const { return flashButtonOff_.get() != 0; }
  void setFlashButtonOff(bool off) { flashButtonOff_.set(off ? 1 : 0); }
  bool isScanMode() const { return scanMode_.load(); }
  void setScanMode(bool scanMode) { scanMode_ = scanMode; }
  long currCameraPosition() const { return currCameraPosition_.get(); }
  void setCurrCameraPosition(long position) { currCameraPosition_.set(position); }
  long state() const { return stateValue_.load(); }
  void setState(long state);
  std::string eLogId() const;
  // The same into `into`, reusing its room: the frame queue reads it for every frame.
  void copyELogId(std::optional<std::string>& into) const;
  void setELogId(std::string logId);

  // Recomputed at every read from the orientation and the card side, and stored.
  std::string navBarTitle();
  void setNavBarTitle(std::string title);

  // 1 (back) when the back camera exists, else 2 (front) when that exists, else 0.
  static long defaultCameraPosition();
  static bool isSupportCameraPosition(long position);
  // Back to front or front to back, when the other camera exists.
  void trySwitchCameraPostion();

  // Uploads the picture through the service client facade; the answer, or the failure to get
  // one, becomes the result, whose end event goes into the session's log before the completion
  // runs on the main thread. The sub-mode and log id are those at the call.
  void detectImgAndCallback(const gfx::ImagePtr& image, const std::shared_ptr<VEKOXUReqConfig>& reqConfig,
                            const json11::Json& additionalInfo, CompletionBlk completionBlk);

  // A result without service answer for a local outcome, logged as the session's end event.
  std::shared_ptr<VEKTrelisResult> resultWithErrorCode(long errorCode,
                                                       const std::optional<std::string>& errorCodeStr = std::nullopt);

 private:
  fnd::Observable<long>& observable(Key key);

  std::atomic<bool> isPortrait_{false};
  std::atomic<bool> scanMode_{true};
  fnd::Observable<long> flashButtonVisible_{0};
  fnd::Observable<long> flashButtonOff_{1};
  fnd::Observable<long> currCameraPosition_;
  fnd::Observable<long> state_{VEKOXUSDKStateIdle};
  // The state as last assigned, for readers on other threads.
  std::atomic<long> stateValue_{VEKOXUSDKStateIdle};
  std::string navBarTitle_;

  mutable std::mutex logIdMutex_;
  std::string eLogId_;
};
