/*
 * Turns a picture's label JSON into a truth box and measures the overlap of two boxes. parseLabel
 * reads either a quad, reduced to its corners' bounding box, or a box taken as given, then clips
 * it to the picture. A malformed label gives no truth together with a reason, while a box clipped
 * to nothing gives no truth and no reason. labelForPicture finds X.json beside the picture and
 * passes its text to parseLabel.
 */
#include "tools/model_eval/labels.h"

#include <json11.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace model_eval {

double iou(const Box& a, const Box& b) {
  const Box inter{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
  // Boxes that do not touch give an inverted intersection, whose area() is 0.
  const double overlap = inter.area();
  const double total = a.area() + b.area() - overlap;
  // Two empty boxes make total 0, so the result is 0 rather than 0 / 0.
  return total > 0 ? overlap / total : 0.0;
}

namespace {

bool finiteNumber(const json11::Json& value) { return value.is_number() && std::isfinite(value.number_value()); }

Label failed(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

Label parseLabel(const std::string& text, int width, int height) {
  std::string parseError;
  const json11::Json json = json11::Json::parse(text, parseError);
  if (!parseError.empty()) return failed("not JSON: " + parseError);
  Box box;
  if (json["quad"].is_array()) {
    const auto& corners = json["quad"].array_items();
    if (corners.size() != 4) return failed("\"quad\" needs four corners");
    // The box starts inverted at the infinities, so the first corner sets all four sides.
    box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& corner : corners) {
      // Infinite and NaN coordinates are refused, so they never reach the min and max.
      if (!corner.is_array() || corner.array_items().size() != 2 || !finiteNumber(corner[0]) ||
          !finiteNumber(corner[1])) {
        return failed("a \"quad\" corner is not [x, y]");
      }
      box.left = std::min(box.left, corner[0].number_value());
      box.right = std::max(box.right, corner[0].number_value());
      box.top = std::min(box.top, corner[1].number_value());
      box.bottom = std::max(box.bottom, corner[1].number_value());
    }
  } else if (json["box"].is_array()) {
    const auto& v = json["box"].array_items();
    if (v.size() != 4 || !std::all_of(v.begin(), v.end(), finiteNumber)) {
      return failed("\"box\" needs four numbers");
    }
    box = {v[0].number_value(), v[1].number_value(), v[2].number_value(), v[3].number_value()};
    // Equal sides pass this check; such a box has area 0 and becomes no document below.
    if (box.right < box.left || box.bottom < box.top) return failed("\"box\" has right < left or bottom < top");
  } else {
    return failed("neither \"quad\" nor \"box\"");
  }
  box = {std::max(0.0, box.left), std::max(0.0, box.top), std::min<double>(width, box.right),
         std::min<double>(height, box.bottom)};
  // An empty box gives no truth and an empty error, the same as a picture with no label.
  if (box.area() <= 0) return {};
  return {box, ""};
}

Label labelForPicture(const std::filesystem::path& picture, int width, int height) {
  auto path = picture;
  path.replace_extension(".json");
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened means no document, not an error.
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return parseLabel(text.str(), width, height);
}

}  // namespace model_eval
