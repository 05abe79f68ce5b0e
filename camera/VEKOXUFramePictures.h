#pragma once

#include "camera/VEKOXUBlockRecycler.h"
#include "camera/VEKOXURowsResize.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/yuv.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The planes under a stored rectangle, copied out of a camera frame whose memory goes back to the
// camera, so that the viewfinder picture can be made later, and only if it is wanted: a copy of the
// 4:2:0 planes costs a fraction of converting them. Copying again reuses the planes' memory.
struct VEKOXUFrameCrop {
  [[nodiscard]] bool copy(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                          gfx::ImageOrientation orientation);
  // nullptr when nothing was copied.
  gfx::ImagePtr viewfinderImage() const;

  // The planes from even edges around the rectangle (see windowOf), packed (chroma rows of whole
  // pairs, gfx::chromaRowBytes(width) bytes), their size, and the rectangle within them.
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  int width = 0;
  int height = 0;
  gfx::Rect cut;
  gfx::ImageOrientation orientation = gfx::ImageOrientation::Up;
};

// Makes the two pictures of the frame road straight from the planes of a 4:2:0 full-range camera
// frame, without converting the whole frame first:
// - the viewfinder picture: the stored pixels under the crop at full resolution, carrying the
//   frame's image orientation (what cropping a converted frame would give);
// - the scaled picture: the crop's window converted and halved with the box filter in one pass
//   (each output pixel the mean of its converted pixels, so every pixel has its own colour), halved
//   again while the result is still at least the target, brought to size with one bilinear step of
//   less than a half and turned upright (what converting the window and putting it through that
//   chain would give, within a level).
// One per camera view, used on its frame queue only: the small pictures are kept between frames,
// and the scaled pictures' pixels come from a few kept buffers that return when the last picture
// over them goes (on whatever thread), so a steady stream of frames makes no heap allocation.
class VEKOXUFramePictures {
 public:
  // The rectangle of stored (sensor) pixels under a rectangle of the picture as shown, rounded
  // outward to whole pixels and clipped to the frame; the null rectangle when nothing is left.
  // Its edges may be odd: the pictures convert from the even edges around it (the chroma plane
  // has half the resolution) and the viewfinder picture then keeps exactly this rectangle.
  static gfx::Rect storedRectOfShownRect(const gfx::Rect& shown, gfx::ImageOrientation orientation, int lumaWidth,
                                         int lumaHeight);

  static gfx::ImagePtr viewfinderImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                                       gfx::ImageOrientation orientation);

  // shownSize: the size of the result as shown (upright); nullptr for an empty size or a mirrored
  // orientation.
  gfx::ImagePtr scaledImage(const gfx::BiPlanarFrame& frame, const gfx::Rect& storedRect,
                            gfx::ImageOrientation orientation, gfx::Size shownSize);

 private:
  // The kept buffers for scaled pictures; shared with the pictures so that a picture may outlive
  // the road.
  struct PixelSlots {
    static constexpr std::size_t kCount = 4;
    std::mutex mutex;
    std::array<gfx::PixelBuffer, kCount> buffers;
    std::array<bool, kCount> inUse{};
  };
  struct SlotRelease {
    std::shared_ptr<PixelSlots> slots;
    std::size_t index;
    void operator()(const gfx::PixelBuffer*) const;
  };
  // Writable pixels of the given size for a new scaled picture, and the shared handle the
  // picture keeps; a fresh buffer when every kept one is still held.
  std::pair<gfx::PixelBuffer*, std::shared_ptr<const gfx::PixelBuffer>> takePixels(int width, int height);

  // Pixels in memory of the road's own (or the result's): rows of `stride` words.
  struct PixelsView {
    const std::uint32_t* pixels;
    int stride;
    int width;
    int height;
  };
  // The window's planes (luma, then the chroma rows of interleaved pairs, both from even edges)
  // converted and halved `across` times across and `down` times down with the box filter, in kept
  // buffers.
  PixelsView halvedWindow(const std::uint8_t* luma, int lumaStride, const std::uint8_t* chroma, int chromaStride,
                          int width, int height, int across, int down);
  // Brings the halved window to the target size (stored orientation) and turns it upright.
  [[nodiscard]] bool sizeAndTurn(PixelsView halved, int targetWidth, int targetHeight,
                                 gfx::ImageOrientation orientation, gfx::PixelBuffer& result);

  // Kept between frames: buffers only grow, so after the first frame none is allocated or cleared.
  std::vector<std::uint32_t> halved_[2];
  std::vector<std::uint32_t> rows_;
  std::vector<std::uint32_t> turned_;
  std::vector<std::uint32_t> sized_;
  VEKOXURowsResize rowsResize_;
  VEKOXURowsResize columnsResize_;
  std::shared_ptr<VEKOXUBlockRecycler> recycler_ = std::make_shared<VEKOXUBlockRecycler>();
  std::shared_ptr<PixelSlots> slots_ = std::make_shared<PixelSlots>();
};
