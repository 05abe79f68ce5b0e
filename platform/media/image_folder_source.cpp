#include "platform/media/image_folder_source.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/graphics/image_file.h"

namespace media {

namespace {

bool isPictureFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

}  // namespace

std::shared_ptr<ImageFolderSource> ImageFolderSource::create(const std::filesystem::path& folder,
                                                             double secondsPerImage, std::string* error) {
  std::error_code code;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    if (it->is_regular_file(code) && isPictureFile(it->path())) files.push_back(it->path());
  }
  if (code) {
    if (error) *error = "cannot list " + folder.string() + ": " + code.message();
    return nullptr;
  }
  std::sort(files.begin(), files.end());
  auto source = std::shared_ptr<ImageFolderSource>(new ImageFolderSource());
  source->secondsPerImage_ = secondsPerImage > 0 && std::isfinite(secondsPerImage) ? secondsPerImage : 1.0;
  for (const auto& file : files) {
    auto image = gfx::loadImage(file);
    if (!image) {
      source->skipped_.push_back(file.filename().string() + ": " + image.error());
      continue;
    }
    gfx::PixelBuffer pixels = image.value()->uprightPixels();
    const int width = pixels.width() / 2 * 2;
    const int height = pixels.height() / 2 * 2;
    if (width != pixels.width() || height != pixels.height()) {
      pixels = pixels.cropped({0, 0, static_cast<double>(width), static_cast<double>(height)});
    }
    auto frame = BiPlanarPixelBuffer::fromPixels(pixels);
    if (!frame) {
      source->skipped_.push_back(file.filename().string() + ": too small for a camera frame");
      continue;
    }
    source->frames_.push_back(std::move(frame));
    source->used_.push_back(file);
  }
  if (source->frames_.empty()) {
    if (error) *error = "no usable picture in " + folder.string();
    return nullptr;
  }
  return source;
}

std::shared_ptr<BiPlanarPixelBuffer> ImageFolderSource::frameAtTime(double secondsSinceStart) {
  if (frames_.empty() || !(secondsSinceStart >= 0)) return frames_.empty() ? nullptr : frames_.front();
  const auto index = static_cast<std::size_t>(secondsSinceStart / secondsPerImage_) % frames_.size();
  return frames_[index];
}

}  // namespace media
