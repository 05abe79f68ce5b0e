#pragma once

// JPEG through libjpeg-turbo.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/result.h"

namespace gfx {

// quality 0.0 (smallest file) to 1.0 (best); values outside are clamped, NaN is refused. 0.0
// still gives a valid JPEG, the encoder's lowest quality. The picture is encoded as shown
// (orientation applied); transparent parts come out as if drawn over black.
Result<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality);

// A picture of the JPEG bytes with the given scale, oriented up, opaque. A header that claims
// more pixels than the bytes can hold is refused before any memory is taken for the picture.
Result<ImagePtr> decodeJPEG(std::span<const std::uint8_t> bytes, double scale = 1.0);

}  // namespace gfx
