#include "camera/VEKOXUFramePictures.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Where the plane data under the stored rectangle starts. The 4:2:0 planes can only be converted
// from even edges (two luma rows and columns share one chroma sample), so the window covers the
// rectangle rounded outward to even edges, and `cut` is the rectangle itself inside the window.
struct PlaneWindow {
  const std::uint8_t* luma;
  const std::uint8_t* chroma;
  int width;
  int height;
  gfx::Rect cut;
};

bool windowOf(const gfx::BiPlanarFrame& frame, const gfx::Rect& rect, PlaneWindow& window) {
  if (rect.isNull() || rect.isEmpty()) return false;
  // Written so that a NaN edge fails too.
  if (!(rect.minX() >= 0 && rect.minY() >= 0 && rect.maxX() <= frame.width && rect.maxY() <= frame.height)) {
    return false;
  }
  const int left = static_cast<int>(rect.minX());
  const int top = static_cast<int>(rect.minY());
  const int right = static_cast<int>(rect.maxX());
  const int bottom = static_cast<int>(rect.maxY());
  if (left != rect.minX() || top != rect.minY() || right != rect.maxX() || bottom != rect.maxY()) return false;
  const int x = left / 2 * 2;
  const int y = top / 2 * 2;
  window.width = std::min(frame.width, (right + 1) / 2 * 2) - x;
  window.height = std::min(frame.height, (bottom + 1) / 2 * 2) - y;
  window.cut = {static_cast<double>(left - x), static_cast<double>(top - y), rect.width(), rect.height()};
  const auto lumaOffset = static_cast<std::size_t>(y) * frame.lumaStride + x;
  const auto chromaOffset = static_cast<std::size_t>(y / 2) * frame.chromaStride + x;
  if (lumaOffset >= frame.luma.size() || chromaOffset >= frame.chroma.size()) return false;
  window.luma = frame.luma.data() + lumaOffset;
  window.chroma = frame.chroma.data() + chromaOffset;
  return true;
}

// The window's pixels, converted, with only the cut kept.
std::optional<gfx::PixelBuffer> convertedCut(const PlaneWindow& window, int lumaStride, int chromaStride) {
  gfx::PixelBuffer pixels(window.width, window.height);
  if (pixels.empty()) return std::nullopt;
  if (libyuv::NV12ToARGBMatrix(window.luma, lumaStride, window.chroma, chromaStride, pixels.data(), pixels.stride(),
                               &libyuv::kYuvJPEGConstants, window.width, window.height) != 0) {
    return std::nullopt;
  }
  if (window.cut == gfx::Rect{0, 0, static_cast<double>(window.width), static_cast<double>(window.height)}) {
    return pixels;
  }
  gfx::PixelBuffer cut = pixels.cropped(window.cut);
  if (cut.empty()) return std::nullopt;
  return cut;
}

libyuv::RotationMode rotationFor(gfx::ImageOrientation orientation) {
  switch (orientation) {
    case gfx::ImageOrientation::Down:
      return libyuv::kRotate180;
    case gfx::ImageOrientation::Right:
      return libyuv::kRotate90;
    case gfx::ImageOrientation::Left:
      return libyuv::kRotate270;
    default:
      return libyuv::kRotate0;
  }
}

}  // namespace

void VEKOXUFramePictures::SlotRelease::operator()(const gfx::PixelBuffer*) const {
  std::lock_guard lock(slots->mutex);
  slots->inUse[index] = false;
}

std::pair<gfx::PixelBuffer*, std::shared_ptr<const gfx::PixelBuffer>> VEKOXUFramePictures::takePixels(int width,
                                                                                                      int height) {
  std::size_t index = PixelSlots::kCount;
  {
    std::lock_guard lock(slots_->mutex);
    for (std::size_t i = 0; i < PixelSlots::kCount; ++i) {
      if (!slots_->inUse[i]) {
        slots_->inUse[i] = true;
        index = i;
        break;
      }
    }
  }
  if (index == PixelSlots::kCount) {
    auto fresh = std::make_shared<gfx::PixelBuffer>(width, height);
    return {fresh.get(), fresh};
  }
  // The slot is this thread's alone until the picture over it goes.
  gfx::PixelBuffer& buffer = slots_->buffers[index];
  if (buffer.width() != width || buffer.height() != height) buffer = gfx::PixelBuffer(width, height);
  std::shared_ptr<const gfx::PixelBuffer> shared(&buffer, SlotRelease{slots_, index},
                                                 VEKOXURecyclingAllocator<char>(recycler_));
  return {&buffer, std::move(shared)};
}

