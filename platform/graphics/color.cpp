/*
 * Builds colours from packed hex numbers and hex text, and packs a colour into premultiplied 8-bit
 * ARGB by multiplying each channel by the clamped alpha before rounding it to a byte.
 */
#include "platform/graphics/color.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace gfx {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t toByte(double v) {
  // The negated test sends NaN to 0. In the middle of the range, 0.5 becomes lround(127.5) = 128.
  if (!(v > 0.0)) return 0;  // NaN included
  if (v >= 1.0) return 255;
  return static_cast<std::uint32_t>(std::lround(v * 255.0));
}

}  // namespace

Color Color::fromHexRGB(std::int64_t rgb, double alpha) {
  // Each byte is divided by 255, so 0x80 gives about 0.502.
  return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0, static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
          static_cast<double>(rgb & 0xFF) / 255.0, alpha};
}

std::optional<Color> Color::fromHexString(std::string_view text) {
  // At most one leading '#' is removed.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    // Eight hex digits fill the 32 bits exactly, so nothing overflows.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  if (text.size() == 6) return fromHexRGB(value, 1.0);
  // With eight digits, the low byte is alpha and the rest is RGB, so "11223380" gives 0x112233 at
  // alpha 0x80 / 255.
  return fromHexRGB(value >> 8, static_cast<double>(value & 0xFF) / 255.0);
}

std::uint32_t Color::premultipliedARGB32() const {
  // A NaN alpha counts as 0, giving transparent black. For example, red 1.0 at alpha 0.5 packs as
  // alpha 128 and red 128.
  const double a = std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0);
  return (toByte(a) << 24) | (toByte(red * a) << 16) | (toByte(green * a) << 8) | toByte(blue * a);
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

}  // namespace gfx
