#include "camera/VEKOXUArgbHalving.h"

#include <algorithm>
#include <cstring>

namespace {

// Full-range BT.601 in 6 fractional bits, the frames' own converter's coefficients: blue = Y + 1.772
// (Cb - 128), green = Y - 0.344 (Cb - 128) - 0.714 (Cr - 128), red = Y + 1.402 (Cr - 128).
constexpr int kBlueFromCb = 113;
constexpr int kGreenFromCb = 22;
constexpr int kGreenFromCr = 46;
constexpr int kRedFromCr = 90;

// Compiler vectors of one width (typedefs: GCC drops a dependent vector_size on a using-alias).
template <int kBytes>
struct Vectors {
  typedef std::int16_t I16 __attribute__((vector_size(kBytes)));
  typedef std::uint16_t U16 __attribute__((vector_size(kBytes)));
  typedef std::uint8_t U8 __attribute__((vector_size(kBytes)));
  typedef std::uint64_t U64 __attribute__((vector_size(kBytes)));
  typedef std::uint32_t U32 __attribute__((vector_size(2 * kBytes)));      // as many lanes as U16
  typedef std::uint32_t HalfU32 __attribute__((vector_size(kBytes / 2)));  // as many lanes as U64
  typedef std::uint32_t Words __attribute__((vector_size(kBytes)));
};

// The vector kernels work on compiler vectors of kBytes bytes and are built once per instruction
// set (see the dispatch below); the last, partial vector of a row goes through the same body from
// zero-padded copies, so there is one body to keep right.

// One vector's worth of 2 x 2 blocks from two luma rows and the chroma row they share, zero past
// `blocks` (a row's last, partial vector).
template <int kBytes>
struct BlockPlanes {
  typename Vectors<kBytes>::U8 rows[2];
  typename Vectors<kBytes>::U16 pairs;
};

template <int kBytes>
[[gnu::always_inline]] inline BlockPlanes<kBytes> loadBlocks(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                                             const std::uint8_t* chroma, int blocks) {
  BlockPlanes<kBytes> planes;
  const std::uint8_t* from[3] = {luma0, luma1, chroma};
  std::uint8_t padded[3][kBytes];
  if (blocks < kBytes / 2) {
    std::memset(padded, 0, sizeof padded);
    for (int k = 0; k < 3; ++k) std::memcpy(padded[k], from[k], 2 * static_cast<std::size_t>(blocks));
    for (int k = 0; k < 3; ++k) from[k] = padded[k];
  }
  std::memcpy(&planes.rows[0], from[0], sizeof planes.rows[0]);
  std::memcpy(&planes.rows[1], from[1], sizeof planes.rows[1]);
  std::memcpy(&planes.pairs, from[2], sizeof planes.pairs);
  return planes;
}

// Each block's four pixels converted, clipped and averaged: blue, green and red, one 16-bit lane
// per block.
template <int kBytes>
[[gnu::always_inline]] inline void blockMeans(const BlockPlanes<kBytes>& planes,
                                              typename Vectors<kBytes>::U16 (&channels)[3]) {
  using I16 = typename Vectors<kBytes>::I16;
  using U16 = typename Vectors<kBytes>::U16;
  using U8 = typename Vectors<kBytes>::U8;
  const U8(&rows)[2] = planes.rows;
  const I16 cb = reinterpret_cast<I16>(planes.pairs & 0xFF) - 128;
  const I16 cr = reinterpret_cast<I16>(planes.pairs >> 8) - 128;
  // What the chroma adds to the luma, rounded to a whole level: exactly what converting in 6
  // fractional bits and dropping them gives, since the luma is whole.
  const I16 offsets[3] = {(cb * kBlueFromCb + 31) >> 6, (31 - cb * kGreenFromCb - cr * kGreenFromCr) >> 6,
                          (cr * kRedFromCr + 31) >> 6};
  // No pixel of any block leaves 0..255 (most of a photograph): the clipped sum is the luma's
  // sum plus four offsets, the same for every channel.
  const I16 zero{};
  const U8 least = rows[0] < rows[1] ? rows[0] : rows[1];
  const U8 most = rows[0] > rows[1] ? rows[0] : rows[1];
  const U16 leastWords = reinterpret_cast<U16>(least);
  const U16 mostWords = reinterpret_cast<U16>(most);
  const U16 leastLuma = (leastWords & 0xFF) < (leastWords >> 8) ? (leastWords & 0xFF) : (leastWords >> 8);
  const U16 mostLuma = (mostWords & 0xFF) > (mostWords >> 8) ? (mostWords & 0xFF) : (mostWords >> 8);
  I16 lowest = offsets[0] < offsets[1] ? offsets[0] : offsets[1];
  lowest = lowest < offsets[2] ? lowest : offsets[2];
  I16 highest = offsets[0] > offsets[1] ? offsets[0] : offsets[1];
  highest = highest > offsets[2] ? highest : offsets[2];
  // Negative where a block's darkest pixel would go below 0 or its brightest above 255.
  const I16 clips = (reinterpret_cast<I16>(leastLuma) + lowest) | (255 - reinterpret_cast<I16>(mostLuma) - highest);
  std::uint64_t clipWords[kBytes / 8];
  std::memcpy(clipWords, &clips, sizeof clips);
  std::uint64_t anyClips = 0;
  for (const std::uint64_t word : clipWords) anyClips |= word;
  anyClips &= 0x8000800080008000ull;
  if (anyClips == 0) {
    const U16 first = reinterpret_cast<U16>(rows[0]);
    const U16 second = reinterpret_cast<U16>(rows[1]);
    const I16 lumaSum = reinterpret_cast<I16>((first & 0xFF) + (first >> 8) + (second & 0xFF) + (second >> 8));
    for (int c = 0; c < 3; ++c) channels[c] = reinterpret_cast<U16>((lumaSum + 4 * offsets[c] + 2) >> 2);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    // The offset in both bytes of a lane (a block's two pixels in a row), split by sign, so that
    // byte arithmetic clips: min(y, 255 - up) + up stops at 255, max(y, down) - down at 0.
    const U16 upWord = reinterpret_cast<U16>(offsets[c] > zero ? offsets[c] : zero);
    const U16 downWord = reinterpret_cast<U16>(offsets[c] < zero ? -offsets[c] : zero);
    const U8 up = reinterpret_cast<U8>(upWord | upWord << 8);
    const U8 down = reinterpret_cast<U8>(downWord | downWord << 8);
    const U8 room = ~up;
    U16 sum{};
    for (const U8& row : rows) {
      U8 clipped = row < room ? row : room;
      clipped += up;
      clipped = clipped > down ? clipped : down;
      clipped -= down;
      const U16 words = reinterpret_cast<U16>(clipped);
      sum += (words & 0xFF) + (words >> 8);
    }
    channels[c] = (sum + 2) >> 2;
  }
}

template <int kBytes>
[[gnu::always_inline]] inline void convertHalveVectors(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                                       const std::uint8_t* chroma, std::uint32_t* out, int count) {
  constexpr int kLanes = kBytes / 2;  // blocks per vector: one 16-bit lane per block
  using U16 = typename Vectors<kBytes>::U16;
  using U32 = typename Vectors<kBytes>::U32;
  for (int i = 0; i < count; i += kLanes) {
    const int blocks = std::min(kLanes, count - i);
    U16 channels[3];
    blockMeans<kBytes>(loadBlocks<kBytes>(luma0 + 2 * i, luma1 + 2 * i, chroma + 2 * i, blocks), channels);
    const U16 low = channels[0] | channels[1] << 8;
    const U16 high = channels[2] | 0xFF00;
    const U32 pixels = __builtin_convertvector(low, U32) | __builtin_convertvector(high, U32) << 16;
    if (blocks == kLanes) {
      std::memcpy(out + i, &pixels, sizeof pixels);
    } else {
      std::memcpy(out + i, &pixels, 4 * static_cast<std::size_t>(blocks));
    }
  }
}

// Asks for the memory line `offset` bytes on from `at`, which may lie past the buffer's end: the
// address is made as a number, since a pointer past the end is not one C++ lets us form.
[[gnu::always_inline]] inline void requestLine(const std::uint8_t* at, std::ptrdiff_t offset) {
  __builtin_prefetch(
      reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + static_cast<std::uintptr_t>(offset)));
}

