#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <mat.h>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image_file.h"

namespace engine_test {

inline std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char> fixture(const std::string& name) {
  return read_file(std::string(TRELIS_MODEL_FIXTURE_DIR) + "/" + name);
}

inline std::string resource_dir() {
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  return env != nullptr && *env != '\0' ? env : TRELIS_DEFAULT_RESOURCE_DIR;
}

inline std::vector<char> asset(const std::string& name) {
  return read_file(resource_dir() + "/Assets.bundle/" + name + ".data");
}

// A w x h RGB frame whose red sample is the column, green the row and blue constant, so a crop
// shows where it was cut.
inline ncnn::Mat pattern_frame(int w, int h) {
  ncnn::Mat img(w, h, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.channel(0).row(y)[x] = static_cast<float>(x % 256);
      img.channel(1).row(y)[x] = static_cast<float>(y % 256);
      img.channel(2).row(y)[x] = 77.f;
    }
  }
  return img;
}

// A w x h RGB frame of a brown desk with the generated document resources/scene_cards/<card>
// drawn into `where` (no document for an empty name); empty when the picture cannot be read.
inline ncnn::Mat desk_frame(int w, int h, const std::string& card, const gfx::Rect& where) {
  auto context = gfx::BitmapContext::create({static_cast<double>(w), static_cast<double>(h)}, 1.0, true);
  if (!context) return {};
  context->setFillColor(gfx::Color::fromHexRGB(0x5A4634));
  context->fillRect({0, 0, static_cast<double>(w), static_cast<double>(h)});
  if (!card.empty()) {
    const auto picture = gfx::loadImage(resource_dir() + "/scene_cards/" + card);
    if (!picture) return {};
    context->drawImage(*picture.value(), where);
  }
  const auto rgba = context->pixels().toRGBA();
  return ncnn::Mat::from_pixels(rgba.data(), ncnn::Mat::PIXEL_RGBA2RGB, w, h);
}

}  // namespace engine_test
