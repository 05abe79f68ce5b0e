#pragma once

// Pango set-up shared by font metrics and text layout, for the graphics layer's own sources.

#include <pango/pangocairo.h>

#include <memory>

#include "platform/graphics/font.h"

namespace gfx {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontDescriptionFree {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

using PangoContextHandle = std::unique_ptr<PangoContext, GObjectUnref>;
using PangoLayoutHandle = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontDescriptionHandle = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

// A context with unhinted metrics, so that a text measures the same at every context scale.
PangoContextHandle newPangoContext();

// The description of a font at its size in points (absolute: one point is one unit).
FontDescriptionHandle describe(const Font& font);

}  // namespace gfx