// Two block rows at once, and each 2 x 2 of their blocks' means averaged while still in 16-bit
// lanes: the same rounding as halving the converted halving, without packing it into pixels and
// reading them back.
template <int kBytes>
[[gnu::always_inline]] inline void convertQuarterVectors(const std::uint8_t* luma, std::ptrdiff_t lumaStride,
                                                         const std::uint8_t* chroma, std::ptrdiff_t chromaStride,
                                                         std::uint32_t* out, int count) {
  constexpr int kPixels = kBytes / 4;  // output pixels per vector: two blocks each
  using U16 = typename Vectors<kBytes>::U16;
  using Words = typename Vectors<kBytes>::Words;
  for (int i = 0; i < count; i += kPixels) {
    const int pixels = std::min(kPixels, count - i);
    const std::uint8_t* top = luma + 4 * static_cast<std::ptrdiff_t>(i);
    const std::uint8_t* topChroma = chroma + 4 * static_cast<std::ptrdiff_t>(i);
    // The frame comes from memory, not cache: asking for the same columns two output rows down,
    // one line of each row at a time between the arithmetic, keeps the reading ahead of it (a
    // burst of requests for whole rows at once stalls on them instead). A request past the
    // frame's end is harmless: it never faults.
    for (int k = 0; k < 4; ++k) requestLine(top, (8 + k) * lumaStride);
    for (int k = 0; k < 2; ++k) requestLine(topChroma, (4 + k) * chromaStride);
    U16 upper[3];
    U16 lower[3];
    blockMeans<kBytes>(loadBlocks<kBytes>(top, top + lumaStride, topChroma, 2 * pixels), upper);
    blockMeans<kBytes>(
        loadBlocks<kBytes>(top + 2 * lumaStride, top + 3 * lumaStride, topChroma + chromaStride, 2 * pixels), lower);
    Words pixelWords = Words{} | 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const Words sums = reinterpret_cast<Words>(upper[c] + lower[c]);
      pixelWords |= ((sums & 0xFFFF) + (sums >> 16) + 2) >> 2 << (8 * c);
    }
    if (pixels == kPixels) {
      std::memcpy(out + i, &pixelWords, sizeof pixelWords);
    } else {
      std::memcpy(out + i, &pixelWords, 4 * static_cast<std::size_t>(pixels));
    }
  }
}

