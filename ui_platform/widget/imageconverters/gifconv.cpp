// The GIF decoder: one frame at a time into 8-bit pixels (RGB 3-3-2), with
// 2048-entry LZW tables and every read bounded by the source's length.
// Only the wanted image's codes are turned into pixels; the others are
// checked code by code, or, once the source has decoded whole, skipped.
#include "gifconv.h"

#include <cstring>

#include "os_mem.h"

namespace {

constexpr std::uint8_t kDisposalBackground = 8;  // disposal bits (flags & 0x1C) of "restore to background"
constexpr std::uint32_t kMaxFrameSize = 0xFFFF;

struct GifContext {
    const std::uint8_t* src;
    std::uint32_t pos;
    std::uint32_t size;
    std::uint8_t screen_flags;
    std::uint8_t prev_disposal;
    std::uint8_t cur_disposal;
    int background;
    int transparent;
    std::uint8_t global_table[GIF_COLOR_TABLE_MAX];
    std::uint8_t local_table[GIF_COLOR_TABLE_MAX];
    std::uint32_t local_size;
    std::uint8_t block[255];
    std::uint16_t left, top, width, height;
    std::uint8_t image_flags;
    std::uint16_t delay;
    std::uint16_t* rows;
    std::uint16_t prefix[GIF_LZW_TABLE_SIZE];
    std::uint8_t suffix[GIF_LZW_TABLE_SIZE];
    std::uint32_t out_count;
    std::uint32_t frame_offset;
    // Kept beside the tables for the wanted frame: each code's string length
    // and first index, the colour of each index (-1: not written) and a
    // string that does not fit in the current row.
    std::uint16_t length[GIF_LZW_TABLE_SIZE];
    std::uint16_t root[GIF_LZW_TABLE_SIZE];
    std::int16_t colour_of[GIF_LZW_TABLE_SIZE / 2];
    std::uint16_t string[GIF_LZW_TABLE_SIZE];
    std::uint32_t images;        // images met, not bounded to 16 bits
    bool ragged;                 // an image's data went on after its end code in the same sub-block
    bool resumed;                // the source decoded whole before: the images before the wanted one are skipped
    bool stop;                   // the wanted image is written: nothing after it counts
};

bool read_byte(GifContext& c, std::uint8_t* b) {
    if (c.pos >= c.size) return false;
    *b = c.src[c.pos++];
    return true;
}

bool read_u16(GifContext& c, std::uint16_t* v) {
    if (c.size - c.pos < 2 || c.pos > c.size) return false;
    *v = static_cast<std::uint16_t>(c.src[c.pos] | c.src[c.pos + 1] << 8);
    c.pos += 2;
    return true;
}

bool skip(GifContext& c, std::uint32_t n) {
    if (c.pos > c.size || c.size - c.pos < n) return false;
    c.pos += n;
    return true;
}

// Skips data sub-blocks up to and including the terminator.
bool skip_sub_blocks(GifContext& c) {
    for (;;) {
        std::uint8_t n;
        if (!read_byte(c, &n)) return false;
        if (n == 0) return true;
        if (!skip(c, n)) return false;
    }
}

bool read_table(GifContext& c, std::uint8_t* table, std::uint32_t entries) {
    if (c.pos > c.size || (c.size - c.pos) / 3 < entries) return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* rgb = c.src + c.pos + 3 * i;
        table[i] = static_cast<std::uint8_t>(gdi_rgb_to_color(GDI_TYPE_RGB332, rgb[0], rgb[1], rgb[2]));
    }
    c.pos += 3 * entries;
    return true;
}

bool graphic_control(GifContext& c) {
    std::uint8_t n;
    if (!read_byte(c, &n)) return false;
    if (n == 0) return true;
    std::uint8_t flags, transparent;
    std::uint16_t delay;
    if (!read_byte(c, &flags) || !read_u16(c, &delay) || !read_byte(c, &transparent)) return false;
    c.delay = delay;
    c.transparent = (flags & 1) ? transparent : -1;
    c.cur_disposal = flags & 0x1C;
    // The rest of the block (a block size above 4), then the sub-blocks.
    if (n > 4 && !skip(c, n - 4u)) return false;
    return skip_sub_blocks(c);
}

