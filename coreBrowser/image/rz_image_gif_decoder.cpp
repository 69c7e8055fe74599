// Reading GIF blocks, the pre-scan, frame decoding with disposal and the
// LZW code stream. Every read checks the data end first.
#include <cstring>

#include "gdi.h"
#include "rz_image_dither.h"
#include "rzx_mem_ujx.h"

namespace {

bool ReadByte(RZ_GIF_Reader_t* r, RZ_Uint8* value) {
    if (r->at >= r->end) return false;
    *value = *r->at++;
    return true;
}

// Little-endian: bytes 2C 01 give 300. Nothing is consumed when fewer than two bytes are left.
bool ReadWord(RZ_GIF_Reader_t* r, RZ_Uint16* value) {
    if (r->end - r->at < 2) return false;
    *value = static_cast<RZ_Uint16>(r->at[0] | r->at[1] << 8);
    r->at += 2;
    return true;
}

bool Skip(RZ_GIF_Reader_t* r, RZ_Uint32 count) {
    // The reader never passes its end, so the difference isn't negative and the cast keeps its
    // value. Comparing lengths also avoids forming a pointer beyond the data.
    if (static_cast<RZ_Uint32>(r->end - r->at) < count) return false;
    r->at += count;
    return true;
}

// Sub-blocks up to and with the zero-length one.
bool SkipSubBlocks(RZ_GIF_Reader_t* r) {
    // Bytes 3 a b c 0 are taken as a block of three, then the terminator. Data that ends before a
    // terminator fails.
    for (;;) {
        RZ_Uint8 size = 0;
        if (!ReadByte(r, &size)) return false;
        if (size == 0) return true;
        if (!Skip(r, size)) return false;
    }
}

// Three bytes for each of 2^(field+1) entries: field 0 gives 6 bytes, field 7 gives 768. The
// callers mask the field to three bits.
RZ_Uint32 TableBytes(RZ_Uint8 sizeField) { return 3u << (sizeField + 1); }

// A colour table read into a new block; 0 past the end, 10 without memory.
RZ_Status_t ReadTable(RZ_GIF_Reader_t* r, RZ_Uint8 sizeField, RZ_Uint8** table) {
    const RZ_Uint32 bytes = TableBytes(sizeField);
    if (static_cast<RZ_Uint32>(r->end - r->at) < bytes) return RZ_STAT_FAILURE;
    // Frames decoded in one Draw can each bring a local table, so the former one is released
    // first. The length was checked before this, which leaves the old table in place when the data
    // is short.
    RZ_Mem_Free(*table);
    *table = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes));
    if (!*table) return RZ_STAT_OUT_OF_MEMORY;
    std::memcpy(*table, r->at, bytes);
    r->at += bytes;
    return RZ_STAT_SUCCESS;
}

// An application extension after its label; the NETSCAPE loop value, when
// there is one, into *loops.
bool ReadApplication(RZ_GIF_Reader_t* r, RZ_Int32* loops) {
    // Kept so that an extension of another application can be skipped from its size byte, as plain
    // sub-blocks.
    const RZ_Uint8* start = r->at;
    RZ_Uint8 size = 0;
    if (!ReadByte(r, &size)) return false;
    if (size == 11 && r->end - r->at >= 11 && std::memcmp(r->at, "NETSCAPE2.0", 11) == 0) {
        r->at += 11;
        RZ_Uint8 block = 0;
        if (!ReadByte(r, &block)) return false;
        if (block == 0) return true;
        const RZ_Uint8* body = r->at;
        if (!Skip(r, block)) return false;
        // Sub-block 3 with bytes 1, 5, 0 gives a loop value of 5. Shorter blocks, or ones with
        // another first byte, leave the caller's value alone.
        if (block >= 3 && body[0] == 1) *loops = body[1] | body[2] << 8;
        return SkipSubBlocks(r);
    }
    r->at = start;
    return SkipSubBlocks(r);
}

