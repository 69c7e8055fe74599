// Records of the bitmap widgets' image converters: the decoder output
// record, the image detection record, the bitmap draw record and the
// animation sets of the bitmap definitions.
#pragma once

#include <cstdint>

// A decoder's output: the picture's size and facts, and the frame bitmap it
// writes (a 4-byte frame header, then the pixels). pBitmap null: only
// measure.
struct GIF_PUBLIC {
    std::uint16_t nWidth;
    std::uint16_t nHeight;
    std::uint16_t loop_count;      // NETSCAPE2.0 loops, else 0
    std::uint16_t frames_decoded;
    std::uint16_t nSize;           // the frame size in bytes
    std::uint16_t wanted_frame;
    std::uint8_t* pBitmap;
};

constexpr std::uint32_t GIF_COLOR_TABLE_MAX = 256;
constexpr std::uint32_t GIF_LZW_TABLE_SIZE = 2048;
constexpr std::uint16_t GIF_MIN_FRAME_DELAY = 10;
constexpr std::uint8_t GIF_UNWRITTEN = 0xFF;  // a pixel no frame has written

// Format classes of the detection record.
constexpr std::uint8_t IMAGE_CLASS_OWN = 1;     // GIF or WBMP, decoded by the converters here
constexpr std::uint8_t IMAGE_CLASS_ENGINE = 2;  // converted by the image engine

struct IMAGE_DETECT_REC {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t frame_count;
    std::uint16_t loop_count;
    std::uint8_t format_class;
    std::uint8_t recognised;
    std::uint8_t detector_kind;
};

struct IMAGE_DESC {
    std::uint8_t* buffer;
    std::uint16_t width;
    std::uint16_t height;
};

// Formats of a bitmap draw.
constexpr std::uint8_t BITMAP_FORMAT_WBMP = 0;
constexpr std::uint8_t BITMAP_FORMAT_GIF = 1;
constexpr std::uint8_t BITMAP_FORMAT_ENGINE = 2;

struct BITMAP_DRAW_REC {
    const IMAGE_DESC* image;
    std::uint8_t format;
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t src_x;
    std::uint16_t src_y;
    std::uint16_t src_width;
    std::uint16_t src_height;
    std::uint8_t mode;
};

// An animation set of the bitmap definitions: a 32-byte head, then `count`
// frames of `frame_size` bytes each (a 4-byte frame header, the pixels).
struct ANIM_SET {
    std::uint8_t reserved[20];
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t count;
    std::uint16_t spare;
    std::uint32_t frame_size;
};
static_assert(sizeof(ANIM_SET) <= 32);
constexpr std::uint32_t ANIM_SET_HEAD = 32;
