// Table-driven unpacking and packing of the SIM server's KMF messages.
#include "sim_unpack_msg.h"

#include <algorithm>
#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

constexpr std::size_t kHdr = sizeof(sim_msg_hdr);

std::uint32_t Round4(std::uint32_t n) { return (n + 3u) & ~3u; }

// ---- Byte order ----
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, static_cast<std::uint16_t>(v >> 16));
    PutBe16(p + 2, static_cast<std::uint16_t>(v));
}
// Swaps a 16-bit (32-bit) field in place between wire and host order.
void Swap16At(std::uint8_t* p) { sim_put16(p, Be16(p)); }
void Swap16BackAt(std::uint8_t* p) { PutBe16(p, sim_get16(p)); }
void Swap32At(std::uint8_t* p) { sim_put32(p, Be32(p)); }
void Swap32BackAt(std::uint8_t* p) { PutBe32(p, sim_get32(p)); }

// A zero-terminated UCS-2 string in [p, end) swapped in place, to its
// terminator or the end.
void SwapStringInPlace(std::uint8_t* p, const std::uint8_t* end) {
    for (; p + 2 <= end; p += 2) {
        std::swap(p[0], p[1]);
        if (p[0] == 0 && p[1] == 0) return;
    }
}
// Units of the string at p within [p, end) including its terminator (all of
// them when there is none).
std::uint16_t StringUnits(const std::uint8_t* p, const std::uint8_t* end) {
    std::uint16_t n = 0;
    for (; p + 2 <= end; p += 2) {
        ++n;
        if (p[0] == 0 && p[1] == 0) break;
    }
    return n;
}

// Copies a UCS-2 string of at most `src_units` units (its terminator ends it
// sooner) into a field of `dst_units` units, swapping the bytes of each
// unit; the field is always terminated. Returns the units copied including
// the terminator.
std::uint16_t CopySwapped(std::uint8_t* dst, std::size_t dst_units, const std::uint8_t* src, std::size_t src_units) {
    if (dst_units == 0) return 0;
    std::size_t n = 0;
    while (n + 1 < dst_units && n < src_units) {
        const std::uint8_t a = src[2 * n], b = src[2 * n + 1];
        if (a == 0 && b == 0) break;
        dst[2 * n] = b;
        dst[2 * n + 1] = a;
        ++n;
    }
    dst[2 * n] = 0;
    dst[2 * n + 1] = 0;
    return static_cast<std::uint16_t>(n + 1);
}

// ---- Images and nodes ----
sim_msg_hdr* NewBlock(std::uint32_t payload) {
    auto* h = static_cast<sim_msg_hdr*>(os_block_alloc(static_cast<std::uint32_t>(kHdr + payload)));
    if (!h) return nullptr;
    std::memset(h, 0, kHdr + payload);
    return h;
}

std::uint16_t NodeId(const std::uint8_t* node) { return sim_get16(node); }
std::uint16_t NodeSize(const std::uint8_t* node) { return sim_get16(node + 2); }
void NodeSizeSet(std::uint8_t* node, std::uint16_t size) { sim_put16(node + 2, size); }

sim_msg_hdr* ImageOf(sim_msg_hdr* node) {
    sim_msg_hdr* h = node;
    while (h && !h->head) h = h->prev;
    return h;
}

// ---- Sub-block converters ----
// Unpack: (node or null, wire sub-block, wire length) -> the node (maybe a
// new one; the given one is freed when replaced). Pack: (node, destination
// of the sub-block, room there) -> the wire length written.
using SbUnpack = std::uint8_t* (*)(std::uint8_t* node, const std::uint8_t* wire, std::uint16_t length);
using SbPack = std::uint16_t (*)(const std::uint8_t* node, std::uint8_t* out, std::uint32_t room);

// Reads of the wire sub-block that stay inside its length.
std::uint16_t W16(const std::uint8_t* w, std::uint16_t len, std::uint16_t at) {
    return at + 2u <= len ? Be16(w + at) : 0;
}
std::uint8_t W8(const std::uint8_t* w, std::uint16_t len, std::uint16_t at) { return at < len ? w[at] : 0; }

std::uint8_t* Replace(std::uint8_t* node, std::uint16_t size) {
    std::uint8_t* fresh = sim_sb_alloc(size);
    if (!fresh) return node;
    if (node) {
        sim_put16(fresh, NodeId(node));
        os_block_dealloc(sim_msg_header(node));
    }
    return fresh;
}

// The capacity in units of a string field from `at` to `end` of a node.
std::size_t Units(std::uint16_t at, std::uint16_t end) { return end > at ? (end - at) / 2u : 0; }

