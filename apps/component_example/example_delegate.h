#pragma once

// The example host's receiver of both delegate protocols: it prints every message with its
// arguments and the time since the session started, and each session's result as JSON.

#include <memory>
#include <string>

#include "trelis/VEKOXUCameraWrapperViewPhotoModeDelegate.h"
#include "trelis/VEKOXUCameraWrapperViewScanModeDelegate.h"
#include "trelis/VEKTrelisResult.h"

class ExampleDelegate final : public VEKOXUCameraWrapperViewScanModeDelegate,
                              public VEKOXUCameraWrapperViewPhotoModeDelegate {
 public:
  // A new session begins now (times are printed from here).
  void startSession();
  bool sessionComplete() const { return complete_; }
  // Between oxuOnUploadDataStart and oxuOnUploadDataFinish.
  bool uploading() const { return uploading_; }
  long lastResultCode() const { return lastResultCode_; }
  // Prints a call the host makes, at its time.
  void hostCalls(const std::string& call) const;
  // Prints a line at its time in the session.
  void print(const std::string& message) const;

  void oxuOnScanModeStart() override;
  void oxuOnScanRemainingSecondsChanged(unsigned long remainingSeconds, unsigned long totalSeconds) override;
  void oxuOnScanWarnCodeChanged(long warnCode) override;
  void oxuOnScanSuccess(std::nullptr_t) override;
  void oxuOnPhotoModeStart() override;
  void oxuOnCapturePhotoDone(const gfx::ImagePtr& image, const gfx::ImagePtr& previewImage) override;
  void oxuOnUploadDataStart() override;
  void oxuOnUploadDataFinish(const fnd::ErrorPtr& error) override;
  void oxuOnScanModeComplete(const std::shared_ptr<VEKTrelisResult>& result) override;
  void oxuOnPhotoModeComplete(const std::shared_ptr<VEKTrelisResult>& result) override;

  // The result as the host would log it.
  static json11::Json describe(const VEKTrelisResult& result);

 private:
  void complete(const std::string& message, const std::shared_ptr<VEKTrelisResult>& result);

  double sessionStartSec_ = 0;
  bool complete_ = false;
  bool uploading_ = false;
  long lastResultCode_ = VEKTrelisErrorCodeUserGiveUp;
};
