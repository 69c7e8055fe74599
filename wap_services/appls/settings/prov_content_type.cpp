/*
 * Works in two steps. The search walks past the value length and the media type, then item by item
 * up to the wanted token, and hands back its offset. The readers start from that offset in the
 * same buffer and skip the token to reach the value. The offset is written only when the search
 * returns nonzero, so the readers must not be called otherwise. Nothing is copied: a text result
 * points into the caller's buffer and lives as long as it does.
 */
#include "prov_content_type.h"

#include <string>

#include "SimTrace.h"

namespace {

void Malformed(const char* what) {
    std::string line = "WAP settings: content type dropped: ";
    line += what;
    SimDebugOutput(line.c_str());
}

// A uintvar of at most 5 bytes.
bool Uintvar(const std::uint8_t* v, std::uint32_t end, std::uint32_t& at, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 5; ++i) {
        if (at >= end) return false;
        const std::uint8_t b = v[at++];
        // Seven bits per byte, high group first, the top bit telling that more follow: 0x81 0x00
        // gives 1 << 7 | 0 = 128.
        out = out << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Past a text's zero byte; false when there is none before `end`.
bool SkipText(const std::uint8_t* v, std::uint32_t end, std::uint32_t& at) {
    while (at < end && v[at] != 0) ++at;
    if (at >= end) return false;
    ++at;
    return true;
}

// Past the parameter token at `at`: a short integer or a text.
bool SkipToken(const std::uint8_t* v, std::uint32_t length, std::uint32_t& at) {
    if (at >= length) return false;
    if (v[at] & 0x80) {
        ++at;
        return true;
    }
    return SkipText(v, length, at);
}

}  // namespace

int WspContentType_FindParam(const std::uint8_t* value, std::uint32_t length, std::uint8_t token,
                             std::uint32_t* position) {
    if (!value || length == 0) return 0;
    std::uint32_t at = 0, valueLength = 0;
    const std::uint8_t first = value[at++];
    if (first <= 30) {
        valueLength = first;
    } else if (first == 31) {
        if (!Uintvar(value, length, at, valueLength)) return Malformed("bad value length"), 0;
    } else {
        return 0;
    }
    // The offset is at most the length here, so the subtraction cannot wrap, while a sum with an
    // unchecked value length could.
    if (valueLength > length - at) return Malformed("value longer than the headers"), 0;
    const std::uint32_t end = at + valueLength;
    if (at >= end) return 0;
    if (value[at] & 0x80) {
        ++at;
    } else if (value[at] >= 0x20) {
        if (!SkipText(value, end, at)) return Malformed("media type not terminated"), 0;
    } else {
        return 0;
    }
    if (at < end && value[at] >= 1 && value[at] <= 100) ++at;
    while (at < end) {
        const std::uint8_t b = value[at];
        if (b == token && at + 1 < end) {
            if (position) *position = at;
            const std::uint8_t v = value[at + 1];
            // The byte after the token tells the form: 0x20 to 0x7F begins a text, anything else
            // is read as an integer.
            return v < 0x20 || v >= 0x80 ? 1 : 2;
        }
        if (b >= 0x20 && b < 0x80) {
            if (!SkipText(value, end, at)) return Malformed("text not terminated"), 0;
        } else if (b & 0x80) {
            at += 1;
        } else if (b >= 1 && b <= 30) {
            // A length byte and its data. A length running past the end moves the offset beyond
            // it, which ends the loop with 0.
            at += b + 1u;
        } else if (b == 0) {
            at += 2;
        } else {
            return 0;
        }
    }
    return 0;
}

std::uint32_t WspContentType_ParamInteger(const std::uint8_t* value, std::uint32_t length, std::uint32_t position) {
    std::uint32_t at = position;
    if (!value || !SkipToken(value, length, at) || at >= length) return 0;
    const std::uint8_t b = value[at++];
    if (b & 0x80) return b & 0x7Fu;
    if (b > 30 || b > length - at) return 0;
    std::uint32_t n = 0;
    for (std::uint8_t i = 0; i < b; ++i) n = n << 8 | value[at + i];
    return n;
}

const char* WspContentType_ParamText(const std::uint8_t* value, std::uint32_t length, std::uint32_t position) {
    std::uint32_t at = position;
    if (!value || !SkipToken(value, length, at)) return nullptr;
    const std::uint32_t start = at;
    if (!SkipText(value, length, at)) return nullptr;
    return reinterpret_cast<const char*>(value + start);
}