// Two strings: value at 4, lengths at 6 and 7, string 1 at 8, string 2 at 110.
constexpr std::uint16_t kTwoStr2 = 110;
std::uint8_t* UnTwoStrings(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    sim_put16(n + 4, W16(w, len, 4));
    const std::uint8_t l1 = W8(w, len, 6), l2 = W8(w, len, 7);
    n[6] = l1;
    n[7] = l2;
    const std::size_t wire_units = len > 8 ? (len - 8u) / 2u : 0;
    CopySwapped(n + 8, Units(8, kTwoStr2), w + 8, std::min<std::size_t>(l1, wire_units));
    const std::size_t off2 = 8u + 2u * l1;
    if (off2 < len) {
        CopySwapped(n + kTwoStr2, Units(kTwoStr2, NodeSize(n)), w + off2, std::min<std::size_t>(l2, (len - off2) / 2u));
    }
    return n;
}
std::uint16_t PkTwoStrings(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    PutBe16(o + 4, sim_get16(n + 4));
    const std::uint8_t* end = n + NodeSize(n);
    const std::uint16_t c1 = CopySwapped(o + 8, Units(8, kTwoStr2), n + 8, StringUnits(n + 8, n + kTwoStr2));
    const std::uint16_t c2 =
        CopySwapped(o + 8 + 2 * c1, Units(kTwoStr2, NodeSize(n)), n + kTwoStr2, StringUnits(n + kTwoStr2, end));
    o[6] = static_cast<std::uint8_t>(c1);
    o[7] = static_cast<std::uint8_t>(c2);
    return static_cast<std::uint16_t>(8 + 2 * (c1 + c2));
}

// One string: value at 4, length at 6, 0 at 7, string at 8.
std::uint8_t* UnOneString(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    sim_put16(n + 4, W16(w, len, 4));
    n[6] = W8(w, len, 6);
    n[7] = 0;
    const std::size_t wire_units = len > 8 ? (len - 8u) / 2u : 0;
    CopySwapped(n + 8, Units(8, NodeSize(n)), w + 8, std::min<std::size_t>(n[6], wire_units));
    return n;
}
std::uint16_t PkOneString(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    PutBe16(o + 4, sim_get16(n + 4));
    const std::uint16_t c = CopySwapped(o + 8, Units(8, NodeSize(n)), n + 8, StringUnits(n + 8, n + NodeSize(n)));
    o[6] = static_cast<std::uint8_t>(c);
    o[7] = 0;
    return static_cast<std::uint16_t>(8 + 2 * c);
}

// String with two bytes: bytes at 4 and 5, string at 8.
constexpr std::uint16_t kStrBytesSize = 59;
std::uint8_t* UnStrBytes(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    n[4] = W8(w, len, 4);
    n[5] = W8(w, len, 5);
    const std::size_t wire_units = len > 8 ? (len - 8u) / 2u : 0;
    CopySwapped(n + 8, Units(8, kStrBytesSize), w + 8, wire_units);
    return n;
}
std::uint16_t PkStrBytes(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    o[4] = n[4];
    o[5] = n[5];
    const std::uint16_t c = CopySwapped(o + 8, Units(8, kStrBytesSize), n + 8, StringUnits(n + 8, n + kStrBytesSize));
    return static_cast<std::uint16_t>(8 + 2 * c);
}

std::uint8_t* UnOne16(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    sim_put16(n + 4, W16(w, len, 4));
    return n;
}
std::uint16_t PkOne16(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    PutBe16(o + 4, sim_get16(n + 4));
    return 8;
}
std::uint8_t* UnTwo16(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    sim_put16(n + 4, W16(w, len, 4));
    sim_put16(n + 6, W16(w, len, 6));
    return n;
}
std::uint16_t PkTwo16(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    PutBe16(o + 4, sim_get16(n + 4));
    PutBe16(o + 6, sim_get16(n + 6));
    return 8;
}
std::uint8_t* UnOne32(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    sim_put32(n + 4, len >= 8 ? Be32(w + 4) : 0);
    return n;
}
std::uint16_t PkOne32(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    PutBe32(o + 4, sim_get32(n + 4));
    return 8;
}

// Record of 24: bytes 4..8, 0 at 9, 16-bit at 10 and 12, bytes 14..16, 0 at
// 17, 16-bit at 18 and 20, byte 22.
constexpr std::uint16_t kRec24Bytes[] = {4, 5, 6, 7, 8, 14, 15, 16, 22};
constexpr std::uint16_t kRec24Words[] = {10, 12, 18, 20};
std::uint8_t* UnRecord24(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    for (std::uint16_t at : kRec24Bytes) n[at] = W8(w, len, at);
    for (std::uint16_t at : kRec24Words) sim_put16(n + at, W16(w, len, at));
    n[9] = 0;
    n[17] = 0;
    return n;
}
std::uint16_t PkRecord24(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    for (std::uint16_t at : kRec24Bytes) o[at] = n[at];
    for (std::uint16_t at : kRec24Words) PutBe16(o + at, sim_get16(n + at));
    return 24;
}

std::uint8_t* UnEleven16(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    for (std::uint16_t at = 4; at <= 24; at += 2) sim_put16(n + at, W16(w, len, at));
    return n;
}
std::uint16_t PkEleven16(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    for (std::uint16_t at = 4; at <= 24; at += 2) PutBe16(o + at, sim_get16(n + at));
    return 26;
}

