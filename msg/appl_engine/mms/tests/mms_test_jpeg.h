// A small baseline JPEG made by libjpeg-turbo at test time: a gradient of
// the given size, quality 85.
#pragma once

#include <cstdint>
#include <vector>

namespace mms_samples {

std::vector<std::uint8_t> MakeJpeg(int width, int height);

}  // namespace mms_samples
