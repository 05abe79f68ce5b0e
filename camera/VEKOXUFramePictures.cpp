#include "camera/VEKOXUFramePictures.h"

#include "camera/VEKOXUArgbHalving.h"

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
  if (rect.isNull() || rect.isEmpty() || !gfx::planesFault(frame).empty()) return false;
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
  // The planes hold every row their sides claim, so the window's rows are all there.
  window.luma = frame.luma.data() + static_cast<std::size_t>(y) * frame.lumaStride + x;
  window.chroma = frame.chroma.data() + static_cast<std::size_t>(y / 2) * frame.chromaStride + x;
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

// How often a side can be halved (rounding down) and stay at least the target.
int halvingsOf(int side, int target) {
  int halvings = 0;
  while (side / 2 >= target) {
    side /= 2;
    ++halvings;
  }
  return halvings;
}

// The orientations the scaled picture can be turned upright from: camera frames are turned, never
// mirrored.
bool isTurnOnly(gfx::ImageOrientation orientation) {
  using O = gfx::ImageOrientation;
  return orientation == O::Up || orientation == O::Down || orientation == O::Left || orientation == O::Right;
}

std::uint32_t* grown(std::vector<std::uint32_t>& buffer, int width, int height) {
  const auto pixels = static_cast<std::size_t>(width) * height;
  if (buffer.size() < pixels) buffer.resize(pixels);
  return buffer.data();
}

const std::uint8_t* bytesOf(const std::uint32_t* pixels) { return reinterpret_cast<const std::uint8_t*>(pixels); }
std::uint8_t* bytesOf(std::uint32_t* pixels) { return reinterpret_cast<std::uint8_t*>(pixels); }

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
  // A window that ends at the odd right edge of a frame is odd-wide, and its last pair of chroma
  // covers a single column: copying only `width` bytes a row would cut that pair in half.
  const int chromaRowBytes = gfx::chromaRowBytes(window.width);
  const int chromaRows = gfx::chromaRows(window.height);
  luma.resize(static_cast<std::size_t>(window.width) * window.height);
  chroma.resize(static_cast<std::size_t>(chromaRowBytes) * chromaRows);
  libyuv::CopyPlane(window.luma, frame.lumaStride, luma.data(), window.width, window.width, window.height);
  libyuv::CopyPlane(window.chroma, frame.chromaStride, chroma.data(), chromaRowBytes, chromaRowBytes, chromaRows);
  width = window.width;
  height = window.height;
  cut = window.cut;
  orientation = imageOrientation;
  return true;
}

gfx::ImagePtr VEKOXUFrameCrop::viewfinderImage() const {
  if (width <= 0 || height <= 0) return nullptr;
  const PlaneWindow window{luma.data(), chroma.data(), width, height, cut};
  auto pixels = convertedCut(window, width, gfx::chromaRowBytes(width));
  if (!pixels) return nullptr;
  return gfx::Image::create(std::move(*pixels), 1.0, orientation);
}

VEKOXUFramePictures::PixelsView VEKOXUFramePictures::halvedWindow(const std::uint8_t* luma, int lumaStride,
                                                                  const std::uint8_t* chroma, int chromaStride,
                                                                  int width, int height, int across, int down) {
  int both = std::min(across, down);
  across -= both;
  down -= both;
  std::vector<std::uint32_t>* into = &halved_[0];
  const auto flip = [&into, this] { into = into == &halved_[0] ? &halved_[1] : &halved_[0]; };
  PixelsView view{};
  if (both == 0) {
    std::uint32_t* out = grown(*into, width, height);
    libyuv::NV12ToARGBMatrix(luma, lumaStride, chroma, chromaStride, bytesOf(out), width * 4,
                             &libyuv::kYuvJPEGConstants, width, height);
    view = {out, width, width, height};
  } else if (both == 1) {
    // The window's last column and row drop out when its sides are odd, as in any halving.
    const int w = width / 2;
    const int h = height / 2;
    std::uint32_t* out = grown(*into, w, h);
    for (int y = 0; y < h; ++y) {
      VEKOXUArgbHalving::convertHalveRow(
          luma + static_cast<std::size_t>(2 * y) * lumaStride, luma + static_cast<std::size_t>(2 * y + 1) * lumaStride,
          chroma + static_cast<std::size_t>(y) * chromaStride, out + static_cast<std::size_t>(y) * w, w);
    }
    view = {out, w, w, h};
    both = 0;
  } else {
    // Converted and halved twice in one pass: only the rows and columns the second halving keeps
    // are read, and the first halving's pixels are never made.
    const int w = width / 4;
    const int h = height / 4;
    std::uint32_t* out = grown(*into, w, h);
    for (int y = 0; y < h; ++y) {
      VEKOXUArgbHalving::convertQuarterRow(luma + static_cast<std::size_t>(4 * y) * lumaStride, lumaStride,
                                           chroma + static_cast<std::size_t>(2 * y) * chromaStride, chromaStride,
                                           out + static_cast<std::size_t>(y) * w, w);
    }
    view = {out, w, w, h};
    both -= 2;
  }
  flip();
  // The rest on the small picture, one halving at a time.
  while (both > 0 || across > 0 || down > 0) {
    const bool halveAcross = both > 0 || across > 0;
    const bool halveDown = both > 0 || down > 0;
    const int w = halveAcross ? view.width / 2 : view.width;
    const int h = halveDown ? view.height / 2 : view.height;
    std::uint32_t* out = grown(*into, w, h);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = view.pixels + static_cast<std::size_t>(halveDown ? 2 * y : y) * view.stride;
      std::uint32_t* to = out + static_cast<std::size_t>(y) * w;
      if (halveAcross && halveDown) {
        VEKOXUArgbHalving::halveBoth(row, row + view.stride, to, w);
      } else if (halveAcross) {
        VEKOXUArgbHalving::halveAcross(row, to, w);
      } else {
        VEKOXUArgbHalving::halveDown(row, row + view.stride, to, w);
      }
    }
    view = {out, w, w, h};
    flip();
    if (both > 0) {
      --both;
    } else if (across > 0) {
      --across;
    } else {
      --down;
    }
  }
  return view;
}