// Counted list: count at 4, 0 at 5, that many 16-bit values from 6.
constexpr unsigned kListMax = 10;
std::uint8_t* UnCounted(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    const unsigned count = std::min<unsigned>(W8(w, len, 4), kListMax);
    n[4] = static_cast<std::uint8_t>(count);
    n[5] = 0;
    for (unsigned i = 0; i < count; ++i) {
        sim_put16(n + 6 + 2 * i, W16(w, len, static_cast<std::uint16_t>(6 + 2 * i)));
    }
    return n;
}
std::uint16_t PkCounted(const std::uint8_t* n, std::uint8_t* o, std::uint32_t) {
    const unsigned count = std::min<unsigned>(n[4], kListMax);
    o[4] = static_cast<std::uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) PutBe16(o + 6 + 2 * i, sim_get16(n + 6 + 2 * i));
    return static_cast<std::uint16_t>(6 + 2 * count);
}

// Variable block: the whole sub-block copied, its size the wire length, the
// 16-bit value at 6 swapped.
std::uint8_t* UnVariable(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    if (!n || len >= NodeSize(n)) {
        std::uint8_t* fresh = Replace(n, len);
        if (fresh == n || !fresh) return n;
        n = fresh;
    }
    std::memcpy(n, w, len);
    sim_put16(n, Be16(w));
    NodeSizeSet(n, len);
    if (len >= 8) Swap16At(n + 6);
    return n;
}
std::uint16_t PkVariable(const std::uint8_t* n, std::uint8_t* o, std::uint32_t room) {
    const std::uint16_t size = static_cast<std::uint16_t>(std::min<std::uint32_t>(NodeSize(n), room));
    if (size > 4) std::memcpy(o + 4, n + 4, size - 4u);
    if (size >= 8) PutBe16(o + 6, sim_get16(n + 6));
    return size;
}

// Raw: the bytes after the 4-byte header copied; a node of the wire length
// when none was given or the given one is smaller.
std::uint8_t* UnRaw(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    if (!n || NodeSize(n) < len) {
        std::uint8_t* fresh = Replace(n, len);
        if (!fresh) return n;
        if (!n) sim_put16(fresh, Be16(w));
        n = fresh;
    }
    if (len > 4) std::memcpy(n + 4, w + 4, len - 4u);
    return n;
}
std::uint16_t PkRaw(const std::uint8_t* n, std::uint8_t* o, std::uint32_t room) {
    const std::uint16_t size = static_cast<std::uint16_t>(std::min<std::uint32_t>(NodeSize(n), room));
    if (size > 4) std::memcpy(o + 4, n + 4, size - 4u);
    return size;
}

// The fixed steps and lengths of 0x15E to 0x163.
std::uint16_t FixedLength(std::uint16_t id) {
    switch (id) {
        case 0x15E: return 16;
        case 0x15F: return 24;
        case 0x160:
        case 0x161: return 12;
        case 0x162:
        case 0x163: return 8;
        default: return 0;
    }
}
std::uint8_t* UnFixedRaw(std::uint8_t* n, const std::uint8_t* w, std::uint16_t len) {
    const std::uint16_t fixed = FixedLength(Be16(w));
    const std::uint16_t copy = std::min<std::uint16_t>({fixed, len, NodeSize(n)});
    if (copy > 4) std::memcpy(n + 4, w + 4, copy - 4u);
    return n;
}
std::uint16_t PkFixedRaw(const std::uint8_t* n, std::uint8_t* o, std::uint32_t room) {
    const std::uint16_t size =
        static_cast<std::uint16_t>(std::min<std::uint32_t>({FixedLength(NodeId(n)), NodeSize(n), room}));
    if (size > 4) std::memcpy(o + 4, n + 4, size - 4u);
    return FixedLength(NodeId(n));
}

struct SbRow {
    std::uint16_t id;
    std::uint16_t size;
    SbPack pack;
    SbUnpack unpack;
};

#define TWO_STR(id) {id, 208, PkTwoStrings, UnTwoStrings}
#define ONE_STR(id, sz) {id, sz, PkOneString, UnOneString}
#define ONE16(id) {id, 8, PkOne16, UnOne16}
#define TWO16(id) {id, 8, PkTwo16, UnTwo16}
#define LIST(id) {id, 26, PkCounted, UnCounted}
#define VAR(id, sz) {id, sz, PkVariable, UnVariable}
#define STRB(id) {id, kStrBytesSize, PkStrBytes, UnStrBytes}
#define FIXED(id, sz) {id, sz, PkFixedRaw, UnFixedRaw}
#define RAW(id, sz) {id, sz, PkRaw, UnRaw}

