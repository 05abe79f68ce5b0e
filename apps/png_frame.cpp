/*
 * Loads a PNG through cairo, which always holds its pixels as 32-bit words, repacks them into
 * tightly packed 8-bit RGB, and builds the ncnn frame matrix from that buffer. The unique_ptr
 * frees the cairo surface on every return path.
 */
#include "apps/png_frame.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace trelis_host {

std::optional<ncnn::Mat> load_png_frame(const std::string& path, std::string& error) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  // On failure cairo returns an error surface rather than null, so this one status check covers a
  // missing file and bad data alike.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(surface.get()));
    return std::nullopt;
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    error = "unsupported PNG pixel format";
    return std::nullopt;
  }
  const int w = cairo_image_surface_get_width(surface.get());
  const int h = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Three bytes per pixel and no row padding, the layout PIXEL_RGB expects for a w x h picture.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t pixel = 0;  // native-endian 0xAARRGGBB; transparent parts read as over black
      // Rows are stepped by cairo's stride, which can be larger than w * 4.
      std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
      unsigned char* out =
          &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
      // Keeps red, green and blue and drops alpha; ARGB32 is premultiplied, so partly transparent
      // pixels come out darker.
      out[0] = static_cast<unsigned char>(pixel >> 16);
      out[1] = static_cast<unsigned char>(pixel >> 8);
      out[2] = static_cast<unsigned char>(pixel);
    }
  }
  return ncnn::Mat::from_pixels(rgb.data(), ncnn::Mat::PIXEL_RGB, w, h);
}

}  // namespace trelis_host
