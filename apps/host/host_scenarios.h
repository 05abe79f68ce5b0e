#pragma once

// What the simulated camera films: a named scene of the synthetic card (see scenarioNames()) or
// the pictures of a folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/frame_source.h"
#include "platform/media/image_folder_source.h"

namespace host {

// The scene of a known scenario name; nullptr for an unknown one.
std::shared_ptr<media::FrameSource> scenarioSource(const std::string& name);

// When the scenario's card lies in the viewfinder, in seconds of filming; nothing when it never
// does (or the name is unknown).
std::optional<double> cardInViewfinderFrom(const std::string& name);

// The pictures of a folder, each shown for two seconds, upright as taken; nullptr with the reason
// when the folder cannot be read or holds no usable picture.
std::shared_ptr<media::ImageFolderSource> pictureFolderSource(const std::filesystem::path& folder, std::string* error);

}  // namespace host
