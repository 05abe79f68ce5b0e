#pragma once

// Camera frames as the capture output hands them out: a sample buffer wrapping a bi-planar 4:2:0
// full-range pixel buffer. The planes are readable only while the base address is locked, as the
// camera framework's are; the lock can be made to fail to exercise the callers' failure paths.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/pixel_buffer.h"
#include "platform/graphics/yuv.h"

namespace media {

class BiPlanarPixelBuffer {
 public:
  // Luma rows padded to a multiple of 16 bytes, as camera buffers are. nullptr for a side that is
  // not positive and even or that is too large.
  static std::shared_ptr<BiPlanarPixelBuffer> create(int width, int height);
  // The picture in 4:2:0 full range (BT.601); nullptr for an empty picture or odd sides.
  static std::shared_ptr<BiPlanarPixelBuffer> fromPixels(const gfx::PixelBuffer& argb);

  // The same picture turned clockwise by 90, 180 or 270 degrees (0 gives a copy); nullptr for
  // another angle.
  std::shared_ptr<BiPlanarPixelBuffer> turned(int clockwiseDegrees) const;

  std::uint32_t pixelFormat() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // Fails (false) when told to by setLockFailsForTesting.
  [[nodiscard]] bool lockBaseAddress();
  void unlockBaseAddress();
  bool isLocked() const { return locks_.load() > 0; }

  // Plane 0 is luma (width x height bytes), plane 1 interleaved chroma (width / 2 pairs by
  // height / 2 rows). The base address is nullptr while the buffer is not locked.
  int planeCount() const { return 2; }
  int widthOfPlane(int plane) const;
  int heightOfPlane(int plane) const;
  int bytesPerRowOfPlane(int plane) const;
  const std::uint8_t* baseAddressOfPlane(int plane) const;

  // Writing access for frame sources, before the buffer is handed out.
  std::uint8_t* mutablePlane(int plane);
  // Both planes as the graphics layer reads them (independent of the lock).
  gfx::BiPlanarFrame frame() const;

  void setLockFailsForTesting(bool fails) { lockFails_ = fails; }

 private:
  BiPlanarPixelBuffer(int width, int height);

  int width_;
  int height_;
  int lumaStride_;
  int chromaStride_;
  std::vector<std::uint8_t> luma_;
  std::vector<std::uint8_t> chroma_;
  std::atomic<int> locks_{0};
  std::atomic<bool> lockFails_{false};
};

class SampleBuffer {
 public:
  SampleBuffer(std::shared_ptr<BiPlanarPixelBuffer> imageBuffer, double presentationTime)
      : imageBuffer_(std::move(imageBuffer)), presentationTime_(presentationTime) {}

  // nullptr for a sample that carries no picture.
  const std::shared_ptr<BiPlanarPixelBuffer>& imageBuffer() const { return imageBuffer_; }
  // Seconds since the session started running.
  double presentationTime() const { return presentationTime_; }

 private:
  std::shared_ptr<BiPlanarPixelBuffer> imageBuffer_;
  double presentationTime_;
};

using SampleBufferPtr = std::shared_ptr<const SampleBuffer>;

}  // namespace media