// Four channels in two 16-bit fields per half of a 64-bit word: two pixels of each row add up
// without carries (4 x 255 fits), then the halves fold together.
template <int kBytes>
[[gnu::always_inline]] inline void halveBothVectors(const std::uint32_t* row0, const std::uint32_t* row1,
                                                    std::uint32_t* out, int count) {
  constexpr int kLanes = kBytes / 8;  // output pixels per vector: one 64-bit lane each
  using U64 = typename Vectors<kBytes>::U64;
  using U32 = typename Vectors<kBytes>::HalfU32;
  constexpr std::uint64_t kFields = 0x00FF00FF00FF00FFull;
  for (int i = 0; i < count; i += kLanes) {
    const int pixels = std::min(kLanes, count - i);
    std::uint32_t padded[2][2 * kLanes];
    const std::uint32_t* from[2] = {row0 + 2 * i, row1 + 2 * i};
    if (pixels < kLanes) {
      std::memset(padded, 0, sizeof padded);
      for (int k = 0; k < 2; ++k) std::memcpy(padded[k], from[k], 8 * static_cast<std::size_t>(pixels));
      for (int k = 0; k < 2; ++k) from[k] = padded[k];
    }
    U64 a;
    U64 b;
    std::memcpy(&a, from[0], sizeof a);
    std::memcpy(&b, from[1], sizeof b);
    U64 blueRed = (a & kFields) + (b & kFields);
    U64 greenAlpha = (a >> 8 & kFields) + (b >> 8 & kFields);
    blueRed += blueRed >> 32;
    greenAlpha += greenAlpha >> 32;
    const U64 words = ((blueRed + 0x00020002) >> 2 & 0x00FF00FF) | ((greenAlpha + 0x00020002) >> 2 & 0x00FF00FF) << 8;
    const U32 narrowed = __builtin_convertvector(words, U32);
    if (pixels == kLanes) {
      std::memcpy(out + i, &narrowed, sizeof narrowed);
    } else {
      std::memcpy(out + i, &narrowed, 4 * static_cast<std::size_t>(pixels));
    }
  }
}

// (a + b + 1) / 2 in every byte.
std::uint32_t meanOfTwo(std::uint32_t a, std::uint32_t b) { return (a | b) - ((a ^ b) >> 1 & 0x7F7F7F7Fu); }

using ConvertHalveRow = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint32_t*, int);
using ConvertQuarterRow = void (*)(const std::uint8_t*, std::ptrdiff_t, const std::uint8_t*, std::ptrdiff_t,
                                   std::uint32_t*, int);
using HalveBothRow = void (*)(const std::uint32_t*, const std::uint32_t*, std::uint32_t*, int);

