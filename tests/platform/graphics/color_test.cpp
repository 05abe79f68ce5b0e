/*
 * Checks that Color builds from hex numbers and hex strings and packs into a premultiplied ARGB
 * word.
 */
#include "platform/graphics/color.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

TEST(ColorTest, FromHexUsesTheLowest24Bits) {
  const Color c = Color::fromHexRGB(0x30B043, 1.0);
  EXPECT_DOUBLE_EQ(c.red, 48 / 255.0);
  EXPECT_DOUBLE_EQ(c.green, 176 / 255.0);
  EXPECT_DOUBLE_EQ(c.blue, 67 / 255.0);
  EXPECT_DOUBLE_EQ(c.alpha, 1.0);
  // Bits above the lowest 24, here 0x7F, are ignored, and alpha comes only from the second
  // argument.
  EXPECT_EQ(Color::fromHexRGB(0x7F30B043, 0.5), Color::fromHexRGB(0x30B043, 0.5));
}

TEST(ColorTest, FromHexStringAcceptsSixOrEightDigits) {
  EXPECT_EQ(Color::fromHexString("#30B043"), Color::fromHexRGB(0x30B043));
  // Eight digits add alpha as the last pair (0x80 is 128), and lower case without a leading '#' is
  // accepted.
  EXPECT_EQ(Color::fromHexString("30b04380"), Color::fromHexRGB(0x30B043, 128 / 255.0));
  for (const char* bad : {"", "#", "30B04", "#30B0433", "G0B043", "#30 043"}) {
    EXPECT_FALSE(Color::fromHexString(bad).has_value()) << bad;
  }
}

TEST(ColorTest, PremultipliedWord) {
  EXPECT_EQ(Color::fromHexRGB(0x30B043).premultipliedARGB32(), 0xFF30B043u);
  EXPECT_EQ(Color::white().withAlpha(0.5).premultipliedARGB32(), 0x80808080u);
  EXPECT_EQ(Color::clear().premultipliedARGB32(), 0u);
}

}  // namespace
}  // namespace gfx
