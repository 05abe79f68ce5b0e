#pragma once

// Measuring and drawing text with Pango.

#include <limits>

#include "platform/graphics/attributed_text.h"
#include "platform/graphics/geometry.h"

namespace gfx {

class BitmapContext;

enum class TextAlignment { Left, Center, Right };

struct TextLayoutOptions {
  // Width to wrap at (words first, then characters); infinity: no wrapping.
  double maxWidth = std::numeric_limits<double>::infinity();
  // At most this many lines, the last one cut with an ellipsis; 0 means no limit.
  long numberOfLines = 1;
  // Whether a word wider than maxWidth is broken between its characters; when not, it overflows
  // the width (which the measured size then shows).
  bool breakWords = true;
  TextAlignment alignment = TextAlignment::Left;
};

// The size the text needs in points (not rounded).
Size measureText(const AttributedText& text, const TextLayoutOptions& options = {});

// Draws the text in rect: wrapped at the smaller of the rectangle's width and maxWidth, aligned
// within it, and centred vertically like a label. Text that does not fit is cut at the
// rectangle's bottom.
void drawText(BitmapContext& context, const AttributedText& text, const Rect& rect,
              const TextLayoutOptions& options = {});

}  // namespace gfx
