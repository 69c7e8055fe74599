// One input of the DRM message fuzz target: the message fed whole and in
// fragments (the same parts, or the target aborts), then its plain part
// taken as the DRM application takes it and, when it is base64, decoded;
// the decoded bytes never outgrow the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drm_fuzz.h"
#include "drm_message_parser.h"

// Whether the input gave a plain part.
inline bool DrmMessageFuzzOne(const std::uint8_t* data, std::size_t size) {
    drm_fuzz::MessageOne(data, size);
    DrmMsgWholePart part;
    if (size > 0xFFFFFFu || !DrmMsgParser_PlainPart(data, static_cast<std::uint32_t>(size), &part)) return false;
    if (part.contentType.empty() || part.body.size() > size) std::abort();
    if (part.transferEncoding == DRM_ENCODING_BASE64 && part.body.size() >= 4) {
        std::vector<std::uint8_t> bytes(part.body.begin(), part.body.end());
        std::uint32_t written = 0;
        DrmBase64_Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), bytes.data(), &written);
        if (written > bytes.size()) std::abort();
    }
    return true;
}
