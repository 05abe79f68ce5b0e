#include "tests/screens/layout_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <typeinfo>

#include "camera/VEKCameraView.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "screens/VEKOXUFittingLabel.h"
#include "screens/VEKOXULabel.h"
#include "screens/VEKOXUOverlayView.h"

namespace layout_check {

namespace {

// Layout works in fractions of a point; less than half a point is nothing anyone sees.
constexpr double kSlack = 0.5;
// Except at the end of a line: a line a hair wider than its room loses its end to an ellipsis.
constexpr double kLineSlack = 0.01;
// What nothing clips: the window's own edge is tested, not cut to.
constexpr gfx::Rect kUnclipped{-1.0e6, -1.0e6, 2.0e6, 2.0e6};

struct Thing {
  const ui::View* view;
  std::string part;
  std::string what;
  gfx::Rect rect;  // window coordinates, cut to the clipping views above (not to the window)
};

bool hasArea(const gfx::Rect& r) { return !r.isNull() && r.width() > kSlack && r.height() > kSlack; }

bool inside(const gfx::Rect& inner, const gfx::Rect& outer) {
  return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
         inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string describe(const gfx::Rect& r) {
  std::ostringstream out;
  out.precision(4);
  out << "x " << r.minX() << "-" << r.maxX() << ", y " << r.minY() << "-" << r.maxY();
  return out.str();
}

std::string quoted(const std::string& text) {
  std::size_t shown = std::min<std::size_t>(text.size(), 40);
  // Not in the middle of a letter of several bytes.
  while (shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  return "\"" + text.substr(0, shown) + (shown < text.size() ? "..." : "") + "\"";
}

bool paints(const ui::View& view) {
  const auto colour = view.backgroundColor();
  return (colour && colour->alpha > 0.01) || view.layer()->borderWidth() > 0;
}

// Where a label's letters go in its bounds, and whether any of them are cut.
struct TextPlacement {
  gfx::Rect drawn;
  std::optional<std::string> cut;
};

TextPlacement placeText(const ui::Label& label) {
  const long lines = label.numberOfLines();
  gfx::Rect box = label.textRectForBounds(label.bounds(), lines);
  if (const auto* padded = dynamic_cast<const VEKOXULabel*>(&label)) box = box.insetBy(padded->padding());
  // A label that shrinks its text to fit is read at the size it draws it.
  const auto* fitting = dynamic_cast<const VEKOXUFittingLabel*>(&label);
  const gfx::AttributedText text = fitting ? fitting->textFittedToWidth(box.width()) : label.displayedText();
  gfx::Size needed;
  std::optional<std::string> cut;
  std::ostringstream why;
  why.precision(4);
  if (lines == 1) {
    const gfx::Size natural = gfx::measureText(text, {});
    // The letters stand within the em of the largest font; the rest of the line box is spacing.
    double em = 0;
    for (const auto& run : text.runs()) em = std::max(em, run.font.size);
    needed = {natural.width, std::min(natural.height, em)};
    if (needed.width > box.width() + kLineSlack || needed.height > box.height() + kSlack) {
      why << "one line needs " << needed.width << " x " << needed.height;
      if (fitting) why << " at its smallest";
      why << ", has " << box.width() << " x " << box.height();
      cut = why.str();
    }
  } else {
    gfx::TextLayoutOptions all;
    all.maxWidth = std::max(box.width(), 1.0);
    all.numberOfLines = 0;
    needed = gfx::measureText(text, all);
    gfx::TextLayoutOptions allowed = all;
    allowed.numberOfLines = lines;
    const double allowedHeight = lines == 0 ? needed.height : gfx::measureText(text, allowed).height;
    if (needed.height > allowedHeight + kSlack) {
      why << "needs more than " << lines << " lines at " << box.width() << " wide";
      cut = why.str();
    } else if (needed.height > box.height() + kSlack) {
      why << "needs " << needed.height << " high at " << box.width() << " wide, has " << box.height();
      cut = why.str();
    }
  }
  const double width = std::min(needed.width, box.width());
  const double height = std::min(needed.height, box.height());
  double x = box.minX();
  if (label.textAlignment() == ui::TextAlignment::Center) x += (box.width() - width) / 2;
  if (label.textAlignment() == ui::TextAlignment::Right) x += box.width() - width;
  return {{x, box.minY() + (box.height() - height) / 2, width, height}, cut};
}

// The legs of the four corner marks, in the overlay's bounds: four points wide, square ends.
std::vector<gfx::Rect> cornerLegs(const ui::View& overlay) {
  const gfx::Rect frame = overlay.bounds().insetBy(VEKOXUOverlayView::kBandWidth, VEKOXUOverlayView::kBandWidth);
  if (frame.isNull()) return {};
  constexpr double half = 2;
  constexpr double leg = VEKOXUOverlayView::kCornerLeg + 2 * half;
  const double l = frame.minX(), t = frame.minY(), r = frame.maxX(), b = frame.maxY();
  return {
      {l - half, t - half, 2 * half, leg},       {l - half, t - half, leg, 2 * half},        // top left
      {l - half, b + half - leg, 2 * half, leg}, {l - half, b - half, leg, 2 * half},        // bottom left
      {r - half, b + half - leg, 2 * half, leg}, {r + half - leg, b - half, leg, 2 * half},  // bottom right
      {r - half, t - half, 2 * half, leg},       {r + half - leg, t - half, leg, 2 * half},  // top right
  };
}

class Reader {
 public:
  Reader(const ui::Window& window, const PartNamer& partOf) : window_(window), partOf_(partOf) {}

  void read(const ui::View& view, const gfx::Rect& clip, const std::string& part) {
    if (view.isHidden() || view.alpha() <= 0.01) return;
    const std::string here = partOf_(view).value_or(part);
    const gfx::Rect frame = view.convertRectToView(view.bounds(), nullptr);
    const gfx::Rect shown = frame.intersection(clip);
    const bool backdrop = inside(window_.bounds(), shown);
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
      readText(*label, clip, here);
    } else if (typeid(view) == typeid(VEKOXUOverlayView)) {
      for (const gfx::Rect& leg : cornerLegs(view)) add(view, kCornerMarks, "corner mark", toWindow(view, leg), clip);
    } else if (!backdrop && seen(view)) {
      const gfx::Rect drawn = drawnArea(view);
      // Wholly cut away is out of sight on purpose (the scan line waiting left of the viewfinder
      // for its sweep); partly cut, it shows a piece.
      if (mustShowWhole(view) && hasArea(drawn.intersection(clip))) noteClipped(kindOf(view), here, drawn, clip);
      add(view, here, kindOf(view), drawn, clip);
    }
    if (dynamic_cast<const ui::Label*>(&view) && paints(view) && !backdrop) add(view, here, "label band", frame, clip);
    const gfx::Rect inner = view.clipsToBounds() ? shown : clip;
    for (const auto& sub : view.subviews()) read(*sub, inner, here);
  }

  std::vector<Thing> things;
  std::vector<std::string> faults;

 private:
  static bool seen(const ui::View& view) {
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view)) return image->image() || paints(view);
    if (const auto* button = dynamic_cast<const ui::Button*>(&view))
      return button->currentBackgroundImage() || paints(view);
    return dynamic_cast<const ui::ActivityIndicatorView*>(&view) || dynamic_cast<const VEKCameraView*>(&view) ||
           paints(view);
  }