bool application(GifContext& c, GIF_PUBLIC* out) {
    std::uint8_t n;
    if (!read_byte(c, &n)) return false;
    if (n == 0) return true;
    if (n < 11 || c.size - c.pos < n || c.pos > c.size) return false;
    const bool netscape = std::memcmp(c.src + c.pos, "NETSCAPE2.0", 11) == 0;
    c.pos += n;
    for (;;) {
        std::uint8_t len;
        if (!read_byte(c, &len)) return false;
        if (len == 0) return true;
        if (c.size - c.pos < len) return false;
        if (netscape && (c.src[c.pos] & 7) == 1 && len >= 3)
            out->loop_count = static_cast<std::uint16_t>(c.src[c.pos + 1] | c.src[c.pos + 2] << 8);
        c.pos += len;
    }
}

// Reads LZW codes least significant bit first across the data sub-blocks.
struct CodeReader {
    GifContext& c;
    std::uint32_t bits = 0;
    std::uint32_t have = 0;
    std::uint32_t left_in_block = 0;
    bool terminated = false;  // a sub-block of length 0 was met

    bool next(std::uint32_t size, std::uint32_t* code) {
        while (have < size) {
            if (left_in_block == 0) {
                std::uint8_t n;
                if (!read_byte(c, &n)) return false;
                if (n == 0) {
                    terminated = true;
                    return false;
                }
                left_in_block = n;
            }
            std::uint8_t b;
            if (!read_byte(c, &b)) return false;
            --left_in_block;
            bits |= static_cast<std::uint32_t>(b) << have;
            have += 8;
        }
        *code = bits & ((1u << size) - 1);
        bits >>= size;
        have -= size;
        return true;
    }
};

// The code stream of an image that is not wanted: only what makes it fail
// counts (a read past the data, a code beyond the next entry, a full table).
bool lzw_check(std::uint32_t min_size, CodeReader& reader) {
    const std::uint32_t clear = 1u << min_size;
    const std::uint32_t end = clear + 1;
    std::uint32_t size = min_size + 1;
    std::uint32_t next = end;
    std::uint32_t prev = clear;
    for (;;) {
        std::uint32_t code;
        if (!reader.next(size, &code)) return false;
        if (code == clear) {
            size = min_size + 1;
            next = end;
            prev = clear;
            continue;
        }
        if (code == end) return true;
        if (code > next) return false;
        if (code == next && (prev == clear || prev == end)) return false;
        prev = code;
        if (++next >= GIF_LZW_TABLE_SIZE) return false;
        if (next == (1u << size) && size < 12) ++size;
    }
}

// The pixels of the wanted image in the order the codes give them: pixel p
// goes to column p mod width of image row p / width (through the row
// table); those past the image's rows are dropped.
struct PixelOut {
    GifContext& c;
    std::uint8_t* base;          // the frame's first pixel
    std::uint32_t stride;
    std::uint8_t* row = nullptr; // the current row's first pixel, null: past the image
    std::uint32_t x = 0;
    std::uint32_t r = 0;

    void start() {
        row = c.width && c.height ? base + (c.top + c.rows[0]) * stride + c.left : nullptr;
    }
    void next_row() {
        x = 0;
        row = ++r < c.height ? base + (c.top + c.rows[r]) * stride + c.left : nullptr;
    }
    void put(std::uint32_t index) {
        if (!row) return;
        const std::int16_t colour = c.colour_of[index];
        if (colour >= 0) row[x] = static_cast<std::uint8_t>(colour);
        if (++x == c.width) next_row();
    }
    // The string of `code` (its first index `root`, `length` indices).
    void put_string(std::uint32_t code, std::uint32_t length) {
        if (!row) return;
        if (c.width - x >= length) {
            std::uint8_t* d = row + x;
            std::uint32_t k = code;
            for (std::uint32_t i = length; i-- > 1;) {
                const std::int16_t colour = c.colour_of[c.suffix[k]];
                if (colour >= 0) d[i] = static_cast<std::uint8_t>(colour);
                k = c.prefix[k];
            }
            const std::int16_t colour = c.colour_of[k];
            if (colour >= 0) d[0] = static_cast<std::uint8_t>(colour);
            x += length;
            if (x == c.width) next_row();
            return;
        }
        std::uint32_t k = code;
        for (std::uint32_t i = length; i-- > 1;) {
            c.string[i] = c.suffix[k];
            k = c.prefix[k];
        }
        c.string[0] = static_cast<std::uint16_t>(k);
        for (std::uint32_t i = 0; i < length && row; ++i) put(c.string[i]);
    }
};

