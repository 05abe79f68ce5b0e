/*
 * Records a path as a flat list of elements, and draws nothing itself. The shape helpers expand
 * rectangles, rounded rectangles and ellipses into closed runs of moves, lines, arcs and curves.
 * Every builder returns *this, so calls chain.
 */
#include "platform/graphics/path.h"

#include <algorithm>
#include <numbers>

namespace gfx {

Path Path::rect(const Rect& r) { return Path().addRect(r); }

Path Path::roundedRect(const Rect& r, double cornerRadius) { return Path().addRoundedRect(r, cornerRadius); }

Path Path::ellipse(const Rect& r) { return Path().addEllipse(r); }

Path& Path::moveTo(Point p) {
  elements_.push_back({ElementType::MoveTo, p, {}, {}});
  return *this;
}

Path& Path::lineTo(Point p) {
  elements_.push_back({ElementType::LineTo, p, {}, {}});
  return *this;
}

Path& Path::curveTo(Point control1, Point control2, Point end) {
  // The end point is stored in point, matching MoveTo and LineTo, and the two controls in their
  // own fields.
  elements_.push_back({ElementType::CurveTo, end, control1, control2});
  return *this;
}

Path& Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  elements_.push_back({clockwise ? ElementType::ArcClockwise : ElementType::ArcAnticlockwise,
                       center,
                       {},
                       {},
                       radius,
                       startAngle,
                       endAngle});
  return *this;
}

Path& Path::addRect(const Rect& r) {
  // A null rectangle adds nothing. Standardising lets a negative size give the same corners,
  // traced from the top left, clockwise on a y-down screen.
  if (r.isNull()) return *this;
  const Rect s = r.standardized();
  moveTo({s.minX(), s.minY()});
  lineTo({s.maxX(), s.minY()});
  lineTo({s.maxX(), s.maxY()});
  lineTo({s.minX(), s.maxY()});
  return close();
}

Path& Path::addRoundedRect(const Rect& r, double cornerRadius) {
  if (r.isNull()) return *this;
  const Rect s = r.standardized();
  // Example: 100 x 40 with radius 30 gives 20, half the shorter side. A NaN radius comes out of
  // clamp as NaN and fails the test below, so a plain rectangle is drawn.
  const double radius = std::clamp(cornerRadius, 0.0, std::min(s.width(), s.height()) / 2.0);
  if (!(radius > 0.0)) return addRect(s);
  constexpr double pi = std::numbers::pi;
  moveTo({s.minX() + radius, s.minY()});
  // Each corner arc turns a quarter clockwise. In the example the first is centred at (80, 20) and
  // starts at (80, 0); the straight sides are the lines addArc draws from the current point to
  // each arc's start.
  addArc({s.maxX() - radius, s.minY() + radius}, radius, -pi / 2, 0, true);
  addArc({s.maxX() - radius, s.maxY() - radius}, radius, 0, pi / 2, true);
  addArc({s.minX() + radius, s.maxY() - radius}, radius, pi / 2, pi, true);
  addArc({s.minX() + radius, s.minY() + radius}, radius, pi, 3 * pi / 2, true);
  return close();
}

Path& Path::addEllipse(const Rect& r) {
  if (r.isNull()) return *this;
  const Rect s = r.standardized();
  // Four cubic quarter arcs; kappa puts the control points where a circle needs them.
  constexpr double kappa = 0.5522847498307936;
  const double cx = s.midX();
  const double cy = s.midY();
  const double rx = s.width() / 2.0;
  const double ry = s.height() / 2.0;
  const double kx = rx * kappa;
  const double ky = ry * kappa;
  // Starts at the rightmost point, then runs through the bottom, left and top points (y down).
  // Each curve ends where the next one starts.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  return close();
}

Path& Path::close() {
  elements_.push_back({ElementType::Close, {}, {}, {}});
  return *this;
}

Path& Path::append(const Path& other) {
  // The other path's elements are copied as they are; no move is inserted between the two paths.
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
  return *this;
}

}  // namespace gfx
