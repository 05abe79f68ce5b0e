/*
 * Answers font questions through Pango. Whether a family exists is checked by comparing lowercased
 * names against a list gathered once from the default Pango Cairo font map. Metrics are fetched
 * per call through a fresh Pango context and font description. Pango's integer units are divided
 * by PANGO_SCALE to give points.
 */
#include "platform/graphics/font.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/pango_support.h"

namespace gfx {

namespace {

std::string lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The installed families do not change while we run, so they are listed once.
const std::vector<std::string>& installedFamilies() {
  static std::vector<std::string> families;
  static std::once_flag once;
  // call_once fills the list on first use, even when several threads call at once. After that the
  // list is only read.
  std::call_once(once, [] {
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
    for (int i = 0; i < count; ++i) families.push_back(lowercase(pango_font_family_get_name(list[i])));
    // Only the array is freed; the family objects belong to the font map.
    g_free(list);
  });
  return families;
}

PangoFontMetrics* metricsOf(const Font& font) {
  PangoContextHandle context = newPangoContext();
  FontDescriptionHandle description = describe(font);
  // The metrics come back with a reference the caller must drop with pango_font_metrics_unref. The
  // context and description handles release theirs on return.
  return pango_context_get_metrics(context.get(), description.get(), nullptr);
}

}  // namespace

bool Font::familyExists(std::string_view family) {
  const std::vector<std::string>& families = installedFamilies();
  // Both sides are lowercased, so "dejavu sans" matches an installed "DejaVu Sans".
  return std::find(families.begin(), families.end(), lowercase(family)) != families.end();
}

std::optional<Font> Font::named(std::string_view family, double size) {
  if (family.empty() || !familyExists(family)) return std::nullopt;
  return Font{std::string(family), size, false};
}

double Font::lineHeight() const {
  PangoFontMetrics* metrics = metricsOf(*this);
  const double height =
      static_cast<double>(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
      PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  return height;
}

double Font::ascender() const {
  PangoFontMetrics* metrics = metricsOf(*this);
  const double ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  return ascent;
}

}  // namespace gfx
