/*
 * Converts between pixel buffers and Cairo image surfaces in both directions. surfaceOverPixels
 * wraps a buffer's own memory as an ARGB32 surface, so Cairo reads and writes it in place.
 * pixelsOfSurface copies an image surface row by row into a new buffer.
 */
#include "platform/graphics/cairo_surface.h"

#include <algorithm>
#include <cstring>

namespace gfx {

cairo_surface_t* surfaceOverPixels(PixelBuffer& pixels) {
  // An empty buffer is not wrapped. Creating a surface with the invalid format returns one in an
  // error state, so callers test its status rather than null.
  if (pixels.empty()) return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
  return cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height(),
                                             pixels.stride());
}

PixelBuffer pixelsOfSurface(cairo_surface_t* surface) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    return {};
  }
  // Flushes so that drawing still pending inside Cairo reaches memory before the copy.
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return {};
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  PixelBuffer out(width, height);
  if (out.empty() || data == nullptr) return {};
  for (int y = 0; y < height; ++y) {
    // Copies row by row because the surface stride may exceed width times four. Only the width's
    // 4-byte pixels are taken from each row.
    std::memcpy(out.row(y), data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    if (format == CAIRO_FORMAT_RGB24) {
      std::uint32_t* row = out.row(y);
      // RGB24 leaves the top byte unspecified. Setting it to 0xFF marks each pixel opaque, which
      // is valid premultiplied data since every channel is at most 255.
      std::transform(row, row + width, row, [](std::uint32_t p) { return p | 0xFF000000u; });
    }
  }
  return out;
}

}  // namespace gfx