const SbRow kSbTable[] = {
    TWO_STR(0xC8), TWO_STR(0x100), TWO_STR(0xDE), TWO_STR(0xE5), TWO_STR(0xF5),
    ONE_STR(0xCA, 106), ONE_STR(0xDD, 110), ONE_STR(0xE1, 110), ONE_STR(0xF7, 110), ONE_STR(0xFD, 110),
    ONE16(0xC9), ONE16(0xCC), ONE16(0xDB), ONE16(0xE0), ONE16(0xEF), ONE16(0xF2), ONE16(0xFC),
    TWO16(0xDC), TWO16(0xFE), TWO16(0xFF),
    {0xF1, 8, PkOne32, UnOne32},
    {0xD7, 24, PkRecord24, UnRecord24},
    {0xE2, 26, PkEleven16, UnEleven16},
    LIST(0xE4), LIST(0xF3), LIST(0xF4),
    VAR(0x69, 48), VAR(0x7F, 88), VAR(0x80, 88), VAR(0x81, 88),
    STRB(0xB4), STRB(0xB5), STRB(0xB6),
    FIXED(0x15E, 16), FIXED(0x15F, 24), FIXED(0x160, 12), FIXED(0x161, 12), FIXED(0x162, 8), FIXED(0x163, 8),
    RAW(0xCD, 20), RAW(0xCE, 20), RAW(0xCF, 20), RAW(0xD8, 20),
    RAW(0xD0, 8), RAW(0xD1, 8), RAW(0xD2, 8), RAW(0xD3, 8), RAW(0xD4, 8), RAW(0xD6, 8), RAW(0xD9, 8), RAW(0xDA, 8),
    RAW(0xDF, 8), RAW(0xE3, 8), RAW(0xF6, 8), RAW(0xFB, 8),
    RAW(0xD5, 6),
    RAW(0xF0, 4), RAW(0xF8, 4), RAW(0xF9, 4), RAW(0xFA, 4),
    {0, 0, PkRaw, UnRaw},
};
constexpr std::uint16_t kSbRows = sizeof kSbTable / sizeof kSbTable[0];

const SbRow& SbRowAt(std::uint16_t index) { return kSbTable[index < kSbRows ? index : kSbRows - 1]; }

// ---- Message converters ----
// Unpack: (payload, length, fixed part size) -> image. Pack: (image, count
// byte position) -> message.
using MsgUnpack = std::uint8_t* (*)(const std::uint8_t* payload, std::size_t length, std::uint16_t fixed);
using MsgPack = std::uint8_t* (*)(const std::uint8_t* image, std::uint8_t count);

std::uint8_t* UnPlain(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    if (len > 0xFFFF) len = 0xFFFF;
    std::uint8_t* img = sim_msg_image_alloc(static_cast<std::uint16_t>(len));
    if (img) std::memcpy(img, p, len);
    return img;
}
std::uint8_t* PkPlain(const std::uint8_t* img, std::uint8_t) { return sim_msg_pack_plain(img); }
std::uint8_t* UnGeneric(const std::uint8_t* p, std::size_t len, std::uint16_t fixed) {
    return sim_msg_unpack_generic_bytes(p, len, fixed);
}
std::uint8_t* PkGeneric(const std::uint8_t* img, std::uint8_t count) { return sim_msg_pack_generic(img, count); }

std::uint16_t ImageSize(const std::uint8_t* img) { return sim_msg_fixed_size(img); }
std::uint8_t* ImageEnd(std::uint8_t* img) { return img + ImageSize(img); }

// A new KMF message holding a copy of the image's fixed part.
std::uint8_t* PlainCopyOut(const std::uint8_t* img) {
    const std::uint16_t size = ImageSize(img);
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (m && size) std::memcpy(m, img, size);
    return m;
}

