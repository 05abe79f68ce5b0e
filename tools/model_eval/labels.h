#pragma once

// Truth labels of the evaluation pictures: for X.png (or .jpg) an X.json beside it holds either
// {"quad": [[x, y], [x, y], [x, y], [x, y]]} (the document's corners in pixels, possibly outside
// the picture) or {"box": [left, top, right, bottom]}. No label file means no document.

#include <filesystem>
#include <optional>
#include <string>

namespace model_eval {

struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  double area() const { return width() > 0 && height() > 0 ? width() * height() : 0.0; }
};

// Intersection over union; 0 when either box is empty.
double iou(const Box& a, const Box& b);

struct Label {
  std::optional<Box> truth;  // the document's box clipped to the picture; empty: no document
  std::string error;         // why the label file could not be used (then truth is empty)
};

// The label text of a picture of width x height pixels. A quad's truth is its bounding box
// clipped to the picture; a document wholly outside the picture counts as none.
Label parseLabel(const std::string& json, int width, int height);

// The label of a picture file (X.json beside X.png): no file gives no document.
Label labelForPicture(const std::filesystem::path& picture, int width, int height);

}  // namespace model_eval
