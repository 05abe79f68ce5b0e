/*
 * Turns a folder of picture files into a looping frame source. create lists the entries whose
 * extension names a picture and sorts them by path. It then reads, decodes, trims and converts
 * each one to a 4:2:0 buffer, recording a reason for each file it drops; frames_ and used_ grow
 * together, one entry per kept file. frameAtTime only chooses among those stored frames, so all
 * file work happens once, in create.
 */
#include "platform/media/image_folder_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/foundation/bounded_read.h"
#include "platform/graphics/file_bytes.h"
#include "platform/graphics/image_file.h"

namespace media {

namespace {

// Case is ignored, so Photo.JPG counts; a name with no extension never does.
bool isPictureFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// Why a folder gives the camera nothing, on one line: what it lacks, or each skipped file's reason
// (the first few).
std::string noUsablePicture(const std::filesystem::path& folder, const std::vector<std::string>& skipped) {
  std::string text = "no usable picture in " + folder.string() + ": ";
  if (skipped.empty()) return text + "it holds no .png, .jpg or .jpeg file";
  constexpr std::size_t kReasonsTold = 5;
  for (std::size_t index = 0; index < skipped.size() && index < kReasonsTold; ++index) {
    text += (index == 0 ? "" : "; ") + skipped[index];
  }
  // Eight skipped files give the first five reasons, then "; and 3 more".
  if (skipped.size() > kReasonsTold) text += "; and " + std::to_string(skipped.size() - kReasonsTold) + " more";
  return text;
}

}  // namespace

std::shared_ptr<ImageFolderSource> ImageFolderSource::create(const std::filesystem::path& folder,
                                                             double secondsPerImage, std::string* error) {
  std::error_code code;
  std::vector<std::filesystem::path> files;
  // Every entry named as a picture, whatever it is: a folder or a FIFO named "x.jpg" is skipped
  // with its reason, not passed over in silence.
  for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    if (isPictureFile(it->path())) files.push_back(it->path());
  }
  if (code) {
    if (error) *error = "cannot list " + folder.string() + ": " + code.message();
    return nullptr;
  }
  std::sort(files.begin(), files.end());
  auto source = std::shared_ptr<ImageFolderSource>(new ImageFolderSource());
  // A non-positive, infinite or NaN time per image falls back to one second, so frameAtTime never
  // divides by zero.
  source->secondsPerImage_ = secondsPerImage > 0 && std::isfinite(secondsPerImage) ? secondsPerImage : 1.0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // Read without trusting the entry (a FIFO with no writer is not waited for), then decoded.
    const auto read = fnd::readRegularFile(file, gfx::kMaxPictureFileBytes);
    if (!read) {
      source->skipped_.push_back(name + " " + read.failure);
      continue;
    }
    const auto image =
        gfx::decodeImage({reinterpret_cast<const std::uint8_t*>(read.bytes->data()), read.bytes->size()});
    if (!image) {
      source->skipped_.push_back(name + ": " + image.error());
      continue;
    }
    gfx::PixelBuffer pixels = image.value()->uprightPixels();
    // Halving then doubling drops a trailing odd row or column: 1001 x 667 becomes 1000 x 666, cut
    // from the top-left corner.
    const int width = pixels.width() / 2 * 2;
    const int height = pixels.height() / 2 * 2;
    if (width != pixels.width() || height != pixels.height()) {
      pixels = pixels.cropped({0, 0, static_cast<double>(width), static_cast<double>(height)});
    }
    auto frame = BiPlanarPixelBuffer::fromPixels(pixels);
    if (!frame) {
      source->skipped_.push_back(name + ": too small for a camera frame");
      continue;
    }
    source->frames_.push_back(std::move(frame));
    source->used_.push_back(file);
  }
  // Skipped files alone do not fail create; only a folder that yields no frame does.
  if (source->frames_.empty()) {
    if (error) *error = noUsablePicture(folder, source->skipped_);
    return nullptr;
  }
  return source;
}

std::shared_ptr<BiPlanarPixelBuffer> ImageFolderSource::frameAtTime(double secondsSinceStart) {
  // A negative or NaN time fails the comparison and shows the first frame.
  if (frames_.empty() || !(secondsSinceStart >= 0)) return frames_.empty() ? nullptr : frames_.front();
  // Elapsed whole periods, wrapped round: at 2 s per image with three frames, 7.5 s gives period
  // 3, and 3 % 3 shows the first frame again.
  const auto index = static_cast<std::size_t>(secondsSinceStart / secondsPerImage_) % frames_.size();
  return frames_[index];
}

}  // namespace media
