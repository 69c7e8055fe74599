#include "ota_push_hdr.h"

bool OtaPushHdr_GetContentType(const std::uint8_t*, std::uint32_t, char** mediaType, std::uint8_t** binaryType,
                               std::uint8_t* binaryLength) {
    if (mediaType) *mediaType = nullptr;
    if (binaryType) *binaryType = nullptr;
    if (binaryLength) *binaryLength = 0;
    return false;
}
OtaPushHdrHandle* OtaPushHdr_HandleCreate(const std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t) {
    return nullptr;
}
void OtaPushHdr_HandleFree(OtaPushHdrHandle*) {}
std::uint8_t OtaPushHdr_FindField(OtaPushHdrHandle*, std::uint8_t, std::uint8_t) { return 0; }
std::uint32_t OtaPushHdr_GetIntegerValue(OtaPushHdrHandle*) { return 0; }
const std::uint8_t* OtaPushHdr_ValuePosition(const std::uint8_t*, const std::uint8_t*) { return nullptr; }
const std::uint8_t* OtaPushHdr_SkipValue(const std::uint8_t*, const std::uint8_t*) { return nullptr; }
const std::uint8_t* OtaPushHdr_NextField(const std::uint8_t*, const std::uint8_t*) { return nullptr; }
const std::uint8_t* OtaPushHdr_ValueLength(const std::uint8_t*, const std::uint8_t*, std::uint32_t*) { return nullptr; }
const std::uint8_t* OtaPushHdr_Uintvar(const std::uint8_t*, const std::uint8_t*, std::uint32_t*) { return nullptr; }
const std::uint8_t* OtaPushHdr_Integer(const std::uint8_t*, const std::uint8_t*, std::uint32_t*) { return nullptr; }
int OtaPushHdr_CompareNoCase(const char*, const char*, std::uint32_t) { return 0; }