bool VEKOXUFramePictures::sizeAndTurn(PixelsView halved, int targetWidth, int targetHeight,
                                      gfx::ImageOrientation orientation, gfx::PixelBuffer& result) {
  using O = gfx::ImageOrientation;
  auto* out = reinterpret_cast<std::uint32_t*>(result.data());
  const int outStride = result.width();
  if (halved.width == targetWidth && halved.height == targetHeight) {
    switch (orientation) {
      case O::Up:
        libyuv::ARGBCopy(bytesOf(halved.pixels), halved.stride * 4, bytesOf(out), outStride * 4, targetWidth,
                         targetHeight);
        return true;
      case O::Down:
        // Mirrored and read bottom up: a half turn (without the half-turn routine's row buffer).
        return libyuv::ARGBMirror(bytesOf(halved.pixels), halved.stride * 4, bytesOf(out), outStride * 4, targetWidth,
                                  -targetHeight) == 0;
      default:
        return libyuv::ARGBRotate(bytesOf(halved.pixels), halved.stride * 4, bytesOf(out), outStride * 4, targetWidth,
                                  targetHeight, orientation == O::Left ? libyuv::kRotate270 : libyuv::kRotate90) == 0;
    }
  }
  // Resized only down whole rows, where the blend is vector work: the stored rows first, then,
  // after a quarter turn, the stored columns. The turn is the one the picture needs when it is
  // shown on its side; otherwise a second turn finishes it.
  std::uint32_t* rows = grown(rows_, halved.width, targetHeight);
  rowsResize_.run(bytesOf(halved.pixels), halved.stride * 4, halved.width * 4, halved.height, bytesOf(rows),
                  halved.width * 4, targetHeight);
  std::uint32_t* turned = grown(turned_, targetHeight, halved.width);
  if (libyuv::ARGBRotate(bytesOf(rows), halved.width * 4, bytesOf(turned), targetHeight * 4, halved.width, targetHeight,
                         orientation == O::Left ? libyuv::kRotate270 : libyuv::kRotate90) != 0) {
    return false;
  }
  const bool onItsSide = gfx::swapsSides(orientation);
  std::uint32_t* sized = onItsSide ? out : grown(sized_, targetHeight, targetWidth);
  columnsResize_.run(bytesOf(turned), targetHeight * 4, targetHeight * 4, halved.width, bytesOf(sized),
                     (onItsSide ? outStride : targetHeight) * 4, targetWidth);
  if (onItsSide) return true;
  // Up turns back a quarter; down turns on to a half.
  return libyuv::ARGBRotate(bytesOf(sized), targetHeight * 4, bytesOf(out), outStride * 4, targetHeight, targetWidth,
                            orientation == O::Up ? libyuv::kRotate270 : libyuv::kRotate90) == 0;
}

gfx::ImagePtr VEKOXUFramePictures::scaledImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                                               gfx::ImageOrientation orientation, gfx::Size shownSize) {
  PlaneWindow window{};
  if (!isTurnOnly(orientation) || !windowOf(frame, storedRect, window)) return nullptr;
  if (!(shownSize.width >= 1) || !(shownSize.height >= 1) || shownSize.width > gfx::PixelBuffer::kMaxSide ||
      shownSize.height > gfx::PixelBuffer::kMaxSide) {
    return nullptr;
  }
  const bool turned = gfx::swapsSides(orientation);
  const int targetWidth = static_cast<int>(turned ? shownSize.height : shownSize.width);
  const int targetHeight = static_cast<int>(turned ? shownSize.width : shownSize.height);

  // Box halvings while the result is still at least the target, each side on its own, then one
  // bilinear step of less than a half brings the small picture to size: every source pixel still
  // counts, at a fraction of the cost of one box filter at the odd ratios of camera frames to the
  // model size. The first halving converts as it reads, so the window's pixels are read once and
  // never written out converted.
  const PixelsView halved =
      halvedWindow(window.luma, frame.lumaStride, window.chroma, frame.chromaStride, window.width, window.height,
                   halvingsOf(window.width, targetWidth), halvingsOf(window.height, targetHeight));
  auto [result, shared] = takePixels(static_cast<int>(shownSize.width), static_cast<int>(shownSize.height));
  if (result->empty() || !sizeAndTurn(halved, targetWidth, targetHeight, orientation, *result)) return nullptr;
  return gfx::Image::createSharing(VEKOXURecyclingAllocator<gfx::Image>(recycler_), std::move(shared));
}
