/*
 * Decodes the raw byte messages behind an incoming call: the call indication, the list of call
 * states, a caller picture and profile settings. Each reader walks the buffer by its embedded
 * lengths, checks them against the size given, and keeps no state between calls. The text,
 * key-block and picture pointers handed out point into the message itself, so that buffer must
 * outlive their use. A picture takes two steps: find its block, then pass that block and its size
 * to the picture reader.
 */
#include "incoming_parse.h"

#include <cstring>

namespace {

constexpr std::uint8_t kCallInfo = 0x03, kCallerInfo = 0x09;
constexpr std::uint32_t kStatusRecord = 212;
constexpr std::uint8_t kSequence = 1, kPicture = 27;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool DataKind(std::uint8_t k) { return k == 8 || k == 1 || k == 3 || k == 9; }

}  // namespace

bool incoming_call_wire_read(const std::uint8_t* p, std::uint32_t len, IncomingCallWire* out) {
    if (!p || len < 7) return false;
    IncomingCallWire w{};
    w.call_id = p[2];
    w.kind = p[3];
    std::uint32_t at = 4;
    w.number_length = p[at++];
    // Characters take two bytes. The extra 2 covers the name length and block count that follow,
    // so a 5-character number needs len >= 17.
    if (at + 2u * w.number_length + 2 > len) return false;
    w.number = p + at;
    at += 2u * w.number_length;
    w.name_length = p[at++];
    if (at + 2u * w.name_length + 1 > len) return false;
    w.name = p + at;
    at += 2u * w.name_length;
    const std::uint32_t count = p[at++];
    for (std::uint32_t i = 0; i < count && at + 2 <= len; ++i) {
        const std::uint8_t id = p[at], sl = p[at + 1];
        // A length below 2 cannot cover its own header, so the whole message is rejected and *out
        // stays untouched.
        if (sl < 2 || at + sl > len) return false;
        const std::uint8_t* s = p + at;
        if (id == kCallInfo && sl >= 8) {
            w.number_type = s[3];
            const std::uint32_t ext = s[7];
            // The marker follows a variable run of two-byte characters: with ext 2 it is s[12],
            // present only when sl is at least 13.
            if (8 + 2 * ext < sl) w.marker = s[8 + 2 * ext];
        } else if (id == kCallerInfo && sl >= 6) {
            w.keys[0] = s[2], w.keys[1] = s[3], w.keys[2] = s[4];
            w.group = s[5] <= 5 ? s[5] : 0;
        }
        at += sl;
    }
    *out = w;
    return true;
}

bool incoming_call_list_read(const std::uint8_t* p, std::uint32_t len, IncomingCallList* out) {
    if (!p || len < 4) return false;
    IncomingCallList l{};
    for (std::uint32_t i = 0; i < p[2]; ++i) {
        const std::uint32_t at = 4 + i * kStatusRecord;
        // A truncated list still succeeds, counting only whole records; the first needs len >=
        // 216.
        if (at + kStatusRecord > len) break;
        ++l.listed;
        if (p[at + 4] == 4) ++l.incoming;
        if (p[at + 4] == 1) ++l.waiting;
        if (!DataKind(p[at + 7])) l.voice = true;
    }
    *out = l;
    return true;
}

const std::uint8_t* incoming_picture_find(const std::uint8_t* p, std::uint32_t len, std::uint16_t* size) {
    if (!p) return nullptr;
    std::uint32_t at = 4;
    while (at + 4 <= len) {
        if (p[at] == kSequence) {
            if (at + 16 > len) return nullptr;
            const std::uint8_t count = p[at + 15];
            at += 16;
            for (std::uint8_t i = 0; i < count && at + 4 <= len; ++i) {
                const std::uint16_t l = Le16(p + at + 2);
                if (l < 4 || at + l > len) return nullptr;
                if (p[at] == kPicture) {
                    *size = l;
                    return p + at;
                }
                at += l;
            }
            // Only the first sequence is searched; later blocks are not tried.
            return nullptr;
        }
        const std::uint16_t l = Le16(p + at + 2);
        if (l < 4) return nullptr;
        at += l;
    }
    return nullptr;
}

bool incoming_picture_read(const std::uint8_t* sb, std::uint16_t size, std::uint8_t* width, std::uint8_t* height,
                           const std::uint8_t** rows) {
    if (!sb || size < 12) return false;
    const std::uint16_t data = Le16(sb + 8);
    if (data < 2 || 10u + data > size) return false;
    const std::uint8_t w = sb[10], h = sb[11];
    const std::uint32_t bits = static_cast<std::uint32_t>(w) * h;
    // Pixels are packed one bit each across rows, rounded up to whole bytes: 72 by 14 needs 126,
    // plus 2 for the dimensions.
    if (w == 0 || h == 0 || 2u + (bits + 7) / 8 > data) return false;
    *width = w;
    *height = h;
    *rows = sb + 12;
    return true;
}

unsigned incoming_profile_read(const std::uint8_t* p, std::uint32_t len, void* context,
                               void (*take)(void*, std::uint8_t, std::uint8_t)) {
    if (!p || len < 4) return 0;
    unsigned n = 0;
    std::uint32_t at = 4;
    for (std::uint32_t i = 0; i < p[3] && at + 2 <= len; ++i) {
        const std::uint8_t l = p[at + 1];
        if (l < 2 || at + l > len) break;
        // The length test keeps p[at + 8] inside the block. Blocks that fail the filter are still
        // counted, and a null take just counts.
        if (l >= 9 && p[at + 3] == 1 && p[at + 7] == 1 && take) take(context, p[at + 2], p[at + 8]);
        ++n;
        at += l;
    }
    return n;
}
