/*
 * Implements an offscreen drawing context over a Cairo ARGB32 image surface, plus a helper that
 * resizes pictures. create() sizes the surface in pixels from points times scale and installs that
 * scale as the base Cairo transform, so every later call works in points. Cairo holds the
 * transform, clip and line settings, while fill and stroke colours, global alpha and interpolation
 * live in this object. saveState and restoreState push and pop both sets together, so they must be
 * called in pairs. Each fill or stroke first replays a Path into a fresh Cairo path, then sets the
 * source colour scaled by the global alpha.
 */
#include "platform/graphics/bitmap_context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/cairo_surface.h"
#include "platform/graphics/yuv.h"

namespace gfx {

namespace {

cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// A value outside the three enumerators falls through the switch to bilinear.
cairo_filter_t toCairo(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::Nearest:
      return CAIRO_FILTER_NEAREST;
    case Interpolation::Bilinear:
      return CAIRO_FILTER_BILINEAR;
    case Interpolation::Good:
      return CAIRO_FILTER_GOOD;
  }
  return CAIRO_FILTER_BILINEAR;
}

cairo_fill_rule_t toCairo(FillRule rule) {
  return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

}  // namespace

std::unique_ptr<BitmapContext> BitmapContext::create(Size points, double scale, bool opaque) {
  // Rejects NaN, infinite, zero and negative scales before they reach the size arithmetic.
  if (!std::isfinite(scale) || scale <= 0.0) return nullptr;
  // Rounded up so the whole point area fits, for example 100.2 points at scale 2 gives ceil(200.4)
  // = 201 pixels.
  const double w = std::ceil(points.width * scale);
  const double h = std::ceil(points.height * scale);
  // The test is a negated conjunction so that a NaN side, which fails every comparison, is
  // rejected too. The area check is done in double, so a large product cannot overflow an int.
  if (!(w >= 1.0 && h >= 1.0 && w <= PixelBuffer::kMaxSide && h <= PixelBuffer::kMaxSide) ||
      w * h > static_cast<double>(PixelBuffer::kMaxPixels)) {
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  // On failure Cairo hands back a surface in an error state rather than null, and that surface
  // still has to be destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (opaque) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  // Applied after the opaque fill and before any save, so it is the base of every later transform,
  // and restoreState can never pop it.
  cairo_scale(cr, scale, scale);
  return std::unique_ptr<BitmapContext>(new BitmapContext(surface, cr, points, scale));
}

BitmapContext::BitmapContext(cairo_surface_t* surface, cairo_t* cr, Size size, double scale)
    : surface_(surface), cr_(cr), size_(size), scale_(scale) {}

// The context is destroyed first because it refers to the surface.
BitmapContext::~BitmapContext() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

int BitmapContext::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int BitmapContext::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

void BitmapContext::saveState() {
  cairo_save(cr_);
  // Cairo's own save covers the transform, clip and line settings. These four fields are not part
  // of Cairo's state, so they are stacked here in step with it.
  saved_.push_back({fill_, stroke_, alpha_, interpolation_});
}

void BitmapContext::restoreState() {
  // cairo_restore without a matching save would also put the Cairo context into an error state.
  if (saved_.empty()) return;  // unbalanced restore: nothing to go back to
  cairo_restore(cr_);
  fill_ = saved_.back().fill;
  stroke_ = saved_.back().stroke;
  alpha_ = saved_.back().alpha;
  interpolation_ = saved_.back().interpolation;
  saved_.pop_back();
}

void BitmapContext::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void BitmapContext::scaleBy(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void BitmapContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void BitmapContext::concat(const AffineTransform& transform) {
  const cairo_matrix_t m = toCairo(transform);
  cairo_transform(cr_, &m);
}

void BitmapContext::clipToRect(const Rect& rect) {
  // A null rect must leave nothing drawable. Resetting the clip and then clipping to a zero-size
  // rectangle gives an empty clip whatever the clip was before.
  if (rect.isNull()) {
    cairo_reset_clip(cr_);
    cairo_rectangle(cr_, 0, 0, 0, 0);  // nothing left to draw into
  } else {
    // minX, minY, width and height read negative sizes normalized, so a flipped rect clips the
    // same area as its standardized form.
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  }
  cairo_clip(cr_);
}

void BitmapContext::clipToPath(const Path& path, FillRule rule) {
  replay(path);
  cairo_set_fill_rule(cr_, toCairo(rule));
  cairo_clip(cr_);
  // The rule is put back to winding so it does not stay in Cairo's state for code that draws
  // through cairo().
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void BitmapContext::setFillColor(const Color& color) { fill_ = color; }
void BitmapContext::setStrokeColor(const Color& color) { stroke_ = color; }
void BitmapContext::setLineWidth(double width) { cairo_set_line_width(cr_, width); }

void BitmapContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
}

void BitmapContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
}

// NaN becomes fully opaque, and other values are clamped, so 1.7 gives 1.0 and -0.2 gives 0.0.
void BitmapContext::setAlpha(double alpha) { alpha_ = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0); }

void BitmapContext::setInterpolation(Interpolation interpolation) { interpolation_ = interpolation; }

void BitmapContext::applySource(const Color& color) {
  // The global alpha multiplies the colour's own alpha, so a colour at 0.5 drawn with alpha_ 0.4
  // paints at 0.2. The components are passed straight (not premultiplied), as
  // cairo_set_source_rgba takes them.
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha * alpha_);
}

