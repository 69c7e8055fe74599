// One input of the DRM message fuzz target: the first part read and, when
// it is base64, decoded; the decoded bytes never outgrow the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DrmMsgParser.h"

// Whether the input gave a part.
inline bool DrmMessageFuzzOne(const std::uint8_t* data, std::size_t size) {
    DrmMsgPart part;
    if (size > 0xFFFFFFu || !DrmMsgParser_FirstPart(data, static_cast<std::uint32_t>(size), &part)) return false;
    if (part.type.empty() || part.body.size() > size) std::abort();
    if (part.base64 && part.body.size() >= 4) {
        std::vector<std::uint8_t> bytes(part.body.begin(), part.body.end());
        std::uint32_t written = 0;
        DrmBase64_Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), bytes.data(), &written);
        if (written > bytes.size()) std::abort();
    }
    return true;
}
