#pragma once

// Points, sizes, rectangles and edge insets in points (doubles), with the drawing platform's
// rules: a rectangle may have a negative size and is read as its standardised form; the null
// rectangle (origin at infinity) stands for "no rectangle" and is what an inset that eats a
// side or an intersection of disjoint rectangles gives; integral rounds outward.

#include <iosfwd>

namespace gfx {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0.0;
  double height = 0.0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0.0;
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;

  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  // The rectangle that stands for "none": every operation on it gives it back (union ignores it).
  static Rect null();
  static constexpr Rect zero() { return {}; }

  bool isNull() const;
  // Null, or no area (a zero width or height).
  bool isEmpty() const;

  // Edges of the standardised rectangle.
  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // never negative
  double height() const;  // never negative
  Point center() const { return {midX(), midY()}; }

  // The same rectangle with a non-negative width and height.
  Rect standardized() const;
  Rect offsetBy(double dx, double dy) const;
  // Shrinks by dx on the left and right and dy on the top and bottom (grows when negative);
  // a side that would become negative gives the null rectangle.
  Rect insetBy(double dx, double dy) const;
  Rect insetBy(const EdgeInsets& insets) const;
  // The smallest rectangle with whole-number edges that contains this one.
  Rect integral() const;
  // The common part, or the null rectangle when they do not meet (touching edges give a
  // rectangle with no area).
  Rect intersection(const Rect& other) const;
  // The smallest rectangle that contains both; the null rectangle is ignored.
  Rect unionWith(const Rect& other) const;
  // A point on the left or top edge is inside, on the right or bottom edge outside.
  bool contains(Point p) const;
  bool contains(const Rect& other) const;
  // True when the two share some area.
  bool intersects(const Rect& other) const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest rectangle of the given aspect ratio that fits inside bounds, centred in it.
// A zero or non-finite aspect side gives the null rectangle.
Rect rectWithAspectRatioInside(Size aspectRatio, const Rect& bounds);

// Affine transform in the usual row-vector form: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double tx = 0.0;
  double ty = 0.0;

  static constexpr AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy);
  static AffineTransform scaling(double sx, double sy);
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by other.
  AffineTransform concat(const AffineTransform& other) const;
  AffineTransform translatedBy(double dx, double dy) const;
  AffineTransform scaledBy(double sx, double sy) const;
  AffineTransform rotatedBy(double radians) const;
  // The inverse, or this transform unchanged when it cannot be inverted.
  AffineTransform inverted() const;

  Point apply(Point p) const;
  Size apply(Size s) const;  // direction only, no translation
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// For test failure messages.
std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e);

}  // namespace gfx