  // A picture or a control means nothing in part; a band or the camera picture may be cut to its
  // container on purpose.
  static bool mustShowWhole(const ui::View& view) {
    return dynamic_cast<const ui::ImageView*>(&view) || dynamic_cast<const ui::Button*>(&view) ||
           dynamic_cast<const ui::ActivityIndicatorView*>(&view);
  }

  static std::string kindOf(const ui::View& view) {
    if (dynamic_cast<const ui::ImageView*>(&view)) return "image";
    if (dynamic_cast<const ui::Button*>(&view)) return "button";
    if (dynamic_cast<const ui::ActivityIndicatorView*>(&view)) return "spinner";
    if (dynamic_cast<const VEKCameraView*>(&view)) return "camera picture";
    return "band";
  }

  static gfx::Rect toWindow(const ui::View& view, const gfx::Rect& rect) {
    return view.convertRectToView(rect, nullptr);
  }

  // The view's bounds and the layers of its own content (not those of its subviews), such as a
  // camera preview made larger than the view; cut to the bounds when the view clips.
  static gfx::Rect drawnArea(const ui::View& view) {
    gfx::Rect area = view.bounds();
    if (!view.clipsToBounds()) {
      for (const auto& layer : view.layer()->sublayers()) {
        if (layer->ownerView() == nullptr && !layer->isHidden()) area = area.unionWith(layer->frame());
      }
    }
    return toWindow(view, area);
  }

