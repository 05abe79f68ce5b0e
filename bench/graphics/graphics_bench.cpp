// The per-frame picture work of the camera path on a 1920 x 1080 frame (convert, turn, crop,
// redraw to the model size), plus the upload encoding and text measurement.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/graphics/base64.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/text_layout.h"
#include "platform/graphics/yuv.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Frame {
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  // Both planes use a row stride of kWidth bytes: the interleaved chroma plane is 1920 x 540
  // bytes, one byte pair per 2 x 2 block of luma.
  gfx::BiPlanarFrame planes() const { return {kWidth, kHeight, luma, kWidth, chroma, kWidth}; }
};

Frame syntheticFrame() {
  Frame f{std::vector<std::uint8_t>(kWidth * kHeight), std::vector<std::uint8_t>(kWidth * kHeight / 2)};
  // Luma is a ramp derived from the index; chroma stays between 96 and 159 (96 + i % 64), so the
  // conversion works on varied values rather than a flat fill.
  for (std::size_t i = 0; i < f.luma.size(); ++i) f.luma[i] = static_cast<std::uint8_t>((i * 37) >> 5);
  for (std::size_t i = 0; i < f.chroma.size(); ++i) f.chroma[i] = static_cast<std::uint8_t>(96 + (i % 64));
  return f;
}

gfx::ImagePtr portraitFrame() {
  // The converted 1920 x 1080 buffer is tagged with the Right orientation: stored landscape, shown
  // turned, as a portrait camera frame is.
  return gfx::Image::create(gfx::convertFullRangeNV12(syntheticFrame().planes()).value(), 1.0,
                            gfx::ImageOrientation::Right);
}

void BM_ConvertFullRangeNV12(benchmark::State& state) {
  const Frame frame = syntheticFrame();
  for (auto _ : state) benchmark::DoNotOptimize(gfx::convertFullRangeNV12(frame.planes()));
}
BENCHMARK(BM_ConvertFullRangeNV12)->Unit(benchmark::kMillisecond);

void BM_RotatePixels90(benchmark::State& state) {
  const gfx::PixelBuffer pixels = portraitFrame()->pixels();
  for (auto _ : state) benchmark::DoNotOptimize(gfx::rotatePixels(pixels, 90));
}
BENCHMARK(BM_RotatePixels90)->Unit(benchmark::kMillisecond);

void BM_ScalePixelsBilinear(benchmark::State& state) {
  const gfx::PixelBuffer pixels = portraitFrame()->pixels();
  // 568 x 320 keeps the frame's 16:9 shape at a 320-pixel shorter side (1920 * 320 / 1080 ≈ 568.9,
  // truncated).
  for (auto _ : state) benchmark::DoNotOptimize(gfx::scalePixels(pixels, 568, 320));
}
BENCHMARK(BM_ScalePixelsBilinear)->Unit(benchmark::kMillisecond);

// The viewfinder cut of a portrait frame, shown turned, redrawn upright at a 320-pixel shorter
// side, drawn through a Cairo context with the given interpolation.
void BM_CropAndRedrawToModelSize(benchmark::State& state) {
  const gfx::ImagePtr frame = portraitFrame();
  // The interpolation comes in as the benchmark's integer argument; the two Arg calls below give
  // one run for Bilinear and one for Good.
  const auto interpolation = static_cast<gfx::Interpolation>(state.range(0));
  for (auto _ : state) {
    const gfx::ImagePtr cut = frame->croppedToPixels({300, 90, 1320, 900}, 1.0, gfx::ImageOrientation::Right);
    // 320 x 469 is the cut's upright shape at a 320-pixel shorter side: the 1320 x 900 cut,
    // turned, is 900 x 1320, and 1320 * 320 / 900 ≈ 469.3.
    auto context = gfx::BitmapContext::create({320, 469});
    context->setInterpolation(interpolation);
    context->drawImage(*cut, {0, 0, 320, 469});
    benchmark::DoNotOptimize(context->makeImage());
  }
}
BENCHMARK(BM_CropAndRedrawToModelSize)
    ->Arg(static_cast<int>(gfx::Interpolation::Bilinear))
    ->Arg(static_cast<int>(gfx::Interpolation::Good))
    ->Unit(benchmark::kMillisecond);

// The same through redrawImage, which scales with libyuv and turns the small result.
void BM_CropAndRedrawImage(benchmark::State& state) {
  const gfx::ImagePtr frame = portraitFrame();
  for (auto _ : state) {
    const gfx::ImagePtr cut = frame->croppedToPixels({300, 90, 1320, 900}, 1.0, gfx::ImageOrientation::Right);
    benchmark::DoNotOptimize(gfx::redrawImage(*cut, {320, 469}));
  }
}
BENCHMARK(BM_CropAndRedrawImage)->Unit(benchmark::kMillisecond);

void BM_EncodeJPEGForUpload(benchmark::State& state) {
  const gfx::ImagePtr frame = portraitFrame();
  // The argument is a percentage: Arg 80 gives quality 0.8, Arg 0 and Arg 100 the two ends of the
  // range.
  const double quality = static_cast<double>(state.range(0)) / 100.0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto jpeg = gfx::encodeJPEG(*frame, quality);
    bytes = jpeg.value().size();
  }
  // The counter is the size of the last iteration's JPEG, so each quality run reports the upload
  // size it produces.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeJPEGForUpload)->Arg(0)->Arg(80)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Base64OfUpload(benchmark::State& state) {
  const std::vector<std::uint8_t> jpeg = gfx::encodeJPEG(*portraitFrame(), 0.8).value();
  for (auto _ : state) benchmark::DoNotOptimize(gfx::base64Encode(jpeg));
  // Bytes processed count the JPEG's bytes, the encoder's input, not the longer base64 text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jpeg.size()));
}
BENCHMARK(BM_Base64OfUpload)->Unit(benchmark::kMicrosecond);

void BM_DecodeJPEG(benchmark::State& state) {
  const std::vector<std::uint8_t> jpeg = gfx::encodeJPEG(*portraitFrame(), 0.8).value();
  for (auto _ : state) benchmark::DoNotOptimize(gfx::decodeJPEG(jpeg));
}
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond);

void BM_MeasureText(benchmark::State& state) {
  const gfx::AttributedText tip("Place the front of the card inside the frame", gfx::Font::systemFont(15));
  gfx::TextLayoutOptions options;
  options.maxWidth = 300;
  options.numberOfLines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(gfx::measureText(tip, options));
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

}  // namespace