// 0xBC: service type 3 generic (8, count 7); 0x53 the string at 36.
std::uint8_t* UnBC(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    if (p[2] == 3) return sim_msg_unpack_generic_bytes(p, len, 8);
    std::uint8_t* img = UnPlain(p, len, 0);
    if (img && p[2] == 0x53 && len >= 70) SwapStringInPlace(img + 36, ImageEnd(img));
    return img;
}
std::uint8_t* PkBC(const std::uint8_t* img, std::uint8_t) {
    if (img[2] == 3) return sim_msg_pack_generic(img, 7);
    std::uint8_t* m = PlainCopyOut(img);
    if (m && img[2] == 0x53 && ImageSize(img) == 70) {
        m[32] = static_cast<std::uint8_t>(StringUnits(img + 36, img + 70));
        SwapStringInPlace(m + 36, m + 70);
    }
    return m;
}
// 0xBD: service type 2 generic (8, count 7); 0x52 the string at 36.
std::uint8_t* UnBD(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    if (p[2] == 2) return sim_msg_unpack_generic_bytes(p, len, 8);
    std::uint8_t* img = UnPlain(p, len, 0);
    if (img && p[2] == 0x52 && len > 36) SwapStringInPlace(img + 36, ImageEnd(img));
    return img;
}
std::uint8_t* PkBD(const std::uint8_t* img, std::uint8_t) {
    if (img[2] == 2) return sim_msg_pack_generic(img, 7);
    std::uint8_t* m = PlainCopyOut(img);
    const std::uint16_t size = ImageSize(img);
    if (m && img[2] == 0x52 && size > 36) {
        if (size > 33) m[33] = static_cast<std::uint8_t>(StringUnits(img + 36, img + size));
        SwapStringInPlace(m + 36, m + size);
    }
    return m;
}
// 0xDB: service types 2 and 3 generic with an 8-byte fixed part, no count.
std::uint8_t* UnDB(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    if (p[2] == 2 || p[2] == 3) return sim_msg_unpack_generic_bytes(p, len, 8);
    return UnPlain(p, len, 0);
}
std::uint8_t* PkDB(const std::uint8_t* img, std::uint8_t) {
    if (img[2] == 2 || img[2] == 3) return sim_msg_pack_generic(img, 0);
    return PlainCopyOut(img);
}
// 0xD5: service type 4 plain, others generic (8, no count).
std::uint8_t* UnD5(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    if (p[2] == 4) return UnPlain(p, len, 0);
    return sim_msg_unpack_generic_bytes(p, len, 8);
}
std::uint8_t* PkD5(const std::uint8_t* img, std::uint8_t) {
    if (img[2] == 4) return PlainCopyOut(img);
    return sim_msg_pack_generic(img, 0);
}
// 0xD4: count at 3, 16-bit values from 4.
std::uint8_t* UnD4(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    std::uint8_t* img = UnPlain(p, len, 0);
    if (!img || len < 4) return img;
    for (std::size_t i = 0; i < img[3] && 4 + 2 * i + 2 <= len; ++i) Swap16At(img + 4 + 2 * i);
    return img;
}
std::uint8_t* PkD4(const std::uint8_t* img, std::uint8_t) {
    const std::uint16_t size = ImageSize(img);
    const std::uint16_t want = static_cast<std::uint16_t>(4 + 2 * (size >= 4 ? img[3] : 0));
    const std::uint16_t n = std::max<std::uint16_t>(4, std::min(want, size));
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return nullptr;
    std::memset(m, 0, n);
    std::memcpy(m, img, std::min<std::uint16_t>(4, size));
    for (std::uint16_t at = 4; at + 2u <= n && at + 2u <= size; at += 2) PutBe16(m + at, sim_get16(img + at));
    return m;
}
// 0x15, 0x16: the 32-bit value at 4 for some service types, from 8 bytes.
bool Is15Type(std::uint8_t id, std::uint8_t type) {
    return id == 0x15 ? (type == 0x12 || type == 0x13 || type == 0x15) : (type == 0x14 || type == 0x16);
}
std::uint8_t* Un1516(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    std::uint8_t* img = UnPlain(p, len, 0);
    if (img && len >= 8 && Is15Type(p[1], p[2])) Swap32At(img + 4);
    return img;
}
std::uint8_t* Pk1516(const std::uint8_t* img, std::uint8_t) {
    std::uint8_t* m = PlainCopyOut(img);
    if (m && ImageSize(img) >= 8 && Is15Type(img[1], img[2])) Swap32BackAt(m + 4);
    return m;
}
// 0x17 (type 0x13), 0x18 (type 0x14): the string at 4 and the value at 12.
bool Is17Type(std::uint8_t id, std::uint8_t type) { return id == 0x17 ? type == 0x13 : type == 0x14; }
std::uint8_t* Un1718(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    std::uint8_t* img = UnPlain(p, len, 0);
    if (!img || !Is17Type(p[1], p[2])) return img;
    // 0x18 has no length test on the way in; the fields are swapped only
    // where the payload holds them.
    if (p[1] == 0x17 && len < 15) return img;
    SwapStringInPlace(img + 4, ImageEnd(img));
    if (len >= 14) Swap16At(img + 12);
    return img;
}
std::uint8_t* Pk1718(const std::uint8_t* img, std::uint8_t) {
    std::uint8_t* m = PlainCopyOut(img);
    const std::uint16_t size = ImageSize(img);
    if (m && Is17Type(img[1], img[2]) && size >= 15) {
        SwapStringInPlace(m + 4, m + size);
        Swap16BackAt(m + 12);
    }
    return m;
}
// 0x22 (type 0x2C): the string at 4 (byte 38 kept).
std::uint8_t* Un22(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    std::uint8_t* img = UnPlain(p, len, 0);
    if (img && p[2] == 0x2C && len > 4) SwapStringInPlace(img + 4, img + std::min<std::size_t>(len, 38));
    return img;
}
std::uint8_t* Pk22(const std::uint8_t* img, std::uint8_t) {
    std::uint8_t* m = PlainCopyOut(img);
    const std::uint16_t size = ImageSize(img);
    if (m && img[2] == 0x2C && size > 4) SwapStringInPlace(m + 4, m + std::min<std::uint16_t>(size, 38));
    return m;
}
// 0xDE: every 16-bit value from byte 8 to the end.
std::uint8_t* UnDE(const std::uint8_t* p, std::size_t len, std::uint16_t) {
    std::uint8_t* img = UnPlain(p, len, 0);
    if (img && len > 8) {
        for (std::size_t i = 0; i < len / 2 - 4; ++i) Swap16At(img + 8 + 2 * i);
    }
    return img;
}
std::uint8_t* PkDE(const std::uint8_t* img, std::uint8_t) {
    std::uint8_t* m = PlainCopyOut(img);
    const std::uint16_t size = ImageSize(img);
    if (m && size > 8) {
        for (std::size_t i = 0; i < size / 2u - 4; ++i) Swap16BackAt(m + 8 + 2 * i);
    }
    return m;
}

