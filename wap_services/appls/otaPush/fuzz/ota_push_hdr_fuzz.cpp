#include "ota_push_hdr_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "ota_push_hdr.h"

namespace {

const std::uint8_t kCodes[] = {0x00, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x88, 0x8E, 0x91, 0x92, 0x93,
                               0x94, 0x96, 0x97, 0x9B, 0x9C, 0x9D, 0xA0, 0xA1, 0xA4, 0xA5, 0xA6, 0xA7, 0xA9,
                               0xAA, 0xAD, 0xAF, 0xB0, 0xB1, 0xB4, 0xB7, 0xBF, 0xC1, 0xFF};

bool HasIntegerForm(std::uint8_t code) {
    switch (code) {
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x85: case 0x87: case 0x88: case 0x91:
    case 0x92: case 0x94: case 0x97: case 0x9B: case 0x9D: case 0xA0: case 0xA1: case 0xA5:
    case 0xA7: case 0xAD: case 0xAF: case 0xB4: case 0xBF:
        return true;
    default:
        return false;
    }
}

void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

unsigned ota_push_hdr_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    std::vector<std::uint8_t> block(data + 1, data + size);
    const std::uint8_t* start = block.empty() ? nullptr : block.data();
    const auto length = static_cast<std::uint32_t>(block.size());

    char* media = nullptr;
    std::uint8_t* binary = nullptr;
    std::uint8_t binaryLength = 0;
    if (OtaPushHdr_GetContentType(start, length, &media, &binary, &binaryLength)) {
        Require((media != nullptr) != (binary != nullptr));
        if (media) Require(std::strlen(media) < length);
        if (binary) Require(binaryLength >= 1 && binaryLength <= length);
    } else {
        Require(!media && !binary && binaryLength == 0);
    }
    os_block_dealloc(media);
    os_block_dealloc(binary);

    unsigned found = 0;
    OtaPushHdrHandle* h = OtaPushHdr_HandleCreate(start, length, 0, flags & 1);
    if (!h) return 0;
    for (const std::uint8_t code : kCodes) {
        std::uint8_t continueFlag = 0;
        const std::uint8_t* last = nullptr;
        for (std::uint32_t round = 0; round <= length + 1; ++round) {
            const std::uint8_t kind = OtaPushHdr_FindField(h, code, continueFlag);
            Require(kind <= OTA_PUSH_HDR_TEXT);
            if (kind == OTA_PUSH_HDR_NONE) break;
            ++found;
            Require(h->current >= start && h->current < start + length);
            if (continueFlag && !h->atContentType) Require(h->current > last);
            last = h->current;
            const bool atStart = h->atContentType && h->current == start;
            if (atStart || (h->current && HasIntegerForm(*h->current) && *h->current == code)) {
                OtaPushHdr_GetIntegerValue(h);
            }
            if (atStart) break;  // the content type is no field to continue from
            continueFlag = 1;
        }
    }
    OtaPushHdr_HandleFree(h);
    return found;
}
