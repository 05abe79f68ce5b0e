/*
 * Builds one Pango layout from styled text runs and uses it to measure or draw. makeLayout joins
 * the runs' text, puts each run's font and colour on that run's byte range, and applies the
 * wrapping, line-limit and alignment options. measureText reads the layout's logical size.
 * drawText first ties a fresh Pango context to the bitmap's Cairo context, then clips to the box
 * and centres the layout vertically.
 */
#include "platform/graphics/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/pango_support.h"

namespace gfx {

namespace {

// NaN and values at or below 0 give 0, and values from 1 up give 0xFFFF; 0.5 rounds to 32768.
std::uint16_t channel16(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return 0xFFFF;
  return static_cast<std::uint16_t>(std::lround(v * 65535.0));
}

// Text from outside may hold bytes that are not UTF-8; Pango needs valid text.
std::string validUTF8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

PangoLayoutHandle makeLayout(PangoContext* context, const AttributedText& text, const TextLayoutOptions& options,
                             double alpha) {
  PangoLayoutHandle layout(pango_layout_new(context));
  std::string joined;
  PangoAttrList* attributes = pango_attr_list_new();
  for (const TextRun& run : text.runs()) {
    const std::string runText = validUTF8(run.text);
    // Attribute ranges are byte offsets into the joined text, so a run "ab" appended after "Hi "
    // spans 3 to 5; an empty run gets no attributes.
    const auto start = static_cast<guint>(joined.size());
    joined += runText;
    const auto end = static_cast<guint>(joined.size());
    if (start == end) continue;
    FontDescriptionHandle description = describe(run.font);
    // The alpha folds in the drawing context's alpha and stays at least 1, because Pango reads a
    // foreground alpha of 0 as unset rather than transparent.
    PangoAttribute* attrs[] = {
        pango_attr_font_desc_new(description.get()),
        pango_attr_foreground_new(channel16(run.color.red), channel16(run.color.green), channel16(run.color.blue)),
        pango_attr_foreground_alpha_new(std::max<std::uint16_t>(1, channel16(run.color.alpha * alpha))),
    };
    for (PangoAttribute* attribute : attrs) {
      attribute->start_index = start;
      attribute->end_index = end;
      pango_attr_list_insert(attributes, attribute);
    }
  }
  // An empty text still has the height of one line of its first font.
  const Font baseFont = text.runs().empty() ? Font::systemFont(17.0) : text.runs().front().font;
  // With no runs at all, the 17-point system font sets that line height.
  FontDescriptionHandle base = describe(baseFont);
  pango_layout_set_font_description(layout.get(), base.get());
  pango_layout_set_text(layout.get(), joined.c_str(), static_cast<int>(joined.size()));
  // The layout keeps its own reference to the list, so this one is released.
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);

  // Only a finite, non-negative width turns on wrapping; capping it at a million points keeps the
  // product with PANGO_SCALE (1024) at 1.024e9, within an int.
  if (std::isfinite(options.maxWidth) && options.maxWidth >= 0.0) {
    pango_layout_set_width(layout.get(), static_cast<int>(std::min(options.maxWidth, 1.0e6) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), options.breakWords ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  }
  if (options.numberOfLines > 0) {
    // Pango reads a negative height as a line count, so 3 lines becomes -3.
    pango_layout_set_height(layout.get(), -static_cast<int>(std::min<long>(options.numberOfLines, 100000)));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(layout.get(), options.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                           : options.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                       : PANGO_ALIGN_LEFT);
  return layout;
}

Size logicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace

Size measureText(const AttributedText& text, const TextLayoutOptions& options) {
  PangoContextHandle context = newPangoContext();
  PangoLayoutHandle layout = makeLayout(context.get(), text, options, 1.0);
  if (text.empty()) return {0.0, logicalSize(layout.get()).height};
  return logicalSize(layout.get());
}

void drawText(BitmapContext& context, const AttributedText& text, const Rect& rect, const TextLayoutOptions& options) {
  if (rect.isEmpty() || text.empty()) return;
  const Rect box = rect.standardized();
  TextLayoutOptions boxed = options;
  // Wrapping always happens here: with the default infinite maxWidth a 120-point box wraps at 120,
  // and a maxWidth of 80 in the same box wraps at 80.
  boxed.maxWidth = std::isfinite(options.maxWidth) ? std::min(options.maxWidth, box.width()) : box.width();

  PangoContextHandle pango = newPangoContext();
  cairo_t* cr = context.cairo();
  // The context's transform reaches the layout, while the unhinted options stay ours.
  pango_cairo_update_context(cr, pango.get());
  PangoLayoutHandle layout = makeLayout(pango.get(), text, boxed, context.alpha());
  const Size needed = logicalSize(layout.get());

  cairo_save(cr);
  cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
  cairo_clip(cr);
  // A 20-point layout in a 40-point box starts 10 points below the top; a 60-point one starts 10
  // points above it, and the clip trims what falls outside.
  cairo_move_to(cr, box.minX(), box.minY() + (box.height() - needed.height) / 2.0);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

}  // namespace gfx