  void readText(const ui::Label& label, const gfx::Rect& clip, const std::string& part) {
    if (label.displayedText().string().empty()) return;
    const TextPlacement placement = placeText(label);
    const gfx::Rect drawn = toWindow(label, placement.drawn);
    const std::string what = "text " + quoted(label.displayedText().string());
    if (placement.cut) faults.push_back("cut: " + what + " (" + part + "): " + *placement.cut);
    noteClipped(what, part, drawn, clip);
    add(label, part, what, drawn, clip);
  }

  // A container that clips cuts off part of what must show whole.
  void noteClipped(const std::string& what, const std::string& part, const gfx::Rect& drawn, const gfx::Rect& clip) {
    if (hasArea(drawn) && !inside(drawn, clip)) {
      faults.push_back("cut: " + what + " (" + part + ") at " + describe(drawn) + " is clipped to " + describe(clip));
    }
  }

  void add(const ui::View& view, const std::string& part, const std::string& what, const gfx::Rect& rect,
           const gfx::Rect& clip) {
    const gfx::Rect shown = rect.intersection(clip);
    if (hasArea(shown)) things.push_back({&view, part, what, shown});
  }

  const ui::Window& window_;
  const PartNamer& partOf_;
};

bool overlayAllowed(const Thing& a, const Thing& b, const std::vector<Overlay>& overlays) {
  if (a.part == b.part) return false;
  return std::any_of(overlays.begin(), overlays.end(), [&](const Overlay& o) {
    auto covers = [&](const Thing& above, const Thing& below) {
      return o.above == above.part && (o.below == "*" || o.below == below.part);
    };
    return covers(a, b) || covers(b, a);
  });
}

std::string name(const Thing& t) { return t.what + " (" + t.part + ") at " + describe(t.rect); }

}  // namespace

std::vector<std::string> findLayoutFaults(const ui::Window& window, const PartNamer& partOf,
                                          const std::vector<Overlay>& overlays) {
  Reader reader(window, partOf);
  reader.read(window, kUnclipped, "");
  std::vector<std::string> faults = std::move(reader.faults);
  const auto& things = reader.things;
  const gfx::Rect screen = window.bounds();
  const gfx::Rect safe = screen.insetBy(window.safeAreaInsets());
  for (std::size_t i = 0; i < things.size(); ++i) {
    const Thing& a = things[i];
    if (!inside(a.rect, screen)) {
      faults.push_back("outside the window " + describe(screen) + ": " + name(a));
    } else if (!inside(a.rect, safe)) {
      faults.push_back("outside the safe area " + describe(safe) + ": " + name(a));
    }
    // Only what is on screen can be seen lying over something else.
    const gfx::Rect seenPart = a.rect.intersection(screen);
    for (std::size_t j = i + 1; j < things.size(); ++j) {
      const Thing& b = things[j];
      if (!hasArea(seenPart.intersection(b.rect))) continue;
      if (a.view->isDescendantOfView(b.view) || b.view->isDescendantOfView(a.view)) continue;
      if (overlayAllowed(a, b, overlays)) continue;
      faults.push_back("overlap: " + name(a) + " and " + name(b));
    }
  }
  return faults;
}

}  // namespace layout_check
