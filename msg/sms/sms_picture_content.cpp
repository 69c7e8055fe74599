// The content of a picture message: a version byte, then items of {type,
// 16-bit big-endian length, data}.
#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "sms_msg.h"
#include "sms_ui_params.h"

namespace {

enum ItemType : std::uint8_t {
    kText8bit = 0,
    kTextUcs2 = 1,
    kPicture = 2,
    kTone = 3,
    kName = 4,
    kScreenSaver = 6,
};

// The smallest picture item: info, width, height, depth and pixels.
constexpr std::uint32_t kPictureItemMin = 5;

std::uint16_t Copy(std::uint8_t* to, std::uint32_t room, const std::uint8_t* from, std::uint32_t n) {
    n = std::min(n, room);
    std::memcpy(to, from, n);
    return static_cast<std::uint16_t>(n);
}

// An OTA bitmap: its picture, cut to 72 x 28, into the content; false when
// the item holds no picture (it is passed).
bool ReadPicture(const std::uint8_t* p, std::uint32_t length, SmsPictureContent* content) {
    std::uint32_t at = 0;
    while (at < length && (p[at] & 0x80)) ++at;  // further info fields
    if (at >= length) return false;
    const std::uint8_t info = p[at++];
    std::uint32_t width = 0, height = 0;
    if (info & 0x10) {
        if (length - at < 4) return false;
        width = static_cast<std::uint32_t>(p[at]) << 8 | p[at + 1];
        height = static_cast<std::uint32_t>(p[at + 2]) << 8 | p[at + 3];
        at += 4;
    } else {
        if (length - at < 2) return false;
        width = p[at];
        height = p[at + 1];
        at += 2;
    }
    if (at >= length) return false;
    ++at;  // depth
    if (!width || !height) return false;
    const std::uint32_t bytes = (width * height + 7) / 8;
    if (length - at < bytes) return false;
    const std::uint8_t* bits = p + at;
    std::uint16_t w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    std::uint8_t* copy = nullptr;
    if (width > PICTURE_FIT_WIDTH || height > PICTURE_FIT_HEIGHT) {
        copy = picture_fit(w, h, bits, &w, &h, nullptr);
    } else if ((copy = static_cast<std::uint8_t*>(sms_buf_alloc(bytes)))) {
        std::memcpy(copy, bits, bytes);
    }
    if (!copy) return false;
    content->bitmap_info = info;
    content->width = w;
    content->height = h;
    content->bitmap_size = static_cast<std::uint16_t>((static_cast<std::uint32_t>(w) * h + 7) / 8);
    content->bitmap = copy;
    return true;
}

}  // namespace

std::uint8_t sms_picture_content_parse(const std::uint8_t* data, std::uint32_t length, SmsPictureContent* content) {
    if (!data || !content || length < 1 || data[0] != SMS_PICTURE_CONTENT_VERSION) return SMS_PICTURE_BAD;
    std::uint8_t result = SMS_PICTURE_READ;
    bool text = false, picture = false, tone = false, name = false;
    std::uint32_t at = 1;
    while (length - at >= 3 && result != SMS_PICTURE_BAD) {
        const std::uint8_t type = data[at];
        const std::uint32_t n = static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (n > length - at) {
            SimTraceWritef("sms_picture: an item of %u bytes with %u left\n", n, length - at);
            return SMS_PICTURE_BAD;
        }
        const std::uint8_t* item = data + at;
        at += n;
        switch (type) {
        case kText8bit:
        case kTextUcs2:
            if (n == 0) break;
            if (text) return SMS_PICTURE_BAD;
            text = true;
            content->text_coding = type == kText8bit ? 0 : 8;
            content->text_length =
                Copy(content->text, type == kText8bit ? SMS_PICTURE_TEXT_MAX : SMS_PICTURE_UCS2_TEXT_MAX, item, n);
            break;
        case kTone:
        case kName: {
            bool& seen = type == kTone ? tone : name;
            result = SMS_PICTURE_OTHER;
            if (n == 0) break;
            if (seen) return SMS_PICTURE_BAD;
            seen = true;
            if (type == kTone)
                content->tone_length = Copy(content->tone, SMS_PICTURE_TONE_MAX, item, n);
            else
                content->name_length = Copy(content->name, SMS_PICTURE_NAME_MAX, item, n);
            break;
        }
        case kPicture:
        case kScreenSaver:
            if (type == kScreenSaver) result = SMS_PICTURE_OTHER;
            if (n < kPictureItemMin) break;
            if (picture) return SMS_PICTURE_BAD;
            picture = ReadPicture(item, n, content);
            break;
        default:
            return result;
        }
    }
    return result;
}
