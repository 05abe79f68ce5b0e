#pragma once

// A colour as red, green, blue and alpha, each 0.0 to 1.0 (not premultiplied).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace gfx {

struct Color {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 0.0;

  // 0xRRGGBB; bits above the lowest 24 are ignored.
  static Color fromHexRGB(std::int64_t rgb, double alpha = 1.0);
  // "#RRGGBB", "#RRGGBBAA", "RRGGBB" or "RRGGBBAA"; anything else gives no colour.
  static std::optional<Color> fromHexString(std::string_view text);
  static Color fromWhite(double white, double alpha = 1.0) { return {white, white, white, alpha}; }

  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1}; }
  static constexpr Color darkGray() { return {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1}; }

  Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }

  // The colour as 8-bit premultiplied ARGB in one 32-bit word (alpha in the top byte), the
  // form of pixels in an Image.
  std::uint32_t premultipliedARGB32() const;

  friend bool operator==(const Color&, const Color&) = default;
};

std::ostream& operator<<(std::ostream& os, const Color& c);

}  // namespace gfx
