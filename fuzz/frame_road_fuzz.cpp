// The frame road: camera frames of any size and stride (a host's frames included, odd sides and
// short planes too) cut to a rectangle and made into the viewfinder and scaled pictures.
//
// Input: width, height (two bytes each), the slack of the luma and chroma strides over their rows
// and of the two planes over their last row (a signed byte each: below zero the frame is short),
// the rectangle (x, y, width, height, two bytes each, taken within a little more than the frame),
// a flags byte (orientation; the rectangle as shown rather than stored; a half-pixel edge), the
// scaled picture's size (two bytes each), then the bytes the planes are filled with, repeated.
//
// Each plane ends where the memory it was given ends, so a read past it faults even inside the
// conversion library.
//
// Properties: a frame gives pictures exactly when its planes hold its sides and the rectangle is
// whole pixels inside it; the viewfinder picture is the converted frame's rectangle, in the
// rectangle's orientation; a copy of the planes (fresh, or over an earlier copy) gives the same
// picture; the scaled picture (none for a mirrored orientation) has the asked size and is opaque.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "camera/VEKOXUFramePictures.h"
#include "fuzz/fuzz_support.h"
#include "platform/graphics/yuv.h"

namespace {

// Sides up to a little more than a full-HD frame's, so odd sides like 1921 x 1081 are reached.
constexpr int kMaxSide = 2049;
constexpr int kMaxScaledSide = 700;

// Bytes whose last one is the last readable byte before an inaccessible page.
class PlaneAtPageEnd {
 public:
  explicit PlaneAtPageEnd(std::size_t size) : size_(size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    mappedSize_ = (size + page - 1) / page * page + page;
    mapped_ = ::mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    fuzz::check(mapped_ != MAP_FAILED, "plane memory is mapped");
    auto* guard = static_cast<std::uint8_t*>(mapped_) + mappedSize_ - page;
    fuzz::check(::mprotect(guard, page, PROT_NONE) == 0, "the page after a plane is closed");
    data_ = guard - size;
  }
  ~PlaneAtPageEnd() { ::munmap(mapped_, mappedSize_); }
  PlaneAtPageEnd(const PlaneAtPageEnd&) = delete;
  PlaneAtPageEnd& operator=(const PlaneAtPageEnd&) = delete;

