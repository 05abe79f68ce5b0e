#pragma once

// Draws a view tree into a picture (or a PNG file) the way the screen would show it: layers in
// order, backgrounds with rounded corners, clipping, borders, opacity, picture contents, and each
// view's own drawing (text with Pango in DejaVu Sans).

#include <filesystem>

#include "platform/graphics/image.h"
#include "platform/graphics/result.h"
#include "platform/ui/view.h"

namespace ui {

class Renderer {
 public:
  // Lays the tree out first. scale 0 means the main screen's scale. nullptr for an empty view.
  static gfx::ImagePtr renderImage(View& view, double scale = 0.0);
  static gfx::Result<bool> writePNG(View& view, const std::filesystem::path& path, double scale = 0.0);
  // Draws one layer tree into a context whose origin is the layer's top left corner.
  static void renderLayer(gfx::BitmapContext& context, Layer& layer);
};

}  // namespace ui
