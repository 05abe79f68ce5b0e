/*
 * Holds one camera frame as a luma plane and an interleaved chroma plane with padded rows. Every
 * buffer comes from create, which checks the sides. fromPixels and turned fill a fresh buffer
 * through libyuv by way of separate U and V scratch planes, which are interleaved afterwards.
 * Reading through baseAddressOfPlane needs a lock count above zero, while mutablePlane and frame
 * reach the planes regardless.
 */
#include "platform/media/sample_buffer.h"

#include <libyuv.h>

#include "platform/graphics/quarter_turn.h"
#include "platform/media/camera_types.h"

namespace media {

namespace {
// Rounds up to a multiple of 16: 1000 gives 1008, and 16 stays 16.
int paddedStride(int width) { return (width + 15) / 16 * 16; }
}  // namespace

BiPlanarPixelBuffer::BiPlanarPixelBuffer(int width, int height)
    : width_(width),
      height_(height),
      lumaStride_(paddedStride(width)),
      chromaStride_(paddedStride(width)),
      luma_(static_cast<std::size_t>(lumaStride_) * height, 0),
      chroma_(static_cast<std::size_t>(chromaStride_) * (height / 2), 128) {}

std::shared_ptr<BiPlanarPixelBuffer> BiPlanarPixelBuffer::create(int width, int height) {
  // Sides must be even because each chroma pair covers a 2 x 2 block of luma.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || width > gfx::PixelBuffer::kMaxSide ||
      height > gfx::PixelBuffer::kMaxSide) {
    return nullptr;
  }
  return std::shared_ptr<BiPlanarPixelBuffer>(new BiPlanarPixelBuffer(width, height));
}

std::shared_ptr<BiPlanarPixelBuffer> BiPlanarPixelBuffer::fromPixels(const gfx::PixelBuffer& argb) {
  if (argb.empty()) return nullptr;
  auto buffer = create(argb.width(), argb.height());
  if (!buffer) return nullptr;
  // Full-range (JPEG) planar 4:2:0 first, then the two chroma planes interleaved.
  const int halfWidth = argb.width() / 2;
  const int halfHeight = argb.height() / 2;
  // The scratch planes are packed tightly (stride halfWidth), unlike the padded destination.
  std::vector<std::uint8_t> u(static_cast<std::size_t>(halfWidth) * halfHeight);
  std::vector<std::uint8_t> v(u.size());
  if (libyuv::ARGBToJ420(argb.data(), argb.stride(), buffer->luma_.data(), buffer->lumaStride_, u.data(), halfWidth,
                         v.data(), halfWidth, argb.width(), argb.height()) != 0) {
    return nullptr;
  }
  libyuv::MergeUVPlane(u.data(), halfWidth, v.data(), halfWidth, buffer->chroma_.data(), buffer->chromaStride_,
                       halfWidth, halfHeight);
  return buffer;
}

std::shared_ptr<BiPlanarPixelBuffer> BiPlanarPixelBuffer::turned(int clockwiseDegrees) const {
  const auto mode = gfx::quarterTurnMode(clockwiseDegrees);
  if (!mode) return nullptr;
  // A quarter turn swaps the sides: 640 x 480 turned by 90 gives 480 x 640, so the chroma scratch
  // planes are 240 x 320.
  const bool quarter = clockwiseDegrees == 90 || clockwiseDegrees == 270;
  auto result = create(quarter ? height_ : width_, quarter ? width_ : height_);
  if (!result) return nullptr;
  // libyuv turns the interleaved chroma into two planes; they are interleaved again after.
  const int halfWidth = result->width_ / 2;
  const int halfHeight = result->height_ / 2;
  std::vector<std::uint8_t> u(static_cast<std::size_t>(halfWidth) * halfHeight);
  std::vector<std::uint8_t> v(u.size());
  if (libyuv::NV12ToI420Rotate(luma_.data(), lumaStride_, chroma_.data(), chromaStride_, result->luma_.data(),
                               result->lumaStride_, u.data(), halfWidth, v.data(), halfWidth, width_, height_,
                               *mode) != 0) {
    return nullptr;
  }
  libyuv::MergeUVPlane(u.data(), halfWidth, v.data(), halfWidth, result->chroma_.data(), result->chromaStride_,
                       halfWidth, halfHeight);
  return result;
}

std::uint32_t BiPlanarPixelBuffer::pixelFormat() const { return kPixelFormat420YpCbCr8BiPlanarFullRange; }

bool BiPlanarPixelBuffer::lockBaseAddress() {
  if (lockFails_.load()) return false;
  // Locks nest: each one adds to the count, and the planes stay readable until as many unlocks
  // have followed.
  ++locks_;
  return true;
}

void BiPlanarPixelBuffer::unlockBaseAddress() {
  int current = locks_.load();
  // Lowers the count only while it is above zero, so an extra unlock leaves zero rather than a
  // negative count; a failed compare-exchange reloads current and retries.
  while (current > 0 && !locks_.compare_exchange_weak(current, current - 1)) {
  }
}

// Plane 1's width counts chroma pairs; any plane other than 0 or 1 reports 0.
int BiPlanarPixelBuffer::widthOfPlane(int plane) const { return plane == 0 ? width_ : (plane == 1 ? width_ / 2 : 0); }
int BiPlanarPixelBuffer::heightOfPlane(int plane) const {
  return plane == 0 ? height_ : (plane == 1 ? height_ / 2 : 0);
}
int BiPlanarPixelBuffer::bytesPerRowOfPlane(int plane) const {
  return plane == 0 ? lumaStride_ : (plane == 1 ? chromaStride_ : 0);
}

const std::uint8_t* BiPlanarPixelBuffer::baseAddressOfPlane(int plane) const {
  if (!isLocked()) return nullptr;
  return plane == 0 ? luma_.data() : (plane == 1 ? chroma_.data() : nullptr);
}

std::uint8_t* BiPlanarPixelBuffer::mutablePlane(int plane) {
  return plane == 0 ? luma_.data() : (plane == 1 ? chroma_.data() : nullptr);
}

gfx::BiPlanarFrame BiPlanarPixelBuffer::frame() const {
  gfx::BiPlanarFrame frame;
  frame.width = width_;
  frame.height = height_;
  frame.luma = luma_;
  frame.lumaStride = lumaStride_;
  frame.chroma = chroma_;
  frame.chromaStride = chromaStride_;
  return frame;
}

}  // namespace media
