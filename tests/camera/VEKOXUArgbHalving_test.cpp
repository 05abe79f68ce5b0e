// The halvings of the frame road are the rounded means their comments promise, whatever vector
// width the processor picks, including the last, partial vector of a row.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "camera/VEKOXUArgbHalving.h"

namespace {

// Runs the body once for each build of the vector kernels that this processor runs.
template <class Body>
void forEachVectorWidth(Body body) {
  for (const int bytes : {16, 32, 64}) {
    if (!VEKOXUArgbHalving::useVectorBytesForTesting(bytes)) continue;
    SCOPED_TRACE(testing::Message() << bytes << "-byte vectors");
    body();
  }
  ASSERT_TRUE(VEKOXUArgbHalving::useVectorBytesForTesting(0));
}

int channelOf(std::uint32_t pixel, int c) { return static_cast<int>(pixel >> (8 * c) & 0xFF); }

// Counts of blocks that end a row anywhere in a vector of any width, and rows long enough for
// several whole vectors.
const int kCounts[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200};

// Each block's pixels converted by libyuv and averaged: noise (every colour clips somewhere), a
// dull photograph's range (nothing clips: the road's shortcut), and near-white with a tint, where
// some pixels of a block clip and others not.
TEST(ArgbHalving, ConvertHalveIsTheMeanOfTheConvertedPixels) {
  std::mt19937 random(5);
  const int width = 2 * 200;
  for (const int kind : {0, 1, 2}) {
    std::vector<std::uint8_t> luma(2 * width);
    std::vector<std::uint8_t> chroma(width);
    for (auto& y : luma) {
      y = static_cast<std::uint8_t>(kind == 0 ? random() : kind == 1 ? 40 + random() % 150 : 235 + random() % 21);
    }
    for (auto& c : chroma) {
      c = static_cast<std::uint8_t>(kind == 0 ? random() : kind == 1 ? 118 + random() % 20 : 124 + random() % 12);
    }
    std::vector<std::uint32_t> converted(2 * width);
    libyuv::NV12ToARGBMatrix(luma.data(), width, chroma.data(), width,
                             reinterpret_cast<std::uint8_t*>(converted.data()), width * 4, &libyuv::kYuvJPEGConstants,
                             width, 2);
    forEachVectorWidth([&] {
      for (const int count : kCounts) {
        std::vector<std::uint32_t> out(count + 1, 0x12345678u);
        VEKOXUArgbHalving::convertHalveRow(luma.data(), luma.data() + width, chroma.data(), out.data(), count);
        EXPECT_EQ(out[count], 0x12345678u) << "wrote past the row, " << count;
        for (int x = 0; x < count; ++x) {
          EXPECT_EQ(channelOf(out[x], 3), 255);
          for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (const int i : {2 * x, 2 * x + 1, width + 2 * x, width + 2 * x + 1}) sum += channelOf(converted[i], c);
            ASSERT_LE(std::abs(channelOf(out[x], c) - (sum + 2) / 4), 1)
                << "kind " << kind << ", count " << count << ", block " << x << ", channel " << c;
          }
        }
      }
    });
  }
}

// The one-pass quarter is the two halvings it stands for, bit for bit, on the same kinds of
// picture, with rows further apart in memory than they are wide (a window inside a frame).
TEST(ArgbHalving, ConvertQuarterIsConvertHalveThenHalveBoth) {
  std::mt19937 random(7);
  const int width = 4 * 200;
  const int stride = width + 24;
  for (const int kind : {0, 1, 2}) {
    std::vector<std::uint8_t> luma(4 * stride);
    std::vector<std::uint8_t> chroma(2 * stride);
    for (auto& y : luma) {
      y = static_cast<std::uint8_t>(kind == 0 ? random() : kind == 1 ? 40 + random() % 150 : 235 + random() % 21);
    }
    for (auto& c : chroma) {
      c = static_cast<std::uint8_t>(kind == 0 ? random() : kind == 1 ? 118 + random() % 20 : 124 + random() % 12);
    }
    forEachVectorWidth([&] {
      for (const int count : kCounts) {
        std::vector<std::uint32_t> upper(2 * count), lower(2 * count), expected(count);
        VEKOXUArgbHalving::convertHalveRow(luma.data(), luma.data() + stride, chroma.data(), upper.data(), 2 * count);
        VEKOXUArgbHalving::convertHalveRow(luma.data() + 2 * stride, luma.data() + 3 * stride, chroma.data() + stride,
                                           lower.data(), 2 * count);
        VEKOXUArgbHalving::halveBoth(upper.data(), lower.data(), expected.data(), count);
        std::vector<std::uint32_t> out(count + 1, 0x12345678u);
        VEKOXUArgbHalving::convertQuarterRow(luma.data(), stride, chroma.data(), stride, out.data(), count);
        EXPECT_EQ(out[count], 0x12345678u) << "wrote past the row, " << count;
        out.pop_back();
        ASSERT_EQ(out, expected) << "kind " << kind << ", count " << count;
      }
    });
  }
}

TEST(ArgbHalving, HalvingsAreRoundedMeans) {
  std::mt19937 random(6);
  std::vector<std::uint32_t> rows(2 * 2 * 200);
  for (auto& p : rows) p = static_cast<std::uint32_t>(random());
  const std::uint32_t* first = rows.data();
  const std::uint32_t* second = rows.data() + 400;
  forEachVectorWidth([&] {
    for (const int count : kCounts) {
      std::vector<std::uint32_t> both(count + 1, 7), across(count + 1, 7), down(count + 1, 7);
      VEKOXUArgbHalving::halveBoth(first, second, both.data(), count);
      VEKOXUArgbHalving::halveAcross(first, across.data(), count);
      VEKOXUArgbHalving::halveDown(first, second, down.data(), count);
      EXPECT_EQ(both[count], 7u);
      EXPECT_EQ(across[count], 7u);
      EXPECT_EQ(down[count], 7u);
      for (int x = 0; x < count; ++x) {
        for (int c = 0; c < 4; ++c) {
          const int a = channelOf(first[2 * x], c), b = channelOf(first[2 * x + 1], c);
          const int e = channelOf(second[2 * x], c), f = channelOf(second[2 * x + 1], c);
          ASSERT_EQ(channelOf(both[x], c), (a + b + e + f + 2) / 4) << count << ", " << x << ", " << c;
          ASSERT_EQ(channelOf(across[x], c), (a + b + 1) / 2) << count << ", " << x << ", " << c;
          ASSERT_EQ(channelOf(down[x], c), (channelOf(first[x], c) + channelOf(second[x], c) + 1) / 2);
        }
      }
    }
  });
}

}  // namespace