// The portable build (16-byte vectors), and on x86-64 builds for the wider vectors of processors
// that have them, picked once at start-up: the halving reads every pixel of the window, and the
// wider vectors take a half and a third of the time.
void convertHalveBase(const std::uint8_t* l0, const std::uint8_t* l1, const std::uint8_t* c, std::uint32_t* o, int n) {
  convertHalveVectors<16>(l0, l1, c, o, n);
}
void convertQuarterBase(const std::uint8_t* l, std::ptrdiff_t ls, const std::uint8_t* c, std::ptrdiff_t cs,
                        std::uint32_t* o, int n) {
  convertQuarterVectors<16>(l, ls, c, cs, o, n);
}
void halveBothBase(const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t* o, int n) {
  halveBothVectors<16>(r0, r1, o, n);
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void convertHalveAvx2(const std::uint8_t* l0, const std::uint8_t* l1,
                                                      const std::uint8_t* c, std::uint32_t* o, int n) {
  convertHalveVectors<32>(l0, l1, c, o, n);
}
__attribute__((target("avx2"))) void convertQuarterAvx2(const std::uint8_t* l, std::ptrdiff_t ls, const std::uint8_t* c,
                                                        std::ptrdiff_t cs, std::uint32_t* o, int n) {
  convertQuarterVectors<32>(l, ls, c, cs, o, n);
}
__attribute__((target("avx2"))) void halveBothAvx2(const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t* o,
                                                   int n) {
  halveBothVectors<32>(r0, r1, o, n);
}
__attribute__((target("avx512f,avx512bw,avx512vl"))) void convertHalveAvx512(const std::uint8_t* l0,
                                                                             const std::uint8_t* l1,
                                                                             const std::uint8_t* c, std::uint32_t* o,
                                                                             int n) {
  convertHalveVectors<64>(l0, l1, c, o, n);
}
__attribute__((target("avx512f,avx512bw,avx512vl"))) void convertQuarterAvx512(const std::uint8_t* l, std::ptrdiff_t ls,
                                                                               const std::uint8_t* c, std::ptrdiff_t cs,
                                                                               std::uint32_t* o, int n) {
  convertQuarterVectors<64>(l, ls, c, cs, o, n);
}
__attribute__((target("avx512f,avx512bw,avx512vl"))) void halveBothAvx512(const std::uint32_t* r0,
                                                                          const std::uint32_t* r1, std::uint32_t* o,
                                                                          int n) {
  halveBothVectors<64>(r0, r1, o, n);
}
#endif

struct Kernels {
  ConvertHalveRow convertHalve = convertHalveBase;
  ConvertQuarterRow convertQuarter = convertQuarterBase;
  HalveBothRow halveBoth = halveBothBase;
};

// The widest build this processor runs (0 picks by the processor); nothing for a width it cannot.
bool kernelsFor(int vectorBytes, Kernels& kernels) {
  if (vectorBytes == 16) {
    kernels = {convertHalveBase, convertQuarterBase, halveBothBase};
    return true;
  }
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  const bool avx2 = __builtin_cpu_supports("avx2");
  if ((vectorBytes == 0 || vectorBytes == 64) && avx512) {
    kernels = {convertHalveAvx512, convertQuarterAvx512, halveBothAvx512};
    return true;
  }
  if ((vectorBytes == 0 || vectorBytes == 32) && avx2) {
    kernels = {convertHalveAvx2, convertQuarterAvx2, halveBothAvx2};
    return true;
  }
#endif
  if (vectorBytes != 0) return false;
  kernels = {convertHalveBase, convertQuarterBase, halveBothBase};
  return true;
}

Kernels& kernels() {
  static Kernels picked = [] {
    Kernels widest;
    (void)kernelsFor(0, widest);
    return widest;
  }();
  return picked;
}

}  // namespace

void VEKOXUArgbHalving::convertHalveRow(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                        const std::uint8_t* chroma, std::uint32_t* out, int count) {
  kernels().convertHalve(luma0, luma1, chroma, out, count);
}

void VEKOXUArgbHalving::convertQuarterRow(const std::uint8_t* luma, std::ptrdiff_t lumaStride,
                                          const std::uint8_t* chroma, std::ptrdiff_t chromaStride, std::uint32_t* out,
                                          int count) {
  kernels().convertQuarter(luma, lumaStride, chroma, chromaStride, out, count);
}

void VEKOXUArgbHalving::halveBoth(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int count) {
  kernels().halveBoth(row0, row1, out, count);
}

bool VEKOXUArgbHalving::useVectorBytesForTesting(int bytes) { return kernelsFor(bytes, kernels()); }

void VEKOXUArgbHalving::halveAcross(const std::uint32_t* row, std::uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = meanOfTwo(row[2 * i], row[2 * i + 1]);
}

void VEKOXUArgbHalving::halveDown(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = meanOfTwo(row0[i], row1[i]);
}