// One extension after its introducer: the graphic control read into the
// state, the others skipped.
RZ_Status_t ReadExtension(RZ_GIF_Reader_t* r, RZ_GIF_DecoderState_t* state, RZ_Int32* loops, bool* control) {
    RZ_Uint8 label = 0;
    if (!ReadByte(r, &label)) return RZ_STAT_FAILURE;
    *control = false;
    if (label == 0xF9) {
        if (RZ_GIF_ReadGraphicControl(r, state) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        *control = true;
        return SkipSubBlocks(r) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    }
    if (label == 0xFF) return ReadApplication(r, loops) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    return SkipSubBlocks(r) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// ---- The code stream ----

// Codes least significant bit first across the sub-blocks.
struct CodeReader {
    RZ_GIF_Reader_t* r;
    RZ_Uint32 blockLeft = 0;
    bool ended = false;  // the zero-length block was read
    // The low count bits here have been read but not handed out, the oldest at the bottom. With
    // 3-bit codes, byte 8C gives 4, then 1, and leaves two bits that wait for the next byte.
    RZ_Uint32 bits = 0;
    RZ_Uint32 count = 0;
};

// kEnd is a terminator met with no bits left over; kBrokenCode is one met with too few bits for a
// code; kPastEnd is data that ran out before a terminator.
enum CodeResult { kCode, kEnd, kBrokenCode, kPastEnd };

CodeResult ReadCode(CodeReader* c, RZ_Uint32 size, RZ_Uint32* code) {
    // Codes have at most 12 bits, so at most 11 bits wait when a byte is added, and the resulting
    // 19 fit in the 32.
    while (c->count < size) {
        if (c->ended) return c->count ? kBrokenCode : kEnd;
        if (c->blockLeft == 0) {
            RZ_Uint8 block = 0;
            if (!ReadByte(c->r, &block)) return kPastEnd;
            if (block == 0) {
                c->ended = true;
                continue;
            }
            c->blockLeft = block;
        }
        RZ_Uint8 byte = 0;
        if (!ReadByte(c->r, &byte)) return kPastEnd;
        --c->blockLeft;
        c->bits |= static_cast<RZ_Uint32>(byte) << c->count;
        c->count += 8;
    }
    *code = c->bits & ((1u << size) - 1);
    c->bits >>= size;
    c->count -= size;
    return kCode;
}

constexpr RZ_Uint32 kTableEntries = 4096;

// Each string is a chain: the entry's last pixel in suffix and the code of the rest in prefix,
// down to a code below the clear code, which is its own pixel. The string's first pixel is kept as
// well, so that building a new entry needs no walk to find it.
struct CodeTable {
    RZ_Uint16 prefix[kTableEntries];
    RZ_Uint8 suffix[kTableEntries];
    RZ_Uint8 first[kTableEntries];
    // A prefix is always an older entry, so a walk visits no entry twice; the extra slot makes
    // room for the pixel added when a code isn't in the table yet.
    RZ_Uint8 stack[kTableEntries + 1];
};

// The code stream into any writer with Put(index), inlined for the
// decoder's own writers.
template <class Sink>
RZ_Status_t LzwDecode(RZ_GIF_Reader_t* reader, Sink* sink) {
    RZ_Uint8 minimum = 0;
    if (!ReadByte(reader, &minimum)) return RZ_STAT_FAILURE;
    if (minimum < 1 || minimum > 8) return RZ_STAT_FAILURE;
    auto* t = static_cast<CodeTable*>(RZ_Mem_Malloc(sizeof(CodeTable)));
    if (!t) return RZ_STAT_OUT_OF_MEMORY;
    // For a minimum of 2, pixels are codes 0 to 3, clear is 4, end is 5 and strings start at 6;
    // codes begin 3 bits wide, with 8 as the limit.
    const RZ_Uint32 clear = 1u << minimum, end = clear + 1, firstFree = clear + 2;
    for (RZ_Uint32 i = 0; i < clear; ++i) {
        t->suffix[i] = static_cast<RZ_Uint8>(i);
        t->first[i] = static_cast<RZ_Uint8>(i);
    }
    RZ_Uint32 size = minimum + 1u, limit = 1u << size, next = firstFree;
    RZ_Int32 previous = -1;
    CodeReader c{reader};
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (;;) {
        RZ_Uint32 code = 0;
        const CodeResult got = ReadCode(&c, size, &code);
        if (got == kEnd) break;
        if (got != kCode) {
            status = RZ_STAT_FAILURE;
            break;
        }
        if (code == end) break;
        if (code == clear) {
            size = minimum + 1u;
            limit = 1u << size;
            // Old entries need no wiping: a code above next is refused, so they can't be reached
            // until they are written again.
            next = firstFree;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // The first code after a clear is a pixel of its own.
            if (code >= firstFree) code = 0;
            sink->Put(static_cast<RZ_Uint8>(code));
            previous = static_cast<RZ_Int32>(code);
            // With a minimum code size of 1 the first free code is the
            // limit already.
            if (next >= limit && size < 12) {
                ++size;
                limit <<= 1;
            }
            continue;
        }
        RZ_Uint32 walk = 0;
        RZ_Uint32 depth = 0;
        RZ_Uint8 firstPixel = 0;
        if (code < next) {
            walk = code;
        } else if (code == next) {
            // The previous string and its own first pixel.
            t->stack[depth++] = t->first[previous];
            // If the previous string is 1 2, the code stands for 1 2 1: the last pixel is stacked
            // first, then the previous string is walked from its end.
            walk = static_cast<RZ_Uint32>(previous);
        } else {
            status = RZ_STAT_FAILURE;
            break;
        }
        while (walk >= firstFree) {
            t->stack[depth++] = t->suffix[walk];
            walk = t->prefix[walk];
        }
        t->stack[depth++] = static_cast<RZ_Uint8>(walk);
        firstPixel = static_cast<RZ_Uint8>(walk);
        while (depth) sink->Put(t->stack[--depth]);
        // The new entry is the previous string plus the first pixel of this one. Once the table is
        // full nothing is added and codes stay 12 bits wide until a clear code.
        if (next < kTableEntries) {
            t->prefix[next] = static_cast<RZ_Uint16>(previous);
            t->suffix[next] = firstPixel;
            t->first[next] = t->first[previous];
            ++next;
        }
        // With a minimum of 2, adding entries 6 and 7 brings next to 8, so the following code is
        // read with 4 bits and the limit becomes 16.
        if (next >= limit && size < 12) {
            ++size;
            limit <<= 1;
        }
        previous = static_cast<RZ_Int32>(code);
    }
    RZ_Mem_Free(t);
    if (status != RZ_STAT_SUCCESS) return status;
    // The rest of the sub-blocks.
    if (!c.ended && (!Skip(reader, c.blockLeft) || !SkipSubBlocks(reader))) return RZ_STAT_FAILURE;
    return RZ_STAT_SUCCESS;
}

// ---- Pixel writers ----

// Walks the frame's pixels in code-stream order: decoded row, column, and
// the output row from the row table.
struct FrameWalk {
    RZ_GIF_DecoderState_t* state;
    const RZ_Uint16* rows;
    RZ_Uint32 column = 0;
    RZ_Uint32 row = 0;  // decoded row
    // Pixels beyond the frame's last row are dropped by the writers through this test, so an
    // overlong code stream can't write past the frame.
    bool done() const { return row >= state->frameHeight; }
    void step() {
        // The width is never 0 here, as the image descriptor refuses it; otherwise this equality
        // would not be met.
        if (++column == state->frameWidth) {
            column = 0;
            ++row;
        }
    }
};

struct Writer8;
void Put8(Writer8* w, RZ_Uint8 index);
struct Writer8 : FrameWalk {
    RZ_Uint8 colours[256];
    void Put(RZ_Uint8 index) { Put8(this, index); }
};

inline void Put8(Writer8* w, RZ_Uint8 index) {
    if (w->done()) return;
    RZ_GIF_DecoderState_t* s = w->state;
    // A transparent pixel writes nothing and so keeps what the buffer holds, but the walk must
    // still step past it.
    if (!(s->transparency && index == s->transparentIndex)) {
        const RZ_Uint32 y = w->rows[w->row] + s->frameTop;
        const RZ_Uint32 x = w->column + s->frameLeft;
        if (y < s->screenHeight && x < s->screenWidth)
            s->frameBuffer[y * s->screenWidth + x] = w->colours[index];
    }
    w->step();
}

struct Writer1;
void Put1(Writer1* w, RZ_Uint8 index);
struct Writer1 : FrameWalk {
    const RZ_Uint8* luminance;
    RZ_Uint32 stride;
    void Put(RZ_Uint8 index) { Put1(this, index); }
};

inline void Put1(Writer1* w, RZ_Uint8 index) {
    if (w->done()) return;
    RZ_GIF_DecoderState_t* s = w->state;
    if (!(s->transparency && index == s->transparentIndex)) {
        const RZ_Uint32 frameRow = w->rows[w->row];
        const RZ_Uint32 y = frameRow + s->frameTop;
        const RZ_Uint32 x = w->column + s->frameLeft;
        if (y < s->screenHeight && x < s->screenWidth) {
            RZ_Uint8& byte = s->frameBuffer[y * w->stride + x / 8];
            // The leftmost pixel is the top bit: x = 10 is byte 1, mask 20 hex.
            const RZ_Uint8 mask = static_cast<RZ_Uint8>(0x80u >> (x & 7));
            // The threshold goes by the output row, not the decoded one, so an interlaced frame
            // gets the same pattern as a plain one.
            if (RZ_GIF_DitherPixel(w->luminance[index], static_cast<RZ_Uint16>(frameRow),
                                   static_cast<RZ_Uint16>(w->column)))
                byte |= mask;
            else
                byte = static_cast<RZ_Uint8>(byte & ~mask);
        }
    }
    w->step();
}

struct Counter;
void PutCount(Counter* w, RZ_Uint8 index);
struct Counter : FrameWalk {
    const RZ_Uint8* luminance;
    RZ_Uint32* histogram;
    void Put(RZ_Uint8 index) { PutCount(this, index); }
};

inline void PutCount(Counter* w, RZ_Uint8 index) {
    if (w->done()) return;
    // Transparent pixels are counted as well, under the 255 that the luminance table gives their
    // index.
    ++w->histogram[w->luminance[index]];
    w->step();
}

RZ_Uint32 Stride1(const RZ_GIF_DecoderState_t* s) { return (s->screenWidth + 7u) / 8u; }

// Both sides are below 32767, as the screen descriptor demands, so the product fits in 32 bits.
RZ_Uint32 BufferBytes(const RZ_GIF_DecoderState_t* s, RZ_Uint8 bits) {
    return (bits == 1 ? Stride1(s) : s->screenWidth) * static_cast<RZ_Uint32>(s->screenHeight);
}

// The disposal step, once at the first frame after creation or an Advance.
void BeginFrame(RZ_GIF_DecoderState_t* s) {
    // The rectangle in the state is still the previous frame's, so this has to run before the new
    // image descriptor is read.
    if (s->previousDisposal == 2) RZ_GIF_FillWhite(s, s->frameLeft, s->frameTop, s->frameWidth, s->frameHeight);
    // By now disposal holds the new frame's own value, from the graphic control before it, which
    // takes effect one frame later. Clearing it gives 0 to a following frame that has no graphic
    // control.
    s->previousDisposal = s->disposal;
    s->disposal = 0;
    s->newFrame = 0;
}

RZ_Status_t DecodeImageData8(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* s, const RZ_Uint16* rows) {
    if (!s->palette) return RZ_STAT_FAILURE;
    Writer8 w;
    w.state = s;
    w.rows = rows;
    const RZ_Uint32 entries = s->paletteSize / 3u;
    for (RZ_Uint32 i = 0; i < 256; ++i) {
        const RZ_Uint8* c = s->palette + 3 * (i < entries ? i : 0);
        w.colours[i] = static_cast<RZ_Uint8>(gdi_rgb_to_color(GDI_TYPE_RGB332, c[0], c[1], c[2]));
    }
    return LzwDecode(reader, &w);
}

}  // namespace

// ---- Blocks ----

RZ_GIF_DecoderState_t* RZ_GIF_NewState(const RZ_Uint8* end) {
    auto* state = static_cast<RZ_GIF_DecoderState_t*>(RZ_Mem_Malloc(sizeof(RZ_GIF_DecoderState_t)));
    if (!state) return nullptr;
    std::memset(state, 0, sizeof *state);
    state->newFrame = 1;
    state->dataEnd = end;
    return state;
}

void RZ_GIF_FreeTables(RZ_GIF_DecoderState_t* state) {
    RZ_Mem_Free(state->globalTable);
    RZ_Mem_Free(state->localTable);
    state->globalTable = nullptr;
    state->localTable = nullptr;
    state->palette = nullptr;
    state->paletteSize = 0;
}

void RZ_GIF_FreeState(RZ_GIF_DecoderState_t* state) {
    if (!state) return;
    RZ_GIF_FreeTables(state);
    RZ_Mem_Free(state->frameBuffer);
    RZ_Mem_Free(state);
}

RZ_Status_t RZ_GIF_ReadScreenDescriptor(RZ_GIF_Reader_t* r, RZ_GIF_DecoderState_t* s) {
    RZ_Uint16 width = 0, height = 0;
    RZ_Uint8 packed = 0, background = 0, aspect = 0;
    if (!ReadWord(r, &width) || !ReadWord(r, &height) || !ReadByte(r, &packed) || !ReadByte(r, &background) ||
        !ReadByte(r, &aspect))
        return RZ_STAT_FAILURE;
    if (width == 0 || height == 0 || width >= 0x7FFF || height >= 0x7FFF) return RZ_STAT_FAILURE;
    s->screenWidth = width;
    s->screenHeight = height;
    // The flags keep their bit in place, 80 hex rather than 1, so test them against zero.
    s->globalTableFlag = packed & 0x80;
    s->colourResolution = static_cast<RZ_Uint8>(((packed >> 4) & 7) + 1);
    s->sortFlag = packed & 8;
    s->globalTableSize = packed & 7;
    s->backgroundIndex = background;
    s->aspectRatio = aspect;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_GIF_ReadImageDescriptor(RZ_GIF_Reader_t* r, RZ_GIF_DecoderState_t* s) {
    RZ_Uint16 left = 0, top = 0, width = 0, height = 0;
    RZ_Uint8 packed = 0;
    if (!ReadWord(r, &left) || !ReadWord(r, &top) || !ReadWord(r, &width) || !ReadWord(r, &height) ||
        !ReadByte(r, &packed))
        return RZ_STAT_FAILURE;
    // The frame must lie wholly inside the screen. The sums are taken in 32 bits, so a left of
    // 65535 can't wrap round to a small number.
    if (width == 0 || height == 0 || width > s->screenWidth || height > s->screenHeight ||
        static_cast<RZ_Uint32>(left) + width > s->screenWidth || static_cast<RZ_Uint32>(top) + height > s->screenHeight)
        return RZ_STAT_FAILURE;
    s->frameLeft = left;
    s->frameTop = top;
    s->frameWidth = width;
    s->frameHeight = height;
    s->localTableFlag = packed & 0x80;
    s->interlaceFlag = packed & 0x40;
    s->localSortFlag = packed & 0x20;
    s->localTableSize = packed & 7;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_GIF_ReadGraphicControl(RZ_GIF_Reader_t* r, RZ_GIF_DecoderState_t* s) {
    RZ_Uint8 size = 0, packed = 0, transparent = 0;
    RZ_Uint16 delay = 0;
    if (!ReadByte(r, &size) || size != 4) return RZ_STAT_FAILURE;
    if (!ReadByte(r, &packed) || !ReadWord(r, &delay) || !ReadByte(r, &transparent)) return RZ_STAT_FAILURE;
    s->disposal = (packed >> 2) & 7;
    s->userInput = (packed >> 1) & 1;
    s->transparency = packed & 1;
    // The file counts hundredths of a second: 10 is raised to 35 and stored as 350 ms, 50 becomes
    // 500, and 6554 or more is held at 65535, since ten times that overflows 16 bits. After a
    // graphic control the delay is therefore never 0.
    if (delay < 35) delay = 35;
    s->delay = static_cast<RZ_Uint16>(delay > 6553 ? 65535 : delay * 10);
    s->transparentIndex = transparent;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_GIF_PreScan(const RZ_Uint8* data, RZ_Uint32 length, RZ_GIF_DecoderState_t* s, RZ_GIF_Scan_t* scan) {
    RZ_GIF_Reader_t r{data, data + length};
    scan->frameCount = 0;
    scan->lastDelay = 0;
    scan->loops = -1;
    if (!Skip(&r, 6) || RZ_GIF_ReadScreenDescriptor(&r, s) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (s->globalTableFlag && !Skip(&r, TableBytes(s->globalTableSize))) return RZ_STAT_FAILURE;
    // The extensions read here must not reach the first Draw's frames.
    const RZ_GIF_DecoderState_t kept = *s;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (;;) {
        RZ_Uint8 introducer = 0;
        if (!ReadByte(&r, &introducer)) {
            status = RZ_STAT_FAILURE;
            break;
        }
        if (introducer == 0x3B) break;
        if (introducer == 0x2C) {
            // The minimum code size byte and the code stream are stepped over without decoding, so
            // errors in the codes come to light in Draw.
            if (RZ_GIF_ReadImageDescriptor(&r, s) != RZ_STAT_SUCCESS ||
                (s->localTableFlag && !Skip(&r, TableBytes(s->localTableSize))) || !Skip(&r, 1) ||
                !SkipSubBlocks(&r)) {
                status = RZ_STAT_FAILURE;
                break;
            }
            ++scan->frameCount;
        } else if (introducer == 0x21) {
            bool control = false;
            if (ReadExtension(&r, s, &scan->loops, &control) != RZ_STAT_SUCCESS) {
                status = RZ_STAT_FAILURE;
                break;
            }
            if (control) scan->lastDelay = s->delay;
        }
    }
    *s = kept;
    return status;
}

void RZ_GIF_MakeRowTable(RZ_Uint16 height, RZ_Bool interlaced, RZ_Uint16* rows) {
    if (!interlaced) {
        for (RZ_Uint16 y = 0; y < height; ++y) rows[y] = y;
        return;
    }
    // Ten rows come in the order 0 8, 4, 2 6, 1 3 5 7 9. The passes cover each row once, so the
    // table is filled exactly to height.
    static const RZ_Uint8 kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    RZ_Uint32 n = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (RZ_Uint32 y = kFirst[pass]; y < height; y += kStep[pass]) rows[n++] = static_cast<RZ_Uint16>(y);
}

void RZ_GIF_FillWhite(RZ_GIF_DecoderState_t* s, RZ_Uint16 left, RZ_Uint16 top, RZ_Uint16 width, RZ_Uint16 height) {
    // An Advance may come before the first Draw has made a buffer.
    if (!s->frameBuffer) return;
    const RZ_Uint32 right = left + width < s->screenWidth ? left + width : s->screenWidth;
    const RZ_Uint32 bottom = top + height < s->screenHeight ? top + height : s->screenHeight;
    for (RZ_Uint32 y = top; y < bottom; ++y) {
        if (s->bufferBits == 8) {
            if (right > left) std::memset(s->frameBuffer + y * s->screenWidth + left, 0xFF, right - left);
            continue;
        }
        RZ_Uint8* row = s->frameBuffer + y * Stride1(s);
        // White is a set bit here, as in the 1-bit writer.
        for (RZ_Uint32 x = left; x < right; ++x) row[x / 8] = static_cast<RZ_Uint8>(row[x / 8] | 0x80u >> (x & 7));
    }
}

RZ_Status_t RZ_GIF_LzwDecode(RZ_GIF_Reader_t* reader, RZ_GIF_PixelSink_t* sink) {
    struct Through {
        RZ_GIF_PixelSink_t* sink;
        void Put(RZ_Uint8 index) { sink->put(sink, index); }
    } through{sink};
    return LzwDecode(reader, &through);
}

// ---- Frames ----

RZ_Status_t RZ_GIF_DecodeFrame(RZ_ImageCH_GIF_t* image) {
    RZ_GIF_DecoderState_t* s = image->state;
    RZ_GIF_Reader_t r{image->data, s->dataEnd};
    // The header is read anew on each call, because Draw frees the colour tables afterwards.
    if (!Skip(&r, 6) || RZ_GIF_ReadScreenDescriptor(&r, s) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (s->globalTableFlag) {
        const RZ_Status_t status = ReadTable(&r, s->globalTableSize, &s->globalTable);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // At the data start, reading goes on right after the header; any other position is jumped to,
    // with the header's table already loaded.
    if (image->current && image->current != image->data) {
        if (image->current < image->data || image->current > s->dataEnd) return RZ_STAT_FAILURE;
        r.at = image->current;
    }
    // A frame buffer of the depth drawn now; one made for another depth is
    // made anew.
    if (s->frameBuffer && s->bufferBits != s->outputBits) {
        RZ_Mem_Free(s->frameBuffer);
        s->frameBuffer = nullptr;
    }
    if (!s->frameBuffer) {
        const RZ_Uint32 bytes = BufferBytes(s, s->outputBits);
        s->frameBuffer = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes));
        if (!s->frameBuffer) return RZ_STAT_OUT_OF_MEMORY;
        std::memset(s->frameBuffer, 0xFF, bytes);
        s->bufferBits = s->outputBits;
        s->rowsPacked = 1;
    }
    for (;;) {
        const RZ_Uint8* at = r.at;
        RZ_Uint8 introducer = 0;
        // Running out of frames isn't an error: the buffer is shown as it stands.
        if (!ReadByte(&r, &introducer) || introducer == 0x3B) return RZ_STAT_SUCCESS;
        if (introducer == 0x21) {
            RZ_Int32 loops = -1;
            bool control = false;
            if (ReadExtension(&r, s, &loops, &control) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
            // The frame's own delay replaces the one the scan found, so the delay slot answers for
            // the frame shown.
            if (control && s->delay) image->super.frameDelay = s->delay;
            continue;
        }
        if (introducer != 0x2C) continue;
        // Marks the descriptor, past the extensions, so a repeated Draw decodes this frame again
        // without reading its graphic control twice.
        image->current = at;
        if (s->newFrame) BeginFrame(s);
        if (RZ_GIF_ReadImageDescriptor(&r, s) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (s->localTableFlag) {
            const RZ_Status_t status = ReadTable(&r, s->localTableSize, &s->localTable);
            if (status != RZ_STAT_SUCCESS) return status;
            s->palette = s->localTable;
            s->paletteSize = static_cast<RZ_Uint16>(TableBytes(s->localTableSize));
        } else {
            // Without any table the palette is null, which both depth decoders refuse.
            s->palette = s->globalTableFlag ? s->globalTable : nullptr;
            s->paletteSize = s->globalTableFlag ? static_cast<RZ_Uint16>(TableBytes(s->globalTableSize)) : 0;
        }
        auto* rows = static_cast<RZ_Uint16*>(RZ_Mem_Malloc(sizeof(RZ_Uint16) * s->frameHeight));
        if (!rows) return RZ_STAT_OUT_OF_MEMORY;
        RZ_GIF_MakeRowTable(s->frameHeight, s->interlaceFlag != 0, rows);
        const RZ_Status_t status =
            s->outputBits == 1 ? RZ_GIF_DecodeImageData1(&r, s, rows) : DecodeImageData8(&r, s, rows);
        RZ_Mem_Free(rows);
        if (status != RZ_STAT_SUCCESS) return status;
        // The delay stays set from the last graphic control. On the first pass, frames ahead of
        // any graphic control have none and are laid over each other in this loop; otherwise
        // decoding stops here, and next is where Advance will go on.
        if (s->delay) {
            image->next = r.at;
            return RZ_STAT_SUCCESS;
        }
    }
}

// ---- The 1-bit frame (its writers are the decoder's) ----

RZ_Status_t RZ_GIF_DecodeImageData1(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* s, const RZ_Uint16* rows) {
    RZ_Uint8 luminance[256];
    RZ_Uint16 entries = 0;
    const RZ_Status_t made = RZ_GIF_MakeLuminanceTable(s, luminance, &entries);
    if (made != RZ_STAT_SUCCESS) return made;
    auto* histogram = static_cast<RZ_Uint32*>(RZ_Mem_Malloc(256 * sizeof(RZ_Uint32)));
    if (!histogram) return RZ_STAT_OUT_OF_MEMORY;
    std::memset(histogram, 0, 256 * sizeof(RZ_Uint32));
    Counter counter;
    counter.state = s;
    counter.rows = rows;
    counter.luminance = luminance;
    counter.histogram = histogram;
    // The histogram pass runs on a copy, so the reader still stands at the code stream for the
    // second pass, which draws and moves it past the frame.
    RZ_GIF_Reader_t again = *reader;
    RZ_Status_t status = LzwDecode(&again, &counter);
    if (status == RZ_STAT_SUCCESS) {
        RZ_GIF_StretchLuminance(s, histogram, luminance, entries);
        // Indexes past the palette draw as its first entry.
        for (RZ_Uint32 i = entries; i < 256; ++i) luminance[i] = luminance[0];
    }
    // Freed before the status is looked at, so a malformed stream doesn't leak it.
    RZ_Mem_Free(histogram);
    if (status != RZ_STAT_SUCCESS) return status;
    Writer1 w;
    w.state = s;
    w.rows = rows;
    w.luminance = luminance;
    w.stride = Stride1(s);
    return LzwDecode(reader, &w);
}
