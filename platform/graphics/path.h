#pragma once

// A drawing path in points: lines, arcs, rectangles and rounded rectangles, replayed on a
// context when it is filled or stroked.

#include <vector>

#include "platform/graphics/geometry.h"

namespace gfx {

class Path {
 public:
  enum class ElementType { MoveTo, LineTo, CurveTo, ArcClockwise, ArcAnticlockwise, Close };
  struct Element {
    ElementType type;
    Point point;              // MoveTo, LineTo, CurveTo: the end point; arcs: the centre
    Point control1;           // CurveTo
    Point control2;           // CurveTo
    double radius = 0.0;      // arcs
    double startAngle = 0.0;  // arcs, radians, 0 along +x, growing clockwise on screen (y down)
    double endAngle = 0.0;
  };

  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius);
  static Path ellipse(const Rect& r);

  Path& moveTo(Point p);
  Path& lineTo(Point p);
  // A cubic Bezier curve from the current point.
  Path& curveTo(Point control1, Point control2, Point end);
  // An arc of a circle; joined to the current point by a line when there is one.
  Path& addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  Path& addRect(const Rect& r);
  // Corners of the given radius, reduced to half the shorter side when larger.
  Path& addRoundedRect(const Rect& r, double cornerRadius);
  Path& addEllipse(const Rect& r);
  Path& close();
  Path& append(const Path& other);

  bool empty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};

}  // namespace gfx
