/*
 * Copies the plain part out of the message, decodes it if it is base64, and parks it as a RAM
 * source with its type and mask records. The caller gets only the id.
 */
#include "drm_unpack.h"

#include <cstring>

#include "SimTrace.h"
#include "cont_disp.h"
#include "drm_message_parser.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {

// Accepts null because an empty body has no block.
void FreeBlock(void* b) {
    if (b) os_block_dealloc(b);
}

}  // namespace

bool DrmMsgParser_Unpack(const std::uint8_t* bytes, std::uint32_t length, CM_SourceId* plainContent) {
    DrmMsgWholePart part;
    if (!plainContent || !DrmMsgParser_PlainPart(bytes, length, &part)) return false;
    std::uint32_t size = static_cast<std::uint32_t>(part.body.size());
    auto* data = size ? static_cast<std::uint8_t*>(os_block_alloc(size)) : nullptr;
    if (size && !data) return false;
    if (data) std::memcpy(data, part.body.data(), size);
    if (part.transferEncoding == DRM_ENCODING_BASE64) {
        std::uint32_t decoded = 0;
        // Decodes in place, since the output is never longer than the text: "TVRoZA==" is 8
        // characters and gives 4 bytes. An empty base64 part counts as a failure.
        if (!data || DrmBase64_Decode(data, size, data, &decoded) != 0) {
            SimTrace("DRM: base64 part of %u bytes does not decode", size);
            FreeBlock(data);
            return false;
        }
        size = decoded;
    }
    // FreeBlock goes along with the buffer so that the source can release it.
    RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(data, size, FreeBlock);
    CM_Source* s = described ? CM_Source_Create(&described->id) : nullptr;
    if (!s) {
        FreeBlock(data);
        return false;
    }
    // One byte more for the terminating zero.
    auto* mime = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(part.contentType.size() + 1)));
    std::memcpy(mime, part.contentType.c_str(), part.contentType.size() + 1);
    CM_Source_PostRequest(s, CONTDISP_KEY_MIME, reinterpret_cast<SimWord>(mime));
    auto* mask = static_cast<std::uint32_t*>(os_block_alloc(sizeof(std::uint32_t)));
    *mask = CONTDISP_DEFAULT_MASK;
    CM_Source_PostRequest(s, CONTDISP_KEY_MASK, reinterpret_cast<SimWord>(mask));
    *plainContent = *CM_Source_Park(s);
    return true;
}