void VEKOXUFramePictures::halvePlane(std::vector<std::uint8_t>& plane, const std::uint8_t* source, int stride,
                                     int width, int height, int halvings, int bytesPerSample) {
  std::vector<std::uint8_t>* from = nullptr;
  for (int i = 0; i < halvings; ++i) {
    auto& to = (from == &plane) ? scratch_ : plane;
    const int rowBytes = width / 2 * bytesPerSample;
    to.resize(static_cast<std::size_t>(rowBytes) * (height / 2));
    const std::uint8_t* src = from ? from->data() : source;
    const int srcStride = from ? width * bytesPerSample : stride;
    if (bytesPerSample == 2) {
      libyuv::UVScale(src, srcStride, width, height, to.data(), rowBytes, width / 2, height / 2, libyuv::kFilterBox);
    } else {
      libyuv::ScalePlane(src, srcStride, width, height, to.data(), rowBytes, width / 2, height / 2, libyuv::kFilterBox);
    }
    from = &to;
    width /= 2;
    height /= 2;
  }
  if (!from) {
    plane.resize(static_cast<std::size_t>(width) * bytesPerSample * height);
    libyuv::CopyPlane(source, stride, plane.data(), width * bytesPerSample, width * bytesPerSample, height);
  } else if (from != &plane) {
    plane.swap(*from);
  }
}

gfx::Rect VEKOXUFramePictures::storedRectOfShownRect(const gfx::Rect& shown, gfx::ImageOrientation orientation,
                                                     int lumaWidth, int lumaHeight) {
  if (shown.isNull() || lumaWidth <= 0 || lumaHeight <= 0) return gfx::Rect::null();
  const double W = lumaWidth;
  const double H = lumaHeight;
  const double x = shown.minX(), y = shown.minY(), w = shown.width(), h = shown.height();
  gfx::Rect stored;
  switch (orientation) {
    case gfx::ImageOrientation::Up:
      stored = {x, y, w, h};
      break;
    case gfx::ImageOrientation::Down:
      stored = {W - x - w, H - y - h, w, h};
      break;
    // Turned a quarter clockwise: shown (xs, ys) is stored (ys, H - xs).
    case gfx::ImageOrientation::Right:
      stored = {y, H - x - w, h, w};
      break;
    // Turned a quarter anticlockwise: shown (xs, ys) is stored (W - ys, xs).
    case gfx::ImageOrientation::Left:
      stored = {W - y - h, x, h, w};
      break;
    default:
      return gfx::Rect::null();
  }
  // Whole pixels; a layout's edge that is a whole pixel up to rounding stays on that pixel.
  constexpr double kSlack = 1e-6;
  const double left = std::max(0.0, std::floor(stored.minX() + kSlack));
  const double top = std::max(0.0, std::floor(stored.minY() + kSlack));
  const double right = std::min(W, std::ceil(stored.maxX() - kSlack));
  const double bottom = std::min(H, std::ceil(stored.maxY() - kSlack));
  if (!(right > left) || !(bottom > top)) return gfx::Rect::null();
  return {left, top, right - left, bottom - top};
}

gfx::ImagePtr VEKOXUFramePictures::viewfinderImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                                                   gfx::ImageOrientation orientation) {
  PlaneWindow window{};
  if (!windowOf(frame, storedRect, window)) return nullptr;
  auto pixels = convertedCut(window, frame.lumaStride, frame.chromaStride);
  if (!pixels) return nullptr;
  return gfx::Image::create(std::move(*pixels), 1.0, orientation);
}

bool VEKOXUFrameCrop::copy(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                           gfx::ImageOrientation imageOrientation) {
  width = height = 0;
  PlaneWindow window{};
  if (!windowOf(frame, storedRect, window)) return false;
  luma.resize(static_cast<std::size_t>(window.width) * window.height);
  chroma.resize(static_cast<std::size_t>(window.width) * ((window.height + 1) / 2));
  libyuv::CopyPlane(window.luma, frame.lumaStride, luma.data(), window.width, window.width, window.height);
  libyuv::CopyPlane(window.chroma, frame.chromaStride, chroma.data(), window.width, window.width,
                    (window.height + 1) / 2);
  width = window.width;
  height = window.height;
  cut = window.cut;
  orientation = imageOrientation;
  return true;
}

