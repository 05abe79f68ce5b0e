/*
 * Tests the PNG and JPEG codecs, file loading and saving, content-based format detection and
 * base64. Most tests encode a generated picture, decode the bytes and compare pixels, then damage
 * or forge the bytes to check that decoding fails with a readable error. The huge-picture tests
 * patch the size fields in real encoder output, repair the PNG header checksum with a local crc32,
 * and watch the largest heap allocation to show a forged size is refused before memory is taken.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/base64.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "tests/platform/graphics/largest_allocation.h"
#include "tests/platform/graphics/pixel_pattern.h"
#include "tests/support/scratch_folder.h"

namespace gfx {
namespace {

using testing::coordinatePattern;
using testing::largestAllocation;
using testing::resetLargestAllocation;

// A smooth picture, so JPEG comes back close to it.
ImagePtr gradient(int width, int height) {
  PixelBuffer pixels(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red rises with x and green with y from 0 toward 255, never reaching it because x stays
      // below width; blue stays at 100.
      pixels.setPixel(
          x, y,
          argb32(255, static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height), 100));
    }
  }
  return Image::create(std::move(pixels));
}

TEST(PngTest, RoundTripKeepsPixelsAndAlpha) {
  PixelBuffer pixels = coordinatePattern(17, 9);
  pixels.setPixel(3, 3, 0u);                       // fully transparent
  pixels.setPixel(4, 4, argb32(128, 64, 32, 16));  // half transparent, premultiplied
  const ImagePtr image = Image::create(pixels);
  const auto encoded = encodePNG(*image);
  ASSERT_TRUE(encoded) << encoded.error();
  const auto decoded = decodePNG(encoded.value(), 2.0);
  ASSERT_TRUE(decoded) << decoded.error();
  const ImagePtr& back = decoded.value();
  EXPECT_EQ(back->scale(), 2.0);
  // A 17 by 9 bitmap at scale 2 is 8.5 by 4.5 points.
  EXPECT_EQ(back->size(), (Size{8.5, 4.5}));
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 17; ++x) {
      // The half-transparent pixel is checked separately, because passing through PNG's straight
      // alpha and back to premultiplied can shift a channel by one.
      if (x == 4 && y == 4) continue;
      ASSERT_EQ(back->pixels().pixel(x, y), pixels.pixel(x, y)) << x << "," << y;
    }
  }
  const std::uint32_t half = back->pixels().pixel(4, 4);
  EXPECT_EQ(alphaOf(half), 128);
  EXPECT_NEAR(redOf(half), 64, 1);
}

TEST(PngTest, EncodesThePictureAsShown) {
  const ImagePtr turned = Image::create(coordinatePattern(4, 2), 1.0, ImageOrientation::Right);
  const auto back = decodePNG(encodePNG(*turned).value());
  ASSERT_TRUE(back);
  // The 4 by 2 store turned right is shown as 2 by 4, so a decoded width of 2 means the encoder
  // wrote the upright pixels.
  EXPECT_EQ(back.value()->pixelWidth(), 2);
  EXPECT_EQ(back.value()->pixels().pixel(0, 0), turned->uprightPixels().pixel(0, 0));
}

TEST(PngTest, FileRoundTripAndMissingFile) {
  const test_support::ScratchFolder folder("gfx-png");
  const std::filesystem::path& dir = folder.path();
  const ImagePtr image = Image::create(coordinatePattern(5, 5));
  const auto saved = savePNG(*image, dir / "pattern.png");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "pattern.png.partial"));
  const auto loaded = loadImage(dir / "pattern.png", 3.0);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value()->pixels().pixel(4, 2), image->pixels().pixel(4, 2));
  EXPECT_EQ(loaded.value()->scale(), 3.0);

  const auto missing = loadPNG(dir / "nope.png");
  EXPECT_FALSE(missing);
  // The error text names the file that could not be read.
  EXPECT_NE(missing.error().find("nope.png"), std::string::npos);
  EXPECT_FALSE(savePNG(*image, dir / "no-such-dir" / "x.png"));
  // A picture folder may hold anything: a FIFO is not waited on, a device not read forever.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  // Loading must return an error, not block or read forever, for a FIFO with no writer and for
  // /dev/zero, which never ends.
  EXPECT_FALSE(loadImage(dir / "fifo.png", 1.0));
  EXPECT_FALSE(loadImage("/dev/zero", 1.0));
}

TEST(PngTest, CorruptInputGivesAnErrorNotACrash) {
  const std::vector<std::uint8_t> good = encodePNG(*Image::create(coordinatePattern(32, 32))).value();
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {1, 2, 3},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 8),                // signature only
      std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),  // cut short
  };
  std::vector<std::uint8_t> flipped = good;
  // Every seventh byte from 40 onward is altered, which is past the signature and header chunk, so
  // the damage falls in later chunks.
  for (std::size_t i = 40; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  bad.push_back(flipped);
  std::vector<std::uint8_t> huge = good;
  huge.at(16) = 0x7F;  // width far beyond what we accept
  bad.push_back(huge);
  for (const auto& bytes : bad) {
    const auto decoded = decodePNG(bytes);
    EXPECT_FALSE(decoded) << bytes.size() << " bytes";
    // Each failure must carry a non-empty message.
    EXPECT_FALSE(decoded.error().empty());
    // Damage is told as damage: the decoder's own report of it is "out of memory".
    EXPECT_EQ(decoded.error().find("memory"), std::string::npos) << decoded.error();
  }
  // The half-length copy and the flipped copy each map to their own fixed message.
  EXPECT_EQ(decodePNG(bad[3]).error(), "corrupt PNG: the file ends before the picture does");
  EXPECT_EQ(decodePNG(flipped).error(), "corrupt PNG: its data does not decode (damaged chunks or image data)");
}

TEST(JpegTest, RoundTripStaysClose) {
  const ImagePtr image = gradient(64, 48);
  const auto encoded = encodeJPEG(*image, 0.9);
  ASSERT_TRUE(encoded) << encoded.error();
  ASSERT_GE(encoded.value().size(), 4u);
  // A JPEG starts with the bytes FF D8.
  EXPECT_EQ(encoded.value()[0], 0xFF);
  EXPECT_EQ(encoded.value()[1], 0xD8);
  const auto decoded = decodeJPEG(encoded.value());
  ASSERT_TRUE(decoded) << decoded.error();
  const PixelBuffer& back = decoded.value()->pixels();
  ASSERT_EQ(back.width(), 64);
  ASSERT_EQ(back.height(), 48);
  // JPEG has no alpha channel, so the decoded picture is opaque.
  EXPECT_TRUE(back.isOpaque());
  for (int y = 0; y < 48; y += 5) {
    for (int x = 0; x < 64; x += 5) {
      const std::uint32_t a = back.pixel(x, y);
      const std::uint32_t b = image->pixels().pixel(x, y);
      // JPEG is lossy, so a tolerance of 8 per channel is checked at every fifth pixel in each
      // direction.
      ASSERT_NEAR(redOf(a), redOf(b), 8) << x << "," << y;
      ASSERT_NEAR(greenOf(a), greenOf(b), 8) << x << "," << y;
      ASSERT_NEAR(blueOf(a), blueOf(b), 8) << x << "," << y;
    }
  }
}

TEST(JpegTest, QualityIsHonouredAndZeroStillMakesAJpeg) {
  const ImagePtr image = Image::create(coordinatePattern(120, 80));
  const auto lowest = encodeJPEG(*image, 0.0);
  const auto middle = encodeJPEG(*image, 0.5);
  const auto best = encodeJPEG(*image, 1.0);
  ASSERT_TRUE(lowest && middle && best);
  // For this pattern, higher quality gives strictly larger output.
  EXPECT_LT(lowest.value().size(), middle.value().size());
  EXPECT_LT(middle.value().size(), best.value().size());
  const auto decoded = decodeJPEG(lowest.value());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded.value()->size(), (Size{120, 80}));
  // Out of range is clamped; NaN is refused.
  EXPECT_EQ(encodeJPEG(*image, -3.0).value(), lowest.value());
  EXPECT_EQ(encodeJPEG(*image, 7.0).value(), best.value());
  EXPECT_FALSE(encodeJPEG(*image, std::nan("")));
}

TEST(JpegTest, EncodesThePictureAsShown) {
  const ImagePtr turned = gradient(40, 16)->withOrientation(ImageOrientation::Left);
  const auto back = decodeJPEG(encodeJPEG(*turned, 0.8).value());
  ASSERT_TRUE(back);
  // A 40 by 16 picture turned left is shown as 16 by 40, and the encoded file keeps that upright
  // size.
  EXPECT_EQ(back.value()->size(), (Size{16, 40}));
}

TEST(JpegTest, CorruptInputGivesAnErrorNotACrash) {
  const std::vector<std::uint8_t> good = encodeJPEG(*gradient(64, 64), 0.8).value();
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {0xFF, 0xD8, 0xFF},
      std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),
  };
  std::vector<std::uint8_t> noisy = good;
  // Sets every third byte from index 2 up to 199 to FF, which breaks the marker structure after
  // the start marker.
  for (std::size_t i = 2; i < 200 && i < noisy.size(); i += 3) noisy[i] = 0xFF;
  bad.push_back(noisy);
  for (const auto& bytes : bad) {
    const auto decoded = decodeJPEG(bytes);
    EXPECT_FALSE(decoded) << bytes.size() << " bytes";
    EXPECT_FALSE(decoded.error().empty());
  }
}

// One grey all over: the most compressible honest picture.
ImagePtr flatPicture(int side) {
  PixelBuffer flat(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) flat.setPixel(x, y, argb32(255, 200, 200, 200));
  }
  return Image::create(std::move(flat));
}

// The checksum PNG chunks end with.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Each step shifts right one bit and XORs in the constant when the dropped bit was 1. The
    // expression 0u - (crc & 1u) gives a mask of all ones or all zeros, so no branch is needed.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // The register starts at all ones and is inverted at the end.
  return ~crc;
}

TEST(PngTest, ASmallFileClaimingAHugePictureCostsLittle) {
  std::vector<std::uint8_t> forged = encodePNG(*gradient(64, 64)).value();
  // The header chunk's data starts at byte 16: width and height, big-endian; its checksum follows.
  for (int side : {16, 20}) {
    forged[side] = 0;
    forged[side + 1] = 0;
    forged[side + 2] = 0x20;  // 8192
    forged[side + 3] = 0;
  }
  // The checksum covers the chunk type at bytes 12 to 15 plus the 13 data bytes, 17 in all, and is
  // written big-endian at bytes 29 to 32. Without it the decoder would reject the chunk as damaged
  // rather than for its size.
  const std::uint32_t crc = crc32(forged.data() + 12, 17);
  for (int i = 0; i < 4; ++i) forged[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  // The drawing library takes the picture's memory with malloc, out of the probe's sight: the
  // refusal must come from the size check, before decoding starts.
  const auto decoded = decodePNG(forged);
  ASSERT_FALSE(decoded);
  // An 8192 by 8192 claim must be refused with the size message, not with a damage or memory
  // message.
  EXPECT_NE(decoded.error().find("cannot hold"), std::string::npos) << decoded.error();

  // A uniform picture is the most compressible honest data; it still decodes at full size.
  const auto flatBytes = encodePNG(*flatPicture(2048)).value();
  const auto flatDecoded = decodePNG(flatBytes);
  ASSERT_TRUE(flatDecoded) << flatBytes.size() << " bytes: " << flatDecoded.error();
  EXPECT_EQ(flatDecoded.value()->size(), (Size{2048, 2048}));
}

// Puts a picture size into the frame header of JPEG bytes.
void claimSize(std::vector<std::uint8_t>& jpeg, int width, int height) {
  // Scans from index 2, past the start marker, for the FF C0 frame marker. After the marker come
  // two length bytes and one precision byte, then height and width, each two bytes big-endian at
  // offsets 5 to 8. The bound i + 8 < size keeps every write in range.
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return;
    }
  }
  FAIL() << "no frame header";
}

TEST(JpegTest, ASmallFileClaimingAHugePictureCostsLittle) {
  std::vector<std::uint8_t> forged = encodeJPEG(*gradient(64, 64), 0.8).value();
  claimSize(forged, 8192, 8192);
  // Cutting the file to at most 700 bytes leaves the header with the forged size but little image
  // data.
  forged.resize(std::min<std::size_t>(forged.size(), 700));
  // A picture's memory comes from the heap in one block; none may be taken for the claimed size.
  const std::size_t before = largestAllocation();
  // The probe's earlier high-water mark is saved and passed back afterwards, so this measurement
  // starts from zero without losing the earlier value.
  resetLargestAllocation();
  const auto decoded = decodeJPEG(forged);
  const std::size_t largest = largestAllocation();
  resetLargestAllocation(before);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().find("cannot hold"), std::string::npos) << decoded.error();
  // At four bytes a pixel, 8192 by 8192 would need 256 MiB in one block; the limit here is 16 MiB
  // (16 << 20).
  EXPECT_LT(largest, std::size_t{16} << 20);

  // A uniform picture is the most compressible honest data; it still decodes at full size.
  const auto flatBytes = encodeJPEG(*flatPicture(2048), 0.0).value();
  const auto flatDecoded = decodeJPEG(flatBytes);
  ASSERT_TRUE(flatDecoded) << flatBytes.size() << " bytes: " << flatDecoded.error();
  EXPECT_EQ(flatDecoded.value()->size(), (Size{2048, 2048}));
}

TEST(ImageFileTest, TellsFormatsApartByContent) {
  const ImagePtr image = gradient(8, 8);
  EXPECT_TRUE(decodeImage(encodePNG(*image).value()));
  EXPECT_TRUE(decodeImage(encodeJPEG(*image, 0.5).value()));
  const std::string gif = "GIF89a....";
  // GIF bytes are recognised as neither PNG nor JPEG, so decoding fails.
  EXPECT_FALSE(decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size())));
}

TEST(Base64Test, EncodesTheStandardVectorsWithoutLineBreaks) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    EXPECT_EQ(base64Encode(bytes), encoded);
    const auto decoded = base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  const std::vector<std::uint8_t> all = [] {
    std::vector<std::uint8_t> v(3000);
    // 3000 is a multiple of 3, so there is no padding. Because 7 and 256 share no factor, i * 7 +
    // 3 runs through every byte value, so '+' and '/' both appear.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
  }();
  const std::string text = base64Encode(all);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(base64Decode(text), all);
}

TEST(Base64Test, RefusesNonCanonicalText) {
  // Each string breaks one rule: padding short or missing, padding too long or at the start, data
  // after padding, a line break, a URL-safe letter, or leftover bits in the final character.
  for (const char* bad : {"Zg=", "Zg", "Z===", "=Zg=", "Zg==Zg==", "Zm9v\n", "Zm9-", "Zh=="}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace gfx
