#pragma once

// Glue between pixel buffers and Cairo image surfaces, for the graphics layer's own sources.

#include <cairo.h>

#include <memory>

#include "platform/graphics/pixel_buffer.h"

namespace gfx {

struct SurfaceDestroyer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceDestroyer>;

// A surface drawing straight into the buffer's pixels; the buffer must outlive it and keep its
// size. An empty buffer gives a surface in an error state.
cairo_surface_t* surfaceOverPixels(PixelBuffer& pixels);

// A copy of an image surface's pixels (ARGB32, or RGB24 made opaque); empty for any other
// format or a size we do not accept.
PixelBuffer pixelsOfSurface(cairo_surface_t* surface);

}  // namespace gfx