struct MsgRow {
    std::uint8_t id;
    std::uint8_t count;
    std::uint16_t fixed;
    MsgPack pack;
    MsgUnpack unpack;
};

#define GEN(id, c, f) {id, c, f, PkGeneric, UnGeneric}
const MsgRow kMsgTable[] = {
    {0xBC, 0, 0, PkBC, UnBC},
    {0xBD, 0, 0, PkBD, UnBD},
    GEN(0xDC, 3, 4), GEN(0xDD, 3, 4), GEN(0xD6, 3, 4), GEN(0xD8, 3, 4), GEN(0x68, 3, 4),
    GEN(0xD7, 4, 8), GEN(0xD9, 4, 8),
    GEN(0x69, 7, 8), GEN(0xDF, 7, 8),
    {0xDB, 0, 0, PkDB, UnDB},
    {0xD4, 0, 0, PkD4, UnD4},
    {0xD5, 0, 0, PkD5, UnD5},
    {0x15, 0, 0, Pk1516, Un1516},
    {0x16, 0, 0, Pk1516, Un1516},
    {0x17, 0, 0, Pk1718, Un1718},
    {0x18, 0, 0, Pk1718, Un1718},
    {0x22, 0, 0, Pk22, Un22},
    {0xDE, 0, 0, PkDE, UnDE},
    {0, 0, 0, PkPlain, UnPlain},
};
constexpr std::uint16_t kMsgRows = sizeof kMsgTable / sizeof kMsgTable[0];

struct KeyRow {
    std::uint16_t key;
    std::uint8_t count;
    std::uint16_t fixed;
    MsgPack pack;
    MsgUnpack unpack;
};
const KeyRow kKeyTable[] = {
    {0xEB, 7, 8, PkGeneric, UnGeneric},
    {0xEA, 3, 4, PkGeneric, UnGeneric},
    {0, 0, 0, PkPlain, UnPlain},
};
constexpr std::uint16_t kKeyRows = sizeof kKeyTable / sizeof kKeyTable[0];

std::size_t MessageLength(const std::uint8_t* message) { return message ? CM_KMFMes_GetLength(message) : 0; }

}  // namespace

// ---- Field access ----
std::uint16_t sim_get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void sim_put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
std::uint32_t sim_get32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void sim_put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// ---- UCS-2 ----
std::uint16_t ucs2_copy_swapped(std::uint16_t* destination, const std::uint16_t* source) {
    return static_cast<std::uint16_t>(ucs2_copy_swapped_count(destination, source) - 1);
}
std::uint16_t ucs2_copy_swapped_count(std::uint16_t* destination, const std::uint16_t* source) {
    std::uint16_t n = 0;
    for (; source[n] != 0; ++n) destination[n] = static_cast<std::uint16_t>(source[n] << 8 | source[n] >> 8);
    destination[n] = 0;
    return static_cast<std::uint16_t>(n + 1);
}

// ---- Tables ----
std::uint16_t sim_sb_table_index(std::uint16_t id) {
    std::uint16_t i = 0;
    while (i < kSbRows - 1 && kSbTable[i].id != id) ++i;
    return i;
}
std::uint16_t sim_sb_host_size(std::uint16_t id) { return kSbTable[sim_sb_table_index(id)].size; }
std::uint16_t sim_msg_table_index(std::uint8_t message_id) {
    std::uint16_t i = 0;
    while (i < kMsgRows - 1 && kMsgTable[i].id != message_id) ++i;
    return i;
}
std::uint16_t sim_msg_keyed_index(std::uint16_t key) {
    std::uint16_t i = 0;
    while (i < kKeyRows - 1 && kKeyTable[i].key != key) ++i;
    return i;
}

// ---- Images and nodes ----
std::uint8_t* sim_msg_image_alloc(std::uint16_t size) {
    if (size == 0) return nullptr;
    sim_msg_hdr* h = NewBlock(size);
    if (!h) return nullptr;
    h->size = size;
    h->head = 1;
    h->linked = 1;
    h->prev = h;
    h->next = nullptr;
    return sim_msg_payload(h);
}

std::uint8_t* sim_msg_image_new(std::uint8_t message_id) {
    const MsgRow& row = kMsgTable[sim_msg_table_index(message_id)];
    if (row.fixed == 0) return nullptr;
    std::uint8_t* img = sim_msg_image_alloc(row.fixed);
    if (img) img[1] = message_id;
    return img;
}

void sim_msg_image_free(std::uint8_t* image) {
    sim_msg_hdr* h = sim_msg_header(image);
    if (!h) return;
    sim_msg_hdr* n = h->next;
    while (n) {
        sim_msg_hdr* next = n->next;
        os_block_dealloc(n);
        n = next;
    }
    os_block_dealloc(h);
}

