// Media type codes of the formats an MMS message carries (images, sounds,
// videos): the class in the upper half (0x20000 images, 0x40000 sounds,
// 0x80000 videos), the same codes the file system keeps with a file. A
// part's code comes from its content subtype or its name's extension.
#pragma once

#include <cstdint>

#include "ucs2.h"

constexpr std::uint32_t MMS_MEDIA_NONE = 0;
constexpr std::uint32_t MMS_MEDIA_IMAGE_CLASS = 0x20000;
constexpr std::uint32_t MMS_MEDIA_SOUND_CLASS = 0x40000;
constexpr std::uint32_t MMS_MEDIA_VIDEO_CLASS = 0x80000;

constexpr std::uint32_t MMS_MEDIA_JPEG = 0x20001;
constexpr std::uint32_t MMS_MEDIA_GIF = 0x20005;
constexpr std::uint32_t MMS_MEDIA_PNG = 0x20006;
constexpr std::uint32_t MMS_MEDIA_BMP = 0x20007;
constexpr std::uint32_t MMS_MEDIA_TIFF = 0x20008;
constexpr std::uint32_t MMS_MEDIA_WBMP = 0x20009;
constexpr std::uint32_t MMS_MEDIA_OTA_BITMAP = 0x2000A;
constexpr std::uint32_t MMS_MEDIA_AMR = 0x40001;
constexpr std::uint32_t MMS_MEDIA_MIDI = 0x40002;
constexpr std::uint32_t MMS_MEDIA_RMF = 0x40004;
constexpr std::uint32_t MMS_MEDIA_RINGING_TONE = 0x40006;
constexpr std::uint32_t MMS_MEDIA_MPEG = 0x80001;
constexpr std::uint32_t MMS_MEDIA_MPEG2 = 0x80002;
constexpr std::uint32_t MMS_MEDIA_MP4 = 0x80003;
constexpr std::uint32_t MMS_MEDIA_ASF = 0x80004;
constexpr std::uint32_t MMS_MEDIA_3GPP = 0x80005;

// One format: its code, the subtype names (without regard to case) and the
// name extensions (with their dot) that stand for it; lists end with none.
struct MmsMediaFormat {
    std::uint32_t code;
    const char* subtypes[6];
    const char* extensions[5];
};

// The 15 formats in code order.
extern const MmsMediaFormat mms_media_formats[15];

// The code of a subtype name (without regard to case); 0 for none or an
// unknown one.
std::uint32_t mms_media_type_by_subtype(const char* subtype);
// The code of the name's extension: the text from its last dot on,
// compared without regard to case; 0 when the name has none or an unknown
// one.
std::uint32_t mms_media_type_by_name(const ucs2_char* name);
// The subtype name an image file of that code gets as a message part:
// 0x20001-0x20003 "jpeg", 0x20004 and 0x20005 "gif", 0x20006 "png",
// 0x20007 "bmp", 0x20008 "tiff", 0x20009 "vnd.wap.wbmp", 0x2000A
// "x-ota-bitmap", any other code "unknown".
const char* mms_image_subtype_of(std::uint32_t code);
