#pragma once

// Camera frames from a folder of picture files (PNG, JPEG), in name order, each shown for a fixed
// time, round and round. Each picture is the scene as it was taken, upright (its stored
// orientation applied): the camera device turns it into the sensor's frame for the way the phone
// is held, so a phone held as the photographer held it shows the photo as taken. Entries named as
// pictures that cannot be read (a folder, a FIFO) or decoded are skipped and listed with the
// reason; odd sides lose their last row or column (4:2:0 needs even sides).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/frame_source.h"

namespace media {

class ImageFolderSource final : public FrameSource {
 public:
  // nullptr, with a reason in *error, when the folder cannot be listed or holds no usable picture
  // (the reason then names what it lacks, or why each of the first few files was skipped).
  static std::shared_ptr<ImageFolderSource> create(const std::filesystem::path& folder, double secondsPerImage,
                                                   std::string* error = nullptr);

  std::shared_ptr<BiPlanarPixelBuffer> frameAtTime(double secondsSinceStart) override;

  std::size_t frameCount() const { return frames_.size(); }
  const std::vector<std::filesystem::path>& usedFiles() const { return used_; }
  const std::vector<std::string>& skippedFiles() const { return skipped_; }

 private:
  ImageFolderSource() = default;

  double secondsPerImage_ = 1.0;
  std::vector<std::shared_ptr<BiPlanarPixelBuffer>> frames_;
  std::vector<std::filesystem::path> used_;
  std::vector<std::string> skipped_;
};

}  // namespace media
