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

VEKOXUFramePictures::PlaneView VEKOXUFramePictures::boxHalved(PlaneView plane, int halvings, int bytesPerSample,
                                                              std::vector<std::uint8_t>& first,
                                                              std::vector<std::uint8_t>& second) {
  std::vector<std::uint8_t>* into = &first;
  while (halvings > 0) {
    // Quartered in one pass where it can be: luma with libyuv's exact quarter, chroma (whose
    // sides are multiples of four when the luma's halves are even) a band at a time.
    const bool quarter = halvings >= 2 && (bytesPerSample == 1 || (plane.width % 4 == 0 && plane.height % 4 == 0));
    const int factor = quarter ? 4 : 2;
    const PlaneView to{nullptr, plane.width / factor * bytesPerSample, plane.width / factor, plane.height / factor};
    const auto bytes = static_cast<std::size_t>(to.stride) * to.height;
    if (into->size() < bytes) into->resize(bytes);
    std::uint8_t* out = into->data();
    if (bytesPerSample == 2 && factor == 4) {
      chromaQuarter_.run(plane.data, plane.stride, plane.width, plane.height, out, to.stride);
    } else if (bytesPerSample == 2) {
      libyuv::UVScale(plane.data, plane.stride, plane.width, plane.height, out, to.stride, to.width, to.height,
                      libyuv::kFilterBox);
    } else {
      libyuv::ScalePlane(plane.data, plane.stride, plane.width, plane.height, out, to.stride, to.width, to.height,
                         libyuv::kFilterBox);
    }
    plane = {out, to.stride, to.width, to.height};
    into = into == &first ? &second : &first;
    halvings -= factor / 2;
  }
  return plane;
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

VEKOXUFramePictures::Planes420 VEKOXUFramePictures::planes420(std::vector<std::uint8_t>& buffer, int width,
                                                              int height) {
  const auto lumaBytes = static_cast<std::size_t>(width) * height;
  const auto chromaBytes = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
  if (buffer.size() < lumaBytes + 2 * chromaBytes) buffer.resize(lumaBytes + 2 * chromaBytes);
  std::uint8_t* y = buffer.data();
  return {y, y + lumaBytes, y + lumaBytes + chromaBytes, width, height};
}

bool VEKOXUFramePictures::sizeAndTurn(PlaneView luma, PlaneView chroma, int targetWidth, int targetHeight,
                                      gfx::ImageOrientation orientation, gfx::PixelBuffer& result) {
  const auto toPicture = [&result](const Planes420& p) {
    return libyuv::I420ToARGBMatrix(p.y, p.width, p.u, p.chromaWidth(), p.v, p.chromaWidth(), result.data(),
                                    result.stride(), &libyuv::kYuvJPEGConstants, p.width, p.height) == 0;
  };
  if (luma.width == targetWidth && luma.height == targetHeight) {
    if (orientation == gfx::ImageOrientation::Up) {
      return libyuv::NV12ToARGBMatrix(luma.data, luma.stride, chroma.data, chroma.stride, result.data(),
                                      result.stride(), &libyuv::kYuvJPEGConstants, targetWidth, targetHeight) == 0;
    }
    const Planes420 turned = planes420(turned_, result.width(), result.height());
    return libyuv::NV12ToI420Rotate(luma.data, luma.stride, chroma.data, chroma.stride, turned.y, turned.width,
                                    turned.u, turned.chromaWidth(), turned.v, turned.chromaWidth(), targetWidth,
                                    targetHeight, rotationFor(orientation)) == 0 &&
           toPicture(turned);
  }
  // Resized only down whole rows, where the blend is vector work: the stored rows first, then,
  // after a quarter turn, the stored columns. The turn is the one the picture needs when it is
  // shown on its side; otherwise a second turn finishes it.
  const int chromaTargetHeight = (targetHeight + 1) / 2;
  const auto lumaRows = static_cast<std::size_t>(luma.width) * targetHeight;
  const auto chromaRows = static_cast<std::size_t>(chroma.width) * 2 * chromaTargetHeight;
  if (lumaRows_.size() < lumaRows) lumaRows_.resize(lumaRows);
  if (chromaRows_.size() < chromaRows) chromaRows_.resize(chromaRows);
  lumaRowsResize_.run(luma.data, luma.stride, luma.width, luma.height, lumaRows_.data(), luma.width, targetHeight);
  chromaRowsResize_.run(chroma.data, chroma.stride, chroma.width * 2, chroma.height, chromaRows_.data(),
                        chroma.width * 2, chromaTargetHeight);
  const bool onItsSide = gfx::swapsSides(orientation);
  const Planes420 turned = planes420(turned_, targetHeight, luma.width);
  if (libyuv::NV12ToI420Rotate(
          lumaRows_.data(), luma.width, chromaRows_.data(), chroma.width * 2, turned.y, turned.width, turned.u,
          turned.chromaWidth(), turned.v, turned.chromaWidth(), luma.width, targetHeight,
          orientation == gfx::ImageOrientation::Left ? libyuv::kRotate270 : libyuv::kRotate90) != 0) {
    return false;
  }
  const Planes420 sized = planes420(sized_, targetHeight, targetWidth);
  lumaColumnsResize_.run(turned.y, turned.width, turned.width, turned.height, sized.y, sized.width, sized.height);
  chromaColumnsResize_.run(turned.u, turned.chromaWidth(), turned.chromaWidth(), turned.chromaHeight(), sized.u,
                           sized.chromaWidth(), sized.chromaHeight());
  chromaColumnsResize_.run(turned.v, turned.chromaWidth(), turned.chromaWidth(), turned.chromaHeight(), sized.v,
                           sized.chromaWidth(), sized.chromaHeight());
  if (onItsSide) return toPicture(sized);
  // Up turns back a quarter; down turns on to a half.
  const Planes420 upright = planes420(upright_, targetWidth, targetHeight);
  return libyuv::I420Rotate(sized.y, sized.width, sized.u, sized.chromaWidth(), sized.v, sized.chromaWidth(), upright.y,
                            upright.width, upright.u, upright.chromaWidth(), upright.v, upright.chromaWidth(),
                            sized.width, sized.height,
                            orientation == gfx::ImageOrientation::Up ? libyuv::kRotate270 : libyuv::kRotate90) == 0 &&
         toPicture(upright);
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
  // fast paths; chroma stays exactly half the luma while the halved sides are even), then one
  // bilinear step of less than a half brings the small planes to size: every source pixel still
  // counts, at a fraction of the cost of one box filter at the odd ratios of camera frames to the
  // model size. Everything before the conversion works on the 4:2:0 planes, a byte and a half per
  // pixel instead of the converted picture's four.
  int halvings = 0;
  int width = window.width;
  int height = window.height;
  while (width / 2 >= targetWidth && height / 2 >= targetHeight && (width / 2) % 2 == 0 && (height / 2) % 2 == 0) {
    width /= 2;
    height /= 2;
    ++halvings;
  }
  const PlaneView luma =
      boxHalved({window.luma, frame.lumaStride, window.width, window.height}, halvings, 1, lumaBox_[0], lumaBox_[1]);
  // The chroma plane stays interleaved: halved as pairs.
  const PlaneView chroma =
      boxHalved({window.chroma, frame.chromaStride, (window.width + 1) / 2, (window.height + 1) / 2}, halvings, 2,
                chromaBox_[0], chromaBox_[1]);
  auto [result, shared] = takePixels(static_cast<int>(shownSize.width), static_cast<int>(shownSize.height));
  if (result->empty() || !sizeAndTurn(luma, chroma, targetWidth, targetHeight, orientation, *result)) return nullptr;
  return gfx::Image::createSharing(VEKOXURecyclingAllocator<gfx::Image>(recycler_), std::move(shared));
}