void BitmapContext::replay(const Path& path) {
  // Clears any path left by an earlier call or by code using cairo(), so it is not joined to this
  // one.
  cairo_new_path(cr_);
  for (const Path::Element& e : path.elements()) {
    switch (e.type) {
      case Path::ElementType::MoveTo:
        cairo_move_to(cr_, e.point.x, e.point.y);
        break;
      case Path::ElementType::LineTo:
        cairo_line_to(cr_, e.point.x, e.point.y);
        break;
      case Path::ElementType::CurveTo:
        cairo_curve_to(cr_, e.control1.x, e.control1.y, e.control2.x, e.control2.y, e.point.x, e.point.y);
        break;
      // Cairo's arcs run with increasing angle, which appears clockwise here because y grows
      // downwards.
      case Path::ElementType::ArcClockwise:
        cairo_arc(cr_, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle);
        break;
      case Path::ElementType::ArcAnticlockwise:
        cairo_arc_negative(cr_, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle);
        break;
      case Path::ElementType::Close:
        cairo_close_path(cr_);
        break;
    }
  }
}

void BitmapContext::fillRect(const Rect& rect) { fillPath(Path::rect(rect)); }
void BitmapContext::strokeRect(const Rect& rect) { strokePath(Path::rect(rect)); }

void BitmapContext::clearRect(const Rect& rect) {
  // The CLEAR operator ignores the source and zeroes the covered pixels, within the current clip.
  // The save and restore keep that operator from affecting later drawing.
  cairo_save(cr_);
  replay(Path::rect(rect));
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void BitmapContext::fillPath(const Path& path, FillRule rule) {
  replay(path);
  applySource(fill_);
  cairo_set_fill_rule(cr_, toCairo(rule));
  cairo_fill(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void BitmapContext::strokePath(const Path& path) {
  replay(path);
  applySource(stroke_);
  cairo_stroke(cr_);
}

void BitmapContext::strokeLine(Point from, Point to) { strokePath(Path().moveTo(from).lineTo(to)); }

void BitmapContext::fillRoundedRect(const Rect& rect, double cornerRadius) {
  fillPath(Path::roundedRect(rect, cornerRadius));
}

void BitmapContext::strokeRoundedRect(const Rect& rect, double cornerRadius) {
  strokePath(Path::roundedRect(rect, cornerRadius));
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
  // A zero-width or zero-height target would give cairo_scale a zero factor, which puts the Cairo
  // context into an error state.
  if (rect.isEmpty()) return;
  // Cairo only reads the pixels, but its surface type takes them as writable.
  auto& pixels = const_cast<PixelBuffer&>(image.pixels());
  // The surface draws straight from the picture's buffer without copying, and the handle destroys
  // it when the function returns.
  SurfaceHandle source(surfaceOverPixels(pixels));
  // An empty buffer yields an error surface, so nothing is drawn.
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return;

  const double W = pixels.width();
  const double H = pixels.height();
  // Orientations that swap sides show the picture H wide and W tall, so a stored 400 by 300
  // picture turned a quarter is shown 300 by 400.
  const bool swap = swapsSides(image.orientation());
  const double shownW = swap ? H : W;
  const double shownH = swap ? W : H;
  const Rect target = rect.standardized();

  cairo_save(cr_);
  // The order matters. Translate to the target corner, scale the shown size onto the target size,
  // then apply the orientation, which maps stored pixel coordinates to shown ones. For example, a
  // shown width of 300 drawn into a 150-wide target gives an x scale of 0.5.
  cairo_translate(cr_, target.minX(), target.minY());
  cairo_scale(cr_, target.width() / shownW, target.height() / shownH);
  const cairo_matrix_t orient = toCairo(orientationTransform(image.orientation(), W, H));
  cairo_transform(cr_, &orient);
  cairo_set_source_surface(cr_, source.get(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  cairo_pattern_set_filter(pattern, toCairo(interpolation_));
  // Edge pixels repeat outward so that resampling does not fade the picture's border.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // This clip is in stored pixel coordinates, after the orientation transform, so it is exactly
  // the picture's bounds. Without it, the padded extend would paint edge pixels over the whole
  // current clip.
  cairo_rectangle(cr_, 0, 0, W, H);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, alpha_);
  cairo_restore(cr_);
  cairo_surface_flush(source.get());
}

// pixelsOfSurface flushes the surface and copies the pixels, so later drawing does not change the
// returned buffer.
PixelBuffer BitmapContext::pixels() { return pixelsOfSurface(surface_); }

ImagePtr BitmapContext::makeImage() { return Image::create(pixels(), scale_); }

ImagePtr redrawImage(const Image& image, Size size) {
  // Sides are rounded up to whole pixels, so 99.5 becomes 100.
  const double w = std::ceil(size.width);
  const double h = std::ceil(size.height);
  if (!(w >= 1.0 && h >= 1.0 && w <= PixelBuffer::kMaxSide && h <= PixelBuffer::kMaxSide)) {
    return nullptr;
  }
  const bool swap = swapsSides(image.orientation());
  // The requested size is upright, so for orientations that swap sides the stored size is swapped.
  // An upright 100 by 50 request for a quarter-turned picture means a stored 50 by 100.
  const int storedW = static_cast<int>(swap ? h : w);
  const int storedH = static_cast<int>(swap ? w : h);
  // If either stored side grows, the Cairo path is taken. The box scaler runs only when neither
  // side is larger than the picture's pixels.
  if (storedW > image.pixelWidth() || storedH > image.pixelHeight()) {
    // Enlarging: Cairo keeps the edges and full alpha exact where libyuv's filter does not.
    auto context = BitmapContext::create({w, h}, 1.0, false);
    if (!context) return nullptr;
    context->setInterpolation(Interpolation::Good);
    context->drawImage(image, Rect(0, 0, w, h));
    return context->makeImage();
  }
  // Shrinking, the per-frame case: scale in the stored orientation first, then turn the small
  // result, as turning costs by the pixel.
  Result<PixelBuffer> scaled = scalePixels(image.pixels(), storedW, storedH, ScaleFilter::Box);
  if (!scaled) return nullptr;
  const ImagePtr stored = Image::create(std::move(scaled).value(), 1.0, image.orientation());
  if (!stored) return nullptr;
  return Image::create(stored->uprightPixels(), 1.0);
}

}  // namespace gfx