  std::uint8_t* data() { return data_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::size_t size_;
  std::size_t mappedSize_;
  void* mapped_;
  std::uint8_t* data_;
};

int twoBytes(fuzz::InputReader& in) {
  const int low = in.byte();
  return low | in.byte() << 8;
}
int signedByte(fuzz::InputReader& in) { return static_cast<std::int8_t>(in.byte()); }

// The smallest plane that holds `rows` rows of `rowBytes` at `stride`, plus `slack` (none when
// that is not positive).
std::size_t planeSize(int stride, int rows, int rowBytes, int slack) {
  const std::int64_t size = std::int64_t{stride} * (rows - 1) + rowBytes + slack;
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// The pattern repeated over the plane, by doubling what is already there (a byte loop costs more
// than the rest of a run on large frames under the fuzzer's instrumentation).
void fill(PlaneAtPageEnd& plane, std::size_t size, std::string_view pattern) {
  if (size == 0) return;
  if (pattern.empty()) pattern = "\x10\x80\xEB\x40\xC8\x23\x99\x5E\xF0";
  std::uint8_t* bytes = plane.data();
  std::size_t done = std::min(pattern.size(), size);
  std::memcpy(bytes, pattern.data(), done);
  while (done < size) {
    const std::size_t more = std::min(done, size - done);
    std::memcpy(bytes + done, bytes, more);
    done += more;
  }
}

bool isWholeRectInside(const gfx::Rect& rect, int width, int height) {
  if (rect.isNull() || rect.isEmpty()) return false;
  const auto whole = [](double v) { return v == static_cast<double>(static_cast<long long>(v)); };
  return whole(rect.minX()) && whole(rect.minY()) && whole(rect.width()) && whole(rect.height()) && rect.minX() >= 0 &&
         rect.minY() >= 0 && rect.maxX() <= width && rect.maxY() <= height;
}

bool samePixels(const gfx::PixelBuffer& a, const gfx::PixelBuffer& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.stride()) * a.height()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const int width = twoBytes(in) % (kMaxSide + 1);
  const int height = twoBytes(in) % (kMaxSide + 1);
  const int lumaStrideSlack = signedByte(in);
  const int chromaStrideSlack = signedByte(in);
  const int lumaPlaneSlack = signedByte(in);
  const int chromaPlaneSlack = signedByte(in);
  const int x = twoBytes(in) % (width + 2);
  const int y = twoBytes(in) % (height + 2);
  const int w = twoBytes(in) % (width + 2);
  const int h = twoBytes(in) % (height + 2);
  const int flags = in.byte();
  const gfx::Size scaledSize{static_cast<double>(twoBytes(in) % kMaxScaledSide),
                             static_cast<double>(twoBytes(in) % kMaxScaledSide)};
  const std::string pattern = in.rest();

  const auto orientation = static_cast<gfx::ImageOrientation>(flags & 7);
  const bool turnOnly = (flags & 7) < 4;  // not mirrored
  const bool shownRect = (flags & 8) != 0;
  const double halfPixel = (flags & 16) != 0 ? 0.5 : 0;

  const int lumaStride = width + lumaStrideSlack;
  const int chromaStride = gfx::chromaRowBytes(width) + chromaStrideSlack;
  const std::size_t lumaSize = planeSize(lumaStride, height, width, lumaPlaneSlack);
  const std::size_t chromaSize =
      planeSize(chromaStride, gfx::chromaRows(height), gfx::chromaRowBytes(width), chromaPlaneSlack);
  PlaneAtPageEnd luma(lumaSize);
  PlaneAtPageEnd chroma(chromaSize);
  fill(luma, lumaSize, pattern);
  fill(chroma, chromaSize, std::string_view(pattern).substr(pattern.size() / 2));
  const gfx::BiPlanarFrame frame{width, height, luma.bytes(), lumaStride, chroma.bytes(), chromaStride};
  const bool frameHolds = width > 0 && height > 0 && lumaStrideSlack >= 0 && chromaStrideSlack >= 0 &&
                          lumaPlaneSlack >= 0 && chromaPlaneSlack >= 0;
  fuzz::check(gfx::planesFault(frame).empty() == frameHolds, "a frame is refused exactly when it is short");

  gfx::Rect rect{x + halfPixel, static_cast<double>(y), static_cast<double>(w), static_cast<double>(h)};
  if (shownRect) {
    rect = VEKOXUFramePictures::storedRectOfShownRect(rect, orientation, width, height);
    fuzz::check(rect.isNull() || isWholeRectInside(rect, width, height),
                "a stored rectangle is whole pixels inside the frame");
  }
  const bool picturesExpected = frameHolds && isWholeRectInside(rect, width, height);

  const auto direct = VEKOXUFramePictures::viewfinderImage(frame, rect, orientation);
  fuzz::check((direct != nullptr) == picturesExpected, "a viewfinder picture exactly when the frame holds the cut");
  if (direct) {
    fuzz::check(direct->orientation() == orientation, "the viewfinder picture carries the orientation");
    // The frame's rows under the rectangle converted whole, from the even row above it (a row's
    // colour comes from the chroma row it shares with its pair): the whole frame would cost more
    // than the rest of a run.
    const int top = static_cast<int>(rect.minY()) / 2 * 2;
    gfx::BiPlanarFrame band = frame;
    band.height = static_cast<int>(rect.maxY()) - top;
    band.luma = band.luma.subspan(static_cast<std::size_t>(top) * lumaStride);
    band.chroma = band.chroma.subspan(static_cast<std::size_t>(top / 2) * chromaStride);
    const auto converted = gfx::convertFullRangeNV12(band);
    fuzz::check(converted.ok(), "rows of a frame that holds its planes convert");
    fuzz::check(samePixels(direct->pixels(), converted.value().cropped(rect.offsetBy(0, -top))),
                "the viewfinder picture is the converted frame's rectangle");
  }

  // The take-photo road: a fresh copy, and a copy over one of the whole frame (as the camera view
  // reuses its spare copy).
  VEKOXUFrameCrop fresh;
  VEKOXUFrameCrop reused;
  if (frameHolds) {
    fuzz::check(reused.copy(frame, {0, 0, static_cast<double>(width), static_cast<double>(height)}, orientation),
                "a whole frame that holds its planes is copied");
  }
  for (VEKOXUFrameCrop* crop : {&fresh, &reused}) {
    const bool copied = crop->copy(frame, rect, orientation);
    fuzz::check(copied == picturesExpected, "a copy exactly when the frame holds the cut");
    const auto fromCopy = crop->viewfinderImage();
    fuzz::check((fromCopy != nullptr) == copied, "a picture from a copy exactly when there is one");
    if (fromCopy) {
      fuzz::check(fromCopy->orientation() == orientation, "the copy's picture carries the orientation");
      fuzz::check(samePixels(fromCopy->pixels(), direct->pixels()), "the copy's picture is the frame's picture");
    }
  }

  // Kept between inputs, as the camera view keeps its road between frames.
  static VEKOXUFramePictures pictures;
  const auto scaled = pictures.scaledImage(frame, rect, orientation, scaledSize);
  if (!picturesExpected || !turnOnly) {
    fuzz::check(scaled == nullptr, "no scaled picture from a frame that does not hold the cut, or mirrored");
  } else if (scaledSize.width >= 1 && scaledSize.height >= 1) {
    fuzz::check(scaled != nullptr, "a scaled picture from a frame that holds the cut");
  }
  if (scaled) {
    fuzz::check(scaled->size() == scaledSize, "the scaled picture has the asked size");
    fuzz::check(scaled->pixels().isOpaque(), "the scaled picture is opaque");
  }
  return 0;
}