std::uint8_t* sim_sb_alloc(std::uint16_t size) {
    if (size == 0) return nullptr;
    const std::uint32_t rounded = Round4(size);
    if (rounded > 0xFFFC) return nullptr;
    sim_msg_hdr* h = NewBlock(rounded);
    if (!h) return nullptr;
    h->size = SIM_SB_INDEX_UNKNOWN;
    std::uint8_t* node = sim_msg_payload(h);
    NodeSizeSet(node, static_cast<std::uint16_t>(rounded));
    return node;
}

std::uint8_t* sim_sb_new_by_id(std::uint16_t id) {
    const std::uint16_t index = sim_sb_table_index(id);
    const std::uint16_t size = kSbTable[index].size;
    std::uint8_t* node = sim_sb_alloc(size ? size : 4);
    if (!node) return nullptr;
    sim_put16(node, id);
    sim_msg_header(node)->size = index;
    return node;
}

void sim_sb_free(std::uint8_t* node) {
    if (!node) return;
    sim_sb_unlink(nullptr, node);
    os_block_dealloc(sim_msg_header(node));
}

std::uint8_t* sim_msg_append(std::uint8_t* image, std::uint8_t* node) {
    sim_msg_hdr* img = sim_msg_header(image);
    sim_msg_hdr* n = sim_msg_header(node);
    if (!img || !n) return image;
    sim_msg_hdr* last = img->prev ? img->prev : img;
    last->next = n;
    n->prev = last;
    sim_msg_hdr* end = n;
    for (sim_msg_hdr* p = n; p; p = p->next) {
        p->linked = 1;
        end = p;
    }
    img->prev = end;
    return image;
}

std::uint8_t* sim_sb_chain_join(std::uint8_t* chain1, std::uint8_t* chain2) {
    sim_msg_hdr* c1 = sim_msg_header(chain1);
    sim_msg_hdr* c2 = sim_msg_header(chain2);
    if (!c1) return chain2;
    if (!c2) return chain1;
    sim_msg_hdr* end = c1;
    while (end->next) end = end->next;
    end->next = c2;
    c2->prev = end;
    for (sim_msg_hdr* p = c1; p; p = p->next) p->linked = c1->linked;
    // When chain 1 hangs in an image, the image's last pointer follows the
    // joined nodes, so that a later append does not cut them off.
    if (sim_msg_hdr* img = c1->linked ? ImageOf(c1->prev) : nullptr) {
        sim_msg_hdr* last = c2;
        while (last->next) last = last->next;
        img->prev = last;
    }
    return chain1;
}

void sim_sb_unlink(std::uint8_t* image, std::uint8_t* node) {
    sim_msg_hdr* n = sim_msg_header(node);
    if (!n) return;
    sim_msg_hdr* img = sim_msg_header(image);
    if (n->linked && !img) img = ImageOf(n->prev);
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (n->linked && img && img->prev == n) img->prev = n->prev ? n->prev : img;
    n->prev = nullptr;
    n->next = nullptr;
    n->linked = 0;
}

std::uint8_t* sim_sb_first(const std::uint8_t* image) {
    sim_msg_hdr* h = sim_msg_header(image);
    return h ? sim_msg_payload(h->next) : nullptr;
}
std::uint8_t* sim_sb_next(const std::uint8_t* node) {
    sim_msg_hdr* h = sim_msg_header(node);
    return h ? sim_msg_payload(h->next) : nullptr;
}
std::uint8_t* sim_sb_find(const std::uint8_t* image, std::uint16_t id) {
    for (std::uint8_t* n = sim_sb_first(image); n; n = sim_sb_next(n)) {
        if (NodeId(n) == id) return n;
    }
    return nullptr;
}
std::uint8_t* sim_sb_find_id(const std::uint8_t* image, std::uint16_t id) { return sim_sb_find(image, id); }

std::uint16_t sim_msg_fixed_size(const std::uint8_t* pointer) {
    sim_msg_hdr* h = sim_msg_header(pointer);
    return h ? h->size : 0;
}
std::uint16_t sim_msg_sb_count(const std::uint8_t* image) {
    std::uint16_t n = 0;
    for (std::uint8_t* p = sim_sb_first(image); p; p = sim_sb_next(p)) ++n;
    return n;
}
std::uint32_t sim_msg_sb_bytes(const std::uint8_t* image) {
    std::uint32_t n = 0;
    for (std::uint8_t* p = sim_sb_first(image); p; p = sim_sb_next(p)) n += Round4(NodeSize(p));
    return n;
}

// ---- Converters ----
std::uint8_t* sim_msg_unpack_generic(const std::uint8_t* message, std::uint16_t header_size) {
    return sim_msg_unpack_generic_bytes(message, MessageLength(message), header_size);
}