// The code stream of the wanted image, written through the colour tables.
bool lzw_write(GifContext& c, GIF_PUBLIC* out, std::uint32_t min_size, CodeReader& reader) {
    const std::uint32_t clear = 1u << min_size;
    const std::uint32_t end = clear + 1;
    const std::uint8_t* table = c.local_size ? c.local_table : c.global_table;
    for (std::uint32_t i = 0; i < clear; ++i) {
        c.colour_of[i] = static_cast<int>(i) == c.transparent || i >= GIF_COLOR_TABLE_MAX ? -1 : table[i];
        c.suffix[i] = static_cast<std::uint8_t>(i);
        c.length[i] = 1;
        c.root[i] = static_cast<std::uint16_t>(i);
    }
    PixelOut px{c, out->pBitmap + 4, out->nWidth};
    px.start();
    std::uint32_t size = min_size + 1;
    std::uint32_t next = end;
    std::uint32_t prev = clear;
    for (;;) {
        std::uint32_t code;
        if (!reader.next(size, &code)) return false;
        if (code == clear) {
            size = min_size + 1;
            next = end;
            prev = clear;
            continue;
        }
        if (code == end) return true;
        if (code > next) return false;
        if (code == next) {
            // The previous string followed by its own first index.
            if (prev == clear || prev == end) return false;
            const std::uint32_t length = c.length[prev];
            const auto first = static_cast<std::uint8_t>(c.root[prev]);
            px.put_string(prev, length);
            px.put(first);
            c.suffix[next] = first;
            c.prefix[next] = static_cast<std::uint16_t>(prev);
            c.length[next] = static_cast<std::uint16_t>(length + 1);
            c.root[next] = c.root[prev];
        } else {
            px.put_string(code, c.length[code]);
            const auto first = static_cast<std::uint8_t>(c.root[code]);
            c.prefix[next] = static_cast<std::uint16_t>(prev);
            c.suffix[next] = first;
            // The entry of the end code (the first code after a clear) is
            // never a string of its own.
            if (prev != clear) {
                c.length[next] = static_cast<std::uint16_t>(c.length[prev] + 1);
                c.root[next] = c.root[prev];
            }
        }
        prev = code;
        if (++next >= GIF_LZW_TABLE_SIZE) return false;
        if (next == (1u << size) && size < 12) ++size;
    }
}

bool lzw(GifContext& c, GIF_PUBLIC* out, std::uint32_t min_size, bool wanted) {
    CodeReader reader{c};
    const bool ok = wanted ? lzw_write(c, out, min_size, reader) : lzw_check(min_size, reader);
    if (!ok) return false;
    c.transparent = -1;
    if (reader.terminated) return true;
    // The rest of the sub-block the end code came in is data, not the next
    // sub-block's length.
    if (reader.left_in_block != 0) {
        c.ragged = true;
        if (!skip(c, reader.left_in_block)) return false;
    }
    return skip_sub_blocks(c);
}

bool image(GifContext& c, GIF_PUBLIC* out) {
    std::uint8_t flags;
    if (!read_u16(c, &c.left) || !read_u16(c, &c.top) || !read_u16(c, &c.width) || !read_u16(c, &c.height) ||
        !read_byte(c, &flags))
        return false;
    c.image_flags = flags;
    const std::uint32_t sw = out->nWidth, sh = out->nHeight;
    if (c.left >= sw || c.top >= sh || c.width > sw || c.height > sh || c.left + c.width > sw ||
        c.top + c.height > sh)
        return false;
    if (flags & 0x80) {
        c.local_size = 2u << (flags & 7);
        if (!read_table(c, c.local_table, c.local_size)) return false;
    } else {
        c.local_size = 0;
    }
    std::uint8_t min_size;
    if (!read_byte(c, &min_size)) return false;
    if (min_size < 2 || min_size > 10) return false;

    c.out_count = 0;
    c.frame_offset = static_cast<std::uint32_t>(out->nSize) * out->frames_decoded;
    const bool wanted = out->frames_decoded == out->wanted_frame;
    ++out->frames_decoded;
    ++c.images;
    if (!out->pBitmap) return skip_sub_blocks(c);

    if (c.prev_disposal == kDisposalBackground && wanted) std::memset(out->pBitmap + 4, GIF_UNWRITTEN, out->nSize - 4u);
    if (flags & 0x40) {
        std::uint32_t i = 0;
        static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint32_t r = kStart[pass]; r < c.height; r += kStep[pass]) c.rows[i++] = static_cast<std::uint16_t>(r);
    } else {
        for (std::uint32_t r = 0; r < c.height; ++r) c.rows[r] = static_cast<std::uint16_t>(r);
    }
    if (wanted && c.prev_disposal == kDisposalBackground && c.background >= 0 && c.transparent < 0) {
        const std::uint8_t bg = c.global_table[c.background];
        for (std::uint32_t y = c.top; y < c.top + c.height; ++y)
            std::memset(out->pBitmap + 4 + y * sw + c.left, bg, c.width);
    }
    c.prev_disposal = c.cur_disposal;
    c.cur_disposal = 0;
    if (wanted) {
        const std::uint16_t delay = c.delay < GIF_MIN_FRAME_DELAY ? GIF_MIN_FRAME_DELAY : c.delay;
        std::memcpy(out->pBitmap, &delay, sizeof delay);
    }
    c.frame_offset += 4;
    if (c.resumed && !wanted) {
        // Its code stream is known to be good and to end with its last sub-block.
        c.transparent = -1;
        return skip_sub_blocks(c);
    }
    const bool ok = lzw(c, out, min_size, wanted);
    if (c.resumed) c.stop = true;
    return ok;
}

}  // namespace

