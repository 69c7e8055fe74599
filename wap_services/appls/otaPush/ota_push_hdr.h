// The push header reader: the WSP-encoded header block of a push (the
// content type first, then the header fields). It decodes the content type
// at the start of the block and walks the fields to find one by its
// well-known code and read its value. Everything is read within the given
// length: a block that ends early answers "nothing", never a read past it.
#pragma once

#include <cstdint>

// The kind of a field's value as a lookup answers it.
constexpr std::uint8_t OTA_PUSH_HDR_NONE = 0;     // not found, or not a supported form
constexpr std::uint8_t OTA_PUSH_HDR_ENCODED = 1;  // first value byte below 0x20 or from 0x80
constexpr std::uint8_t OTA_PUSH_HDR_TEXT = 2;     // first value byte 0x20 to 0x7F

// Well-known field codes (0x80 | the WSP field number).
constexpr std::uint8_t OTA_PUSH_HDR_CONTENT_TYPE = 0x91;
constexpr std::uint8_t OTA_PUSH_HDR_PUSH_FLAG = 0xB4;

// A header handle (a memory block; OtaPushHdr_HandleCreate and
// OtaPushHdr_HandleFree).
struct OtaPushHdrHandle {
    std::uint8_t readMode;          // 1: reads the given block
    std::uint8_t writeMode;         // 1: created empty, to be filled
    std::uint8_t state;             // 7 at creation
    std::uint8_t reserved0;
    const std::uint8_t* data;       // the block (read mode); null in write mode
    std::uint32_t length;
    std::uint32_t capacity;         // the length in read mode
    std::uint32_t written;
    std::uint32_t sizeHint;         // the given length in write mode
    const std::uint8_t* current;    // the field the handle stands on
    std::uint32_t reserved1;
    const std::uint8_t* end;        // data + length
    std::uint32_t atContentType;    // the last lookup answered the content type itself
    std::uint8_t contentTypeFirst;  // the block begins with a content-type value without a name
};

// Decodes the content type at the start of `header`: a media type string
// (zero-terminated, a memory block) or a binary well-known type (bytes in a
// memory block and their count). True when either was decoded; on false
// both outputs are null and the length 0. The caller frees what it gets
// with os_block_dealloc.
bool OtaPushHdr_GetContentType(const std::uint8_t* header, std::uint32_t length, char** mediaType,
                               std::uint8_t** binaryType, std::uint8_t* binaryLength);

// A new handle over `data` (read mode) or an empty one (`writeMode` 1);
// null when there is no memory. `data` null with a non-zero length is a
// caller error (reported; no handle).
OtaPushHdrHandle* OtaPushHdr_HandleCreate(const std::uint8_t* data, std::uint32_t length, std::uint8_t writeMode,
                                          std::uint8_t contentTypeFirst);
void OtaPushHdr_HandleFree(OtaPushHdrHandle* handle);

// Looks up the field `code` (0 or 0x91 for the content type) from the start
// (`continueFlag` 0) or after the current field; the match becomes the
// current field. The value kind (OTA_PUSH_HDR_*).
std::uint8_t OtaPushHdr_FindField(OtaPushHdrHandle* handle, std::uint8_t code, std::uint8_t continueFlag);
// The integer value of the current field; 0 when it cannot be decoded.
std::uint32_t OtaPushHdr_GetIntegerValue(OtaPushHdrHandle* handle);

// ---- Helpers on raw positions (each returns the new position, or null
// when the block ends first) ----

// The position of the current field's value.
const std::uint8_t* OtaPushHdr_ValuePosition(const std::uint8_t* position, const std::uint8_t* end);
// Past one value.
const std::uint8_t* OtaPushHdr_SkipValue(const std::uint8_t* position, const std::uint8_t* end);
// Past one field (its name, then its value).
const std::uint8_t* OtaPushHdr_NextField(const std::uint8_t* position, const std::uint8_t* end);
// A value length (0 to 30, or 31 and a uintvar): past it, `length` set.
const std::uint8_t* OtaPushHdr_ValueLength(const std::uint8_t* position, const std::uint8_t* end,
                                           std::uint32_t* length);
// A uintvar of 1 to 5 bytes: past it, `value` set.
const std::uint8_t* OtaPushHdr_Uintvar(const std::uint8_t* position, const std::uint8_t* end, std::uint32_t* value);
// A short or long integer: past it, `value` set.
const std::uint8_t* OtaPushHdr_Integer(const std::uint8_t* position, const std::uint8_t* end, std::uint32_t* value);
// Compares at most `n` characters, letters a to z taken as upper case: 0
// when equal, else the difference of the first unequal pair.
int OtaPushHdr_CompareNoCase(const char* string1, const char* string2, std::uint32_t n);
