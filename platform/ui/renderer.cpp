/*
 * Draws a layer tree into a cairo-backed bitmap and wraps that for whole views as an image or PNG
 * file. renderImage lays the view out, picks a scale, makes a context the size of the view's
 * bounds and hands its root layer to renderLayer. drawLayerTree does the recursion: each layer is
 * drawn in its own saved state, moved by its frame origin, then clipped, filled, given contents
 * and custom drawing, followed by its sublayers and finally its border.
 */
#include "platform/ui/renderer.h"

#include <cairo.h>

#include "platform/graphics/png_codec.h"
#include "platform/ui/screen.h"

namespace ui {

namespace {

// A hidden or fully transparent layer skips its whole subtree. The root is not moved by its frame
// because the context origin is already its top left.
void drawLayerTree(gfx::BitmapContext& ctx, Layer& layer, bool isRoot) {
  if (layer.isHidden() || layer.opacity() <= 0.0) return;
  gfx::Rect b = layer.bounds();
  gfx::Rect f = layer.frame();
  ctx.saveState();
  if (!isRoot) ctx.translate(f.origin.x, f.origin.y);
  const bool grouped = layer.opacity() < 1.0;
  // Below full opacity the layer and its sublayers draw into a cairo group that is painted once
  // with the layer's alpha, so overlapping children do not show through each other.
  if (grouped) cairo_push_group(ctx.cairo());
  gfx::Rect local({0, 0}, b.size);
  const double radius = layer.cornerRadius();
  if (layer.masksToBounds()) {
    if (radius > 0)
      ctx.clipToPath(gfx::Path::roundedRect(local, radius));
    else
      ctx.clipToRect(local);
  }
  if (auto bg = layer.backgroundColor(); bg && bg->alpha > 0) {
    ctx.setFillColor(*bg);
    if (radius > 0)
      ctx.fillRoundedRect(local, radius);
    else
      ctx.fillRect(local);
  }
  if (auto contents = layer.contents()) ctx.drawImage(*contents, local);
  // This inner state confines the bounds-origin shift to the layer's own drawing and its
  // sublayers, leaving the border in the layer's local space.
  ctx.saveState();
  ctx.translate(-b.origin.x, -b.origin.y);
  layer.draw(ctx);
  layer.clearNeedsDisplay();
  for (const auto& sub : layer.sublayers()) drawLayerTree(ctx, *sub, false);
  ctx.restoreState();
  if (layer.borderWidth() > 0) {
    double w = layer.borderWidth();
    ctx.setStrokeColor(layer.borderColor());
    ctx.setLineWidth(w);
    // The stroke is inset by half its width so it stays inside the layer: w = 2 on 100 x 50 gives
    // (1, 1, 98, 48), with the corner radius reduced by 1.
    gfx::Rect edge{w / 2, w / 2, local.size.width - w, local.size.height - w};
    if (edge.size.width > 0 && edge.size.height > 0) {
      if (radius > 0)
        ctx.strokeRoundedRect(edge, std::max(0.0, radius - w / 2));
      else
        ctx.strokeRect(edge);
    }
  }
  if (grouped) {
    cairo_pop_group_to_source(ctx.cairo());
    cairo_paint_with_alpha(ctx.cairo(), layer.opacity());
  }
  ctx.restoreState();
}

}  // namespace

void Renderer::renderLayer(gfx::BitmapContext& context, Layer& layer) { drawLayerTree(context, layer, true); }

gfx::ImagePtr Renderer::renderImage(View& view, double scale) {
  view.layoutIfNeeded();
  // Written as a negation so NaN falls back as well; without a main screen the scale is 1.
  if (!(scale > 0)) {
    auto screen = Screen::mainScreen();
    scale = screen ? screen->scale() : 1.0;
  }
  gfx::Size size = view.bounds().size;
  auto ctx = gfx::BitmapContext::create(size, scale, false);
  if (!ctx) return nullptr;
  renderLayer(*ctx, *view.layer());
  return ctx->makeImage();
}

gfx::Result<bool> Renderer::writePNG(View& view, const std::filesystem::path& path, double scale) {
  auto image = renderImage(view, scale);
  if (!image) return gfx::Result<bool>::failure("nothing to draw: the view has no area");
  return gfx::savePNG(*image, path);
}

}  // namespace ui
