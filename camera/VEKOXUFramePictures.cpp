#include "camera/VEKOXUFramePictures.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>

namespace {

// Where the plane data for the stored rectangle starts.
struct PlaneWindow {
    const std::uint8_t* luma;
    const std::uint8_t* chroma;
    int width;
    int height;
};

bool windowOf(const gfx::BiPlanarFrame& frame, const gfx::Rect& rect, PlaneWindow& window) {
    if (rect.isNull() || rect.isEmpty()) return false;
    const int x = static_cast<int>(rect.minX());
    const int y = static_cast<int>(rect.minY());
    window.width = static_cast<int>(rect.width());
    window.height = static_cast<int>(rect.height());
    if (x < 0 || y < 0 || x % 2 || y % 2 || x + window.width > frame.width || y + window.height > frame.height) {
        return false;
    }
    const auto lumaOffset = static_cast<std::size_t>(y) * frame.lumaStride + x;
    const auto chromaOffset = static_cast<std::size_t>(y / 2) * frame.chromaStride + x;
    if (lumaOffset >= frame.luma.size() || chromaOffset >= frame.chroma.size()) return false;
    window.luma = frame.luma.data() + lumaOffset;
    window.chroma = frame.chroma.data() + chromaOffset;
    return true;
}

libyuv::RotationMode rotationFor(gfx::ImageOrientation orientation) {
    switch (orientation) {
        case gfx::ImageOrientation::Down: return libyuv::kRotate180;
        case gfx::ImageOrientation::Right: return libyuv::kRotate90;
        case gfx::ImageOrientation::Left: return libyuv::kRotate270;
        default: return libyuv::kRotate0;
    }
}

}  // namespace

gfx::Rect VEKOXUFramePictures::storedRectOfShownRect(const gfx::Rect& shown, gfx::ImageOrientation orientation,
                                                      int lumaWidth, int lumaHeight) {
    if (shown.isNull() || lumaWidth <= 0 || lumaHeight <= 0) return gfx::Rect::null();
    const double W = lumaWidth;
    const double H = lumaHeight;
    const double x = shown.minX(), y = shown.minY(), w = shown.width(), h = shown.height();
    gfx::Rect stored;
    switch (orientation) {
        case gfx::ImageOrientation::Up: stored = {x, y, w, h}; break;
        case gfx::ImageOrientation::Down: stored = {W - x - w, H - y - h, w, h}; break;
        // Turned a quarter clockwise: shown (xs, ys) is stored (ys, H - xs).
        case gfx::ImageOrientation::Right: stored = {y, H - x - w, h, w}; break;
        // Turned a quarter anticlockwise: shown (xs, ys) is stored (W - ys, xs).
        case gfx::ImageOrientation::Left: stored = {W - y - h, x, h, w}; break;
        default: return gfx::Rect::null();
    }
    const double left = std::max(0.0, std::floor(stored.minX() / 2) * 2);
    const double top = std::max(0.0, std::floor(stored.minY() / 2) * 2);
    const double right = std::min(W, std::ceil(stored.maxX() / 2) * 2);
    const double bottom = std::min(H, std::ceil(stored.maxY() / 2) * 2);
    if (!(right > left) || !(bottom > top)) return gfx::Rect::null();
    return {left, top, right - left, bottom - top};
}

gfx::ImagePtr VEKOXUFramePictures::viewfinderImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                                                   gfx::ImageOrientation orientation) {
    PlaneWindow window{};
    if (!windowOf(frame, storedRect, window)) return nullptr;
    gfx::PixelBuffer pixels(window.width, window.height);
    if (pixels.empty()) return nullptr;
    if (libyuv::NV12ToARGBMatrix(window.luma, frame.lumaStride, window.chroma, frame.chromaStride, pixels.data(),
                                 pixels.stride(), &libyuv::kYuvJPEGConstants, window.width, window.height) != 0) {
        return nullptr;
    }
    return gfx::Image::create(std::move(pixels), 1.0, orientation);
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
    const int chromaWidth = (targetWidth + 1) / 2;
    const int chromaHeight = (targetHeight + 1) / 2;
    const int cropChromaWidth = window.width / 2;
    const int cropChromaHeight = window.height / 2;
    const auto cropChromaSize = static_cast<std::size_t>(cropChromaWidth) * cropChromaHeight;
    const auto smallChromaSize = static_cast<std::size_t>(chromaWidth) * chromaHeight;
    // The luma plane, then Cb and Cr apart (libyuv's box filter has fast paths for single planes
    // only), each shrunk with the box filter.
    smallLuma_.resize(static_cast<std::size_t>(targetWidth) * targetHeight);
    splitChroma_.resize(cropChromaSize * 2);
    smallChroma_.resize(smallChromaSize * 2);
    std::uint8_t* cropU = splitChroma_.data();
    std::uint8_t* cropV = cropU + cropChromaSize;
    std::uint8_t* smallU = smallChroma_.data();
    std::uint8_t* smallV = smallU + smallChromaSize;
    libyuv::ScalePlane(window.luma, frame.lumaStride, window.width, window.height, smallLuma_.data(), targetWidth,
                       targetWidth, targetHeight, libyuv::kFilterBox);
    libyuv::SplitUVPlane(window.chroma, frame.chromaStride, cropU, cropChromaWidth, cropV, cropChromaWidth,
                         cropChromaWidth, cropChromaHeight);
    libyuv::ScalePlane(cropU, cropChromaWidth, cropChromaWidth, cropChromaHeight, smallU, chromaWidth, chromaWidth,
                       chromaHeight, libyuv::kFilterBox);
    libyuv::ScalePlane(cropV, cropChromaWidth, cropChromaWidth, cropChromaHeight, smallV, chromaWidth, chromaWidth,
                       chromaHeight, libyuv::kFilterBox);
    const bool upright = rotationFor(orientation) == libyuv::kRotate0;
    if (!upright && (storedSmall_.width() != targetWidth || storedSmall_.height() != targetHeight)) {
        storedSmall_ = gfx::PixelBuffer(targetWidth, targetHeight);
    }
    gfx::PixelBuffer result(static_cast<int>(shownSize.width), static_cast<int>(shownSize.height));
    gfx::PixelBuffer& converted = upright ? result : storedSmall_;
    if (converted.empty() || result.empty()) return nullptr;
    if (libyuv::I420ToARGBMatrix(smallLuma_.data(), targetWidth, smallU, chromaWidth, smallV, chromaWidth,
                                 converted.data(), converted.stride(), &libyuv::kYuvJPEGConstants, targetWidth,
                                 targetHeight) != 0) {
        return nullptr;
    }
    if (!upright && libyuv::ARGBRotate(converted.data(), converted.stride(), result.data(), result.stride(),
                                       targetWidth, targetHeight, rotationFor(orientation)) != 0) {
        return nullptr;
    }
    return gfx::Image::create(std::move(result));
}