std::uint8_t* sim_msg_unpack_generic_bytes(const std::uint8_t* p, std::size_t len, std::uint16_t header_size) {
    if (!HOST_CHECK(header_size != 0)) return nullptr;
    if (!p) return nullptr;
    if (len < header_size) return UnPlain(p, len, 0);
    std::uint8_t* img = sim_msg_image_alloc(header_size);
    if (!img) return nullptr;
    std::memcpy(img, p, header_size);
    std::size_t off = header_size;
    while (len - off >= 4) {
        const std::uint8_t* w = p + off;
        const std::uint16_t id = Be16(w);
        const std::uint16_t l = Be16(w + 2);
        if (l < 4 || l > len - off) break;
        const std::uint16_t fixed = FixedLength(id);
        const std::size_t step = fixed ? fixed : l;
        const std::uint16_t index = sim_sb_table_index(id);
        const SbRow& row = kSbTable[index];
        std::uint8_t* node = nullptr;
        if (row.size) {
            node = sim_sb_alloc(row.size);
            if (!node) break;
            sim_put16(node, id);
        }
        // A sub-block of fixed length occupies that length whatever its
        // length field says.
        const std::uint16_t given = fixed ? static_cast<std::uint16_t>(std::min<std::size_t>(fixed, len - off)) : l;
        node = row.unpack(node, w, given);
        if (!node) break;
        sim_msg_header(node)->size = index;
        sim_msg_append(img, node);
        if (step > len - off) break;
        off += step;
    }
    return img;
}

std::uint8_t* sim_msg_pack_generic(const std::uint8_t* image, std::uint8_t count_position) {
    if (!image) return nullptr;
    const std::uint16_t fixed = sim_msg_fixed_size(image);
    const std::uint32_t total = fixed + sim_msg_sb_bytes(image);
    if (total > 0xFFFF) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(total);
    if (!m) return nullptr;
    std::memset(m, 0, total);
    std::memcpy(m, image, fixed);
    if (count_position != 0 && count_position < total && m[count_position] == 0) {
        m[count_position] = static_cast<std::uint8_t>(sim_msg_sb_count(image));
    }
    std::uint32_t off = fixed;
    for (std::uint8_t* n = sim_sb_first(image); n; n = sim_sb_next(n)) {
        const std::uint32_t room = std::min<std::uint32_t>(Round4(NodeSize(n)), total - off);
        if (room < 4) break;
        std::uint8_t* o = m + off;
        PutBe16(o, NodeId(n));
        sim_msg_hdr* h = sim_msg_header(n);
        if (h->size == SIM_SB_INDEX_UNKNOWN || h->size >= kSbRows) h->size = sim_sb_table_index(NodeId(n));
        const SbRow& row = SbRowAt(h->size);
        // A node smaller than its id's host form (made with sim_sb_alloc) is
        // packed as it stands.
        const bool fits = NodeSize(n) >= Round4(row.size) || row.pack == PkVariable || row.pack == PkRaw;
        const SbPack pack = fits ? row.pack : PkRaw;
        const std::uint32_t w = std::min<std::uint32_t>(pack(n, o, room), room);
        const std::uint16_t length = FixedLength(NodeId(n)) ? NodeSize(n) : static_cast<std::uint16_t>(Round4(w));
        PutBe16(o + 2, length);
        off += std::min(Round4(w), room);
    }
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(off));
    return m;
}

std::uint8_t* sim_msg_unpack_plain(const std::uint8_t* message) {
    return message ? UnPlain(message, MessageLength(message), 0) : nullptr;
}
std::uint8_t* sim_msg_pack_plain(const std::uint8_t* image) { return image ? PlainCopyOut(image) : nullptr; }

int sim_msg_unpack_bytes(const std::uint8_t* payload, std::size_t length, std::uint8_t** image) {
    if (!image) return 1;
    *image = nullptr;
    if (!payload) return 1;
    if (length < 3) {
        *image = UnPlain(payload, length, 0);
        return 1;
    }
    const MsgRow& row = kMsgTable[sim_msg_table_index(payload[1])];
    *image = row.unpack(payload, length, row.fixed);
    return 1;
}

int sim_msg_unpack(const std::uint8_t* message, std::uint8_t** image) {
    return sim_msg_unpack_bytes(message, MessageLength(message), image);
}

int sim_msg_pack(const std::uint8_t* image, std::uint8_t** message) {
    if (!message) return 1;
    *message = nullptr;
    if (!image) return 1;
    if (sim_msg_fixed_size(image) < 3) {
        *message = PlainCopyOut(image);
        return 1;
    }
    const MsgRow& row = kMsgTable[sim_msg_table_index(image[1])];
    *message = row.pack(image, row.count);
    return 1;
}

int sim_msg_unpack_keyed(const std::uint8_t* message, std::uint8_t** image, std::uint16_t key) {
    if (!image) return 1;
    *image = nullptr;
    if (!message) return 1;
    const std::size_t length = MessageLength(message);
    const KeyRow& row = kKeyTable[sim_msg_keyed_index(key)];
    *image = length < 3 ? UnPlain(message, length, 0) : row.unpack(message, length, row.fixed);
    return 1;
}

int sim_msg_pack_keyed(const std::uint8_t* image, std::uint8_t** message, std::uint16_t key) {
    if (!message) return 1;
    *message = nullptr;
    if (!image) return 1;
    const KeyRow& row = kKeyTable[sim_msg_keyed_index(key)];
    *message = sim_msg_fixed_size(image) < 3 ? PlainCopyOut(image) : row.pack(image, row.count);
    return 1;
}
