// Reads a PNG picture into the engine's frame form (RGB, 0-255 floats).
#pragma once

#include <optional>
#include <string>

#include <mat.h>

namespace trelis_host {

// Nothing when the file is missing or not a PNG picture.
std::optional<ncnn::Mat> load_png_frame(const std::string& path, std::string& error);

}  // namespace trelis_host
