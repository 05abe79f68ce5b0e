/*
 * Builds the Pango objects that the text code starts from: a context set for unhinted, fractional
 * glyph positions, and a font description made from a Font.
 */
#include "platform/graphics/pango_support.h"

#include <algorithm>
#include <cmath>

namespace gfx {

PangoContextHandle newPangoContext() {
  // The default font map is per thread, so contexts made on different threads do not share it.
  PangoContextHandle context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Both hinting switches and the unrounded glyph positions keep advances at their fractional
  // values rather than snapping them to device pixels.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context.get(), options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context.get(), FALSE);
  return context;
}

FontDescriptionHandle describe(const Font& font) {
  FontDescriptionHandle description(pango_font_description_new());
  // An empty family falls back to Font::kSystemFamily.
  pango_font_description_set_family(description.get(),
                                    font.family.empty() ? Font::kSystemFamily.data() : font.family.c_str());
  pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // A NaN or infinite size becomes 0; others are clamped to 0 to 10000. The result is converted to
  // Pango units, so 12 points is 12 * PANGO_SCALE.
  const double size = std::isfinite(font.size) ? std::clamp(font.size, 0.0, 10000.0) : 0.0;
  pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
  return description;
}

}  // namespace gfx
