#pragma once

// An offscreen drawing context on Cairo. Coordinates are points with the origin at the top
// left and y growing downwards; the context has `scale` pixels per point. The pixels are in the
// layer's one format (see pixel_buffer.h), so makeImage() needs no conversion.

#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
// How pictures are resampled when drawn at another size.
enum class Interpolation { Nearest, Bilinear, Good };
// Which parts of a path with overlapping sub-paths count as inside.
enum class FillRule { NonZero, EvenOdd };

class BitmapContext {
 public:
  // A context of the given size in points (rounded up to whole pixels at the scale), cleared to
  // transparent, or to black when opaque. nullptr for an empty, non-finite or too large size.
  static std::unique_ptr<BitmapContext> create(Size points, double scale = 1.0, bool opaque = false);
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;

  // State: transform, clip, colours, line settings, alpha.
  void saveState();
  void restoreState();
  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& transform);
  void clipToRect(const Rect& rect);
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);

  void setFillColor(const Color& color);
  void setStrokeColor(const Color& color);
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  // Multiplies everything drawn afterwards.
  void setAlpha(double alpha);
  double alpha() const { return alpha_; }
  void setInterpolation(Interpolation interpolation);

  void fillRect(const Rect& rect);
  void strokeRect(const Rect& rect);
  // Makes the pixels under rect transparent.
  void clearRect(const Rect& rect);
  void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
  void strokePath(const Path& path);
  void strokeLine(Point from, Point to);
  void fillRoundedRect(const Rect& rect, double cornerRadius);
  void strokeRoundedRect(const Rect& rect, double cornerRadius);

  // Draws the picture upright (its orientation applied) stretched to fill rect.
  void drawImage(const Image& image, const Rect& rect);

  // A copy of the pixels as a picture with this context's scale, oriented up.
  ImagePtr makeImage();
  // The pixels as they are now (flushed).
  PixelBuffer pixels();

  // For drawing code of the platform layer that needs more than the above (text).
  cairo_t* cairo() { return cr_; }

 private:
  BitmapContext(cairo_surface_t* surface, cairo_t* cr, Size size, double scale);
  void applySource(const Color& color);
  void replay(const Path& path);

  cairo_surface_t* surface_;
  cairo_t* cr_;
  Size size_;
  double scale_;
  Color fill_ = Color::black();
  Color stroke_ = Color::black();
  double alpha_ = 1.0;
  Interpolation interpolation_ = Interpolation::Bilinear;
  struct SavedState {
    Color fill;
    Color stroke;
    double alpha;
    Interpolation interpolation;
  };
  std::vector<SavedState> saved_;
};

// The picture upright (orientation applied), stretched to the given size at one pixel per point
// (sides rounded up to whole pixels), as drawing it into a fresh transparent context of that
// size would give. Shrinking averages the source pixels (box filter), so a camera frame
// shrunk to the model size does not alias. nullptr for an empty or too large size.
ImagePtr redrawImage(const Image& image, Size size);

}  // namespace gfx