gfx::ImagePtr VEKOXUFrameCrop::viewfinderImage() const {
  if (width <= 0 || height <= 0) return nullptr;
  const PlaneWindow window{luma.data(), chroma.data(), width, height, cut};
  auto pixels = convertedCut(window, width, width);
  if (!pixels) return nullptr;
  return gfx::Image::create(std::move(*pixels), 1.0, orientation);
}

gfx::ImagePtr VEKOXUFramePictures::scaledImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                                               gfx::ImageOrientation orientation, gfx::Size shownSize) {
  PlaneWindow window{};
  if (!windowOf(frame, storedRect, window)) return nullptr;
  if (!(shownSize.width >= 1) || !(shownSize.height >= 1) || shownSize.width > gfx::PixelBuffer::kMaxSide ||
      shownSize.height > gfx::PixelBuffer::kMaxSide) {
    return nullptr;
  }
  const bool turned = gfx::swapsSides(orientation);
  const int targetWidth = static_cast<int>(turned ? shownSize.height : shownSize.width);
  const int targetHeight = static_cast<int>(turned ? shownSize.width : shownSize.height);

  // Exact halvings with the box filter while the result is still at least the target (libyuv's
  // fast paths; chroma stays exactly half the luma while the halved sides are even), then the
  // small picture is converted and one bilinear step of less than a half brings it to size:
  // every source pixel still counts, at a fraction of the cost of one box filter at the odd
  // ratios of camera frames to the model size.
  int halvings = 0;
  int width = window.width;
  int height = window.height;
  while (width / 2 >= targetWidth && height / 2 >= targetHeight && (width / 2) % 2 == 0 && (height / 2) % 2 == 0) {
    width /= 2;
    height /= 2;
    ++halvings;
  }
  // The chroma plane stays interleaved: halved as pairs and turned together with the luma.
  halvePlane(luma_, window.luma, frame.lumaStride, window.width, window.height, halvings, 1);
  halvePlane(chroma_, window.chroma, frame.chromaStride, window.width / 2, window.height / 2, halvings, 2);

  // Converted at the halved size, brought to size with one bilinear step and turned upright into
  // the picture's own buffer; each step is skipped when it has nothing to do.
  auto [result, shared] = takePixels(static_cast<int>(shownSize.width), static_cast<int>(shownSize.height));
  if (result->empty()) return nullptr;
  const bool upright = orientation == gfx::ImageOrientation::Up;
  const bool sized = width == targetWidth && height == targetHeight;
  gfx::PixelBuffer* converted = result;
  if (!upright || !sized) {
    if (halved_.width() != width || halved_.height() != height) halved_ = gfx::PixelBuffer(width, height);
    if (halved_.empty()) return nullptr;
    converted = &halved_;
  }
  if (libyuv::NV12ToARGBMatrix(luma_.data(), width, chroma_.data(), width, converted->data(), converted->stride(),
                               &libyuv::kYuvJPEGConstants, width, height) != 0) {
    return nullptr;
  }
  gfx::PixelBuffer* stored = converted;
  if (!sized) {
    gfx::PixelBuffer* scaled = result;
    if (!upright) {
      if (storedSmall_.width() != targetWidth || storedSmall_.height() != targetHeight) {
        storedSmall_ = gfx::PixelBuffer(targetWidth, targetHeight);
      }
      if (storedSmall_.empty()) return nullptr;
      scaled = &storedSmall_;
    }
    if (libyuv::ARGBScale(converted->data(), converted->stride(), width, height, scaled->data(), scaled->stride(),
                          targetWidth, targetHeight, libyuv::kFilterBilinear) != 0) {
      return nullptr;
    }
    stored = scaled;
  }
  if (!upright && libyuv::ARGBRotate(stored->data(), stored->stride(), result->data(), result->stride(), targetWidth,
                                     targetHeight, rotationFor(orientation)) != 0) {
    return nullptr;
  }
  return gfx::Image::createSharing(VEKOXURecyclingAllocator<gfx::Image>(recycler_), std::move(shared));
}
