/*
 * Implements rectangle and affine transform arithmetic. A null rect is marked by an infinite
 * origin, and most operations return null for null input, so null carries through chains of calls.
 * Rects may have negative sizes. minX, maxX, width and height read them normalized, and operations
 * that build rects from these edges return standardized results. A transform maps (x, y) to (a x +
 * c y + tx, b x + d y + ty), and concat applies this transform first, then the other.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace gfx {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}

// Its size is zero, so isEmpty is true for it as well.
Rect Rect::null() { return {kInfinity, kInfinity, 0.0, 0.0}; }

// Only positive infinity marks null. Either coordinate alone is enough.
bool Rect::isNull() const { return origin.x == kInfinity || origin.y == kInfinity; }

// Only a size of exactly zero counts as empty; negative sizes do not.
bool Rect::isEmpty() const { return isNull() || size.width == 0.0 || size.height == 0.0; }

// For a width of -10 at x 50, minX is 40 and maxX is 50.
double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
// The midpoint is correct for negative sizes without normalizing: 50 + (-10) / 2 = 45.
double Rect::midX() const { return origin.x + size.width / 2.0; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
double Rect::midY() const { return origin.y + size.height / 2.0; }
double Rect::width() const { return std::abs(size.width); }
double Rect::height() const { return std::abs(size.height); }

Rect Rect::standardized() const {
  if (isNull()) return null();
  return {minX(), minY(), width(), height()};
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return null();
  return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return null();
  const Rect s = standardized();
  const double w = s.size.width - 2.0 * dx;
  const double h = s.size.height - 2.0 * dy;
  // An inset larger than half a side gives null: width 10 inset by 3 leaves 4, by 6 leaves -2. The
  // NaN test is needed because NaN passes the comparisons. A negative inset grows the rect.
  if (w < 0.0 || h < 0.0 || std::isnan(w) || std::isnan(h)) return null();
  return {s.origin.x + dx, s.origin.y + dy, w, h};
}

Rect Rect::insetBy(const EdgeInsets& insets) const {
  if (isNull()) return null();
  const Rect s = standardized();
  const double w = s.size.width - insets.left - insets.right;
  const double h = s.size.height - insets.top - insets.bottom;
  if (w < 0.0 || h < 0.0 || std::isnan(w) || std::isnan(h)) return null();
  return {s.origin.x + insets.left, s.origin.y + insets.top, w, h};
}

// Expands outwards to whole numbers, so (0.5, 0.5, 1, 1) becomes (0, 0, 2, 2).
Rect Rect::integral() const {
  if (isNull()) return null();
  const double x0 = std::floor(minX());
  const double y0 = std::floor(minY());
  const double x1 = std::ceil(maxX());
  const double y1 = std::ceil(maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  const double x0 = std::max(minX(), other.minX());
  const double y0 = std::max(minY(), other.minY());
  const double x1 = std::min(maxX(), other.maxX());
  const double y1 = std::min(maxY(), other.maxY());
  // Rects that only touch give a zero-width or zero-height rect, not null. A NaN edge fails these
  // tests and gives null.
  if (!(x0 <= x1) || !(y0 <= y1)) return null();
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
  // Null is the identity for union.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  const double x0 = std::min(minX(), other.minX());
  const double y0 = std::min(minY(), other.minY());
  const double x1 = std::max(maxX(), other.maxX());
  const double y1 = std::max(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::contains(Point p) const {
  if (isNull()) return false;
  // Half-open: a rect at (0, 0) of size 10 contains (0, 0) but not (10, 5).
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

// Rects that only touch intersect in a zero-size rect, which isEmpty counts as empty, so they do
// not intersect.
bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

Rect rectWithAspectRatioInside(Size aspectRatio, const Rect& bounds) {
  const double aw = aspectRatio.width;
  const double ah = aspectRatio.height;
  if (bounds.isNull() || !std::isfinite(aw) || !std::isfinite(ah) || aw <= 0.0 || ah <= 0.0) {
    return Rect::null();
  }
  const Rect b = bounds.standardized();
  // The smaller factor is the one that fits. A 4:3 ratio in 200 by 100 uses min(50, 33.3), giving
  // 133.3 by 100, centred with 33.3 on each side.
  const double scale = std::min(b.size.width / aw, b.size.height / ah);
  const double w = aw * scale;
  const double h = ah * scale;
  return {b.origin.x + (b.size.width - w) / 2.0, b.origin.y + (b.size.height - h) / 2.0, w, h};
}

AffineTransform AffineTransform::translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

AffineTransform AffineTransform::scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::rotation(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
  // Composes this transform first, then o, in the x-row convention of apply.
  return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
          c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

// The new step runs before the existing transform, that is, in this transform's input space.
AffineTransform AffineTransform::translatedBy(double dx, double dy) const { return translation(dx, dy).concat(*this); }

AffineTransform AffineTransform::scaledBy(double sx, double sy) const { return scaling(sx, sy).concat(*this); }

AffineTransform AffineTransform::rotatedBy(double radians) const { return rotation(radians).concat(*this); }

AffineTransform AffineTransform::inverted() const {
  const double det = a * d - b * c;
  // A singular or non-finite determinant returns the transform unchanged, so the result is not an
  // inverse in that case.
  if (det == 0.0 || !std::isfinite(det)) return *this;
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

// Translation is ignored, as for a vector, so components may come out negative.
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& r) const {
  if (r.isNull()) return Rect::null();
  // The result is the bounding box of the four mapped corners. Under rotation it grows, so a unit
  // square turned 45 degrees gives a width of about 1.414.
  const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                           apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }

std::ostream& operator<<(std::ostream& os, const Size& s) { return os << "(" << s.width << " x " << s.height << ")"; }

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  if (r.isNull()) return os << "(null rect)";
  return os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
  return os << "(top " << e.top << ", left " << e.left << ", bottom " << e.bottom << ", right " << e.right << ")";
}

}  // namespace gfx
