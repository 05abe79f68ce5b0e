#pragma once

// What a host hears from the camera component in photo mode. Every message is optional: override
// the ones you need; a message you do not override is simply not delivered. All messages arrive
// on the main thread, in this order within one session:
//
//   oxuOnPhotoModeStart
//   oxuOnCapturePhotoDone        (after each capturePhoto that found a camera picture)
//   after useCapturedPhoto:
//     oxuOnUploadDataStart, oxuOnUploadDataFinish, oxuOnPhotoModeComplete
//
// A session that cannot start the camera sends only oxuOnPhotoModeComplete (code 2: no camera,
// 3: camera permission refused, 0: the camera did not open).

#include <memory>

#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

class VEKTrelisResult;

class VEKOXUCameraWrapperViewPhotoModeDelegate {
 public:
  virtual ~VEKOXUCameraWrapperViewPhotoModeDelegate() = default;

  // The camera runs and waits for capturePhoto.
  virtual void oxuOnPhotoModeStart() {}
  // A photo was taken: the whole viewfinder picture, and its crop to what the viewfinder shows
  // (the component displays the crop over the camera picture until it is used or discarded).
  virtual void oxuOnCapturePhotoDone(const gfx::ImagePtr& image, const gfx::ImagePtr& previewImage) {
    (void)image;
    (void)previewImage;
  }
  // The kept photo is being sent to the document-checking service.
  virtual void oxuOnUploadDataStart() {}
  // The service's answer arrived: nullptr on success, else the result's failure form.
  virtual void oxuOnUploadDataFinish(const fnd::ErrorPtr& error) { (void)error; }
  // The session is over; exactly one per session.
  virtual void oxuOnPhotoModeComplete(const std::shared_ptr<VEKTrelisResult>& result) { (void)result; }
};