int gif_decode(const std::uint8_t* src, std::uint32_t size, GIF_PUBLIC* out, std::uint16_t wanted,
               GIF_RESUME* resume) {
    if (!src || !out) return 0;
    const bool resumed = resume && out->pBitmap && resume->src == src && resume->size == size;
    if (resume && !resumed) resume->src = nullptr;
    auto* c = static_cast<GifContext*>(os_block_alloc_no_wait(sizeof(GifContext)));
    if (!c) return 0;
    std::memset(c, 0, sizeof *c);
    c->src = src;
    c->size = size;
    c->background = -1;
    c->transparent = -1;
    c->resumed = resumed;
    out->loop_count = 0;
    out->frames_decoded = 0;
    out->wanted_frame = wanted;

    int result = 0;
    std::uint8_t flags = 0, background = 0, aspect = 0;
    if (size >= 6 && std::memcmp(src, "GIF", 3) == 0) {
        c->pos = 6;
        if (read_u16(*c, &out->nWidth) && read_u16(*c, &out->nHeight) && read_byte(*c, &flags) &&
            read_byte(*c, &background) && read_byte(*c, &aspect)) {
            c->screen_flags = flags;
            bool ok = true;
            if (flags & 0x80) {
                c->background = background;
                ok = read_table(*c, c->global_table, 2u << (flags & 7));
            }
            const std::uint32_t frame = (static_cast<std::uint32_t>(out->nWidth) * out->nHeight + 4 + 3) & ~3u;
            // A frame beyond 16 bits cannot be held.
            if (ok && frame <= kMaxFrameSize) {
                out->nSize = static_cast<std::uint16_t>(frame);
                c->rows = static_cast<std::uint16_t*>(os_block_alloc_no_wait(2u * out->nHeight + 2));
                if (c->rows) {
                    std::memset(c->rows, 0xFF, 2u * out->nHeight);
                    result = 1;
                    for (;;) {
                        if (c->resumed && (c->stop || wanted >= resume->frames)) break;
                        std::uint8_t b;
                        if (!read_byte(*c, &b)) {
                            result = 0;  // no trailer
                            break;
                        }
                        if (b == 0x3B) break;
                        if (b == 0x21) {
                            std::uint8_t label;
                            bool step;
                            if (!read_byte(*c, &label))
                                step = false;
                            else if (label == 0x01)
                                step = skip(*c, 13) && skip_sub_blocks(*c);
                            else if (label == 0xF9)
                                step = graphic_control(*c);
                            else if (label == 0xFF)
                                step = application(*c, out);
                            else
                                step = skip_sub_blocks(*c);
                            result = step ? 1 : 0;
                        } else if (b == 0x2C) {
                            result = image(*c, out) ? 1 : 0;
                        } else {
                            continue;
                        }
                        if (!result) break;
                    }
                    os_block_dealloc(c->rows);
                }
            }
        }
    }
    if (resumed && result == 1) {
        // What the rest of the source gave when it was decoded whole.
        out->frames_decoded = resume->frames;
        out->loop_count = resume->loop_count;
    } else if (resumed) {
        resume->src = nullptr;
    } else if (resume && result == 1 && out->pBitmap && !c->ragged && c->images <= 0xFFFF) {
        *resume = GIF_RESUME{src, size, out->frames_decoded, out->loop_count};
    }
    os_block_dealloc(c);
    return result;
}

std::uint16_t gif_frame_size(const std::uint8_t* src, std::uint32_t size) {
    GIF_PUBLIC out{};
    return gif_decode(src, size, &out, 0) ? out.nSize : 0;
}
