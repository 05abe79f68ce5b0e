#pragma once

// A font as family, size in points and weight. Text is laid out with Pango; sizes are absolute
// (one point is one unit of a context).

#include <optional>
#include <string>
#include <string_view>

namespace gfx {

struct Font {
  std::string family;
  double size = 17.0;
  bool bold = false;

  static constexpr std::string_view kSystemFamily = "DejaVu Sans";

  static Font systemFont(double size) { return {std::string(kSystemFamily), size, false}; }
  static Font boldSystemFont(double size) { return {std::string(kSystemFamily), size, true}; }
  // The font of that family when the system has it (family names compare without regard to
  // case), else nothing.
  static std::optional<Font> named(std::string_view family, double size);
  // Whether the system has a font family of that name.
  static bool familyExists(std::string_view family);

  Font withSize(double newSize) const { return {family, newSize, bold}; }

  // Height of one line (ascent + descent) and the ascent, in points.
  double lineHeight() const;
  double ascender() const;

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace gfx
