/*
 * Maps between media type codes and the texts that name a format. One table drives both lookups
 * towards a code, by content subtype and by name extension, and the first matching row decides.
 * The way back, from an image code to a subtype, is a switch of its own that does not consult the
 * table, so a new image format needs an entry in both.
 */
#include "mms_media_types.h"

#include "mms_strings.h"

// Unused slots are null, which the lookups skip by testing each pointer. AMR and the ringing tone
// list no extension, so a name ending in ".amr" gets no code here.
const MmsMediaFormat mms_media_formats[15] = {
    {MMS_MEDIA_JPEG, {"jpeg", "pjpeg"}, {".jpeg", ".jpg", ".jpe", ".jfif"}},
    {MMS_MEDIA_GIF, {"gif"}, {".gif"}},
    {MMS_MEDIA_PNG, {"png"}, {".png"}},
    {MMS_MEDIA_BMP, {"bmp"}, {".bmp"}},
    {MMS_MEDIA_WBMP, {"vnd.wap.wbmp"}, {".wbmp"}},
    {MMS_MEDIA_OTA_BITMAP, {"x-ota-bitmap"}, {".ota"}},
    {MMS_MEDIA_AMR, {"amr"}, {}},
    {MMS_MEDIA_MIDI, {"mid", "midi", "x-midi", "x-mid", "sp-midi"}, {".mid", ".midi", ".xmi"}},
    {MMS_MEDIA_RMF, {"rmf"}, {".rmf"}},
    {MMS_MEDIA_RINGING_TONE, {"vnd.velto.ringing-tone"}, {}},
    {MMS_MEDIA_MPEG, {"mpeg"}, {".mpeg"}},
    {MMS_MEDIA_MPEG2, {"mpeg-2"}, {".mp2"}},
    {MMS_MEDIA_MP4, {"mp4"}, {".mp4"}},
    {MMS_MEDIA_ASF, {"x-ms-asf"}, {".asf"}},
    {MMS_MEDIA_3GPP, {"3gpp"}, {".3gp"}},
};

namespace {

ucs2_char Lower(ucs2_char c) { return c >= 'A' && c <= 'Z' ? static_cast<ucs2_char>(c + 32) : c; }

// The UCS-2 text equals the 8-bit one without regard to ASCII case.
bool SameText(const ucs2_char* a, const char* b) {
    // The loop ends at the shorter text, so both must have ended for a match: ".jpe" against
    // ".jpeg" fails.
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(static_cast<unsigned char>(*b))) return false;
    return *a == 0 && *b == 0;
}

}  // namespace

std::uint32_t mms_media_type_by_subtype(const char* subtype) {
    if (!subtype) return MMS_MEDIA_NONE;
    for (const MmsMediaFormat& f : mms_media_formats)
        for (const char* s : f.subtypes)
            if (s && mms_strcasecmp(s, subtype) == 0) return f.code;
    return MMS_MEDIA_NONE;
}

std::uint32_t mms_media_type_by_name(const ucs2_char* name) {
    if (!name) return MMS_MEDIA_NONE;
    // Ends up on the last dot: "a.b.gif" is looked up as ".gif".
    const ucs2_char* dot = nullptr;
    for (const ucs2_char* p = name; *p; ++p)
        if (*p == '.') dot = p;
    if (!dot) return MMS_MEDIA_NONE;
    for (const MmsMediaFormat& f : mms_media_formats)
        for (const char* e : f.extensions)
            if (e && SameText(dot, e)) return f.code;
    return MMS_MEDIA_NONE;
}

const char* mms_image_subtype_of(std::uint32_t code) {
    switch (code) {
    case 0x20001:
    case 0x20002:
    case 0x20003:
        return "jpeg";
    case 0x20004:
    case 0x20005:
        return "gif";
    case MMS_MEDIA_PNG:
        return "png";
    case MMS_MEDIA_BMP:
        return "bmp";
    case MMS_MEDIA_TIFF:
        return "tiff";
    case MMS_MEDIA_WBMP:
        return "vnd.wap.wbmp";
    case MMS_MEDIA_OTA_BITMAP:
        return "x-ota-bitmap";
    default:
        return "unknown";
    }
}
