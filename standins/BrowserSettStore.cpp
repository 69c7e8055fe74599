/*
 * Counts the store operations and gives scripted answers to the menu text and access queries, and
 * separately reads parameters from a WSP content type. For a parameter, the name becomes a token,
 * the search finds its position and kind, and the matching reader turns the value into text.
 * Positions are offsets from the start of the headers, so the search and the readers must be given
 * the same pointer and length.
 */
#include "BrowserSettStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimTrace.h"
#include "pmm.h"
#include "text.h"
#include <strings.h>

// ---- The browser settings application's store operations ----

namespace {

WapSettCalls g_calls = {};
std::u16string g_menuText;
bool g_hasMenuText = false;
int g_accessResult = 0;
std::uint8_t g_accessFlag = 1;

// The top list: appearance, service inbox, connection, security.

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

void WapSett_InitType(std::uint8_t type) {
    // Other types are ignored, as there are only two counters.
    if (type < 2) ++g_calls.initType[type];
}


int BrowserSett_ReadMenuText(std::uint16_t* buffer, std::uint16_t maximum) {
    if (!buffer || !g_hasMenuText) return -1;
    std::size_t n = 0;
    // Leaves room for the terminator beyond `maximum`, so the buffer needs maximum + 1 units: with
    // maximum 3, "abcd" becomes "abc" and a zero in buffer[3].
    for (; n < maximum && n < g_menuText.size(); ++n) buffer[n] = g_menuText[n];
    buffer[n] = 0;
    return 0;
}

int BrowserSett_CheckAccess(std::uint8_t* flag) {
    if (flag) *flag = g_accessFlag;
    return g_accessResult;
}

void WapSett_MarkOpened() { ++g_calls.opened; }
void WapSett_Commit() { ++g_calls.commits; }


// Walks length, media type, then parameters. For 06 B6 91 81 92 31 00 and token 0x92, the length 6
// sets end to 7, B6 is skipped as the media type, 91 and 81 are stepped over singly, and 92
// matches at position 4. Its value starts with 0x31, so the answer is 2, text.
int WspContentType_FindParam(const std::uint8_t* value, std::uint32_t length, std::uint8_t token,
                             std::uint32_t* position) {
    if (!value || length == 0) return 0;
    std::uint32_t at = 0, valueLength = 0;
    const std::uint8_t first = value[at++];
    // Up to 30 the byte is the length itself, and 31 announces a uintvar length. Anything higher
    // is not the general form and counts as not found, without a log line.
    if (first <= 30) {
        valueLength = first;
    } else if (first == 31) {
        if (!Uintvar(value, length, at, valueLength)) return Malformed("bad value length"), 0;
    } else {
        return 0;
    }
    // Compared by subtraction because `at` never exceeds length here, while at + valueLength could
    // wrap around for a huge length.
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
        // A token in the last byte does not match, since its value must be readable at at + 1.
        if (b == token && at + 1 < end) {
            if (position) *position = at;
            const std::uint8_t v = value[at + 1];
            return v < 0x20 || v >= 0x80 ? 1 : 2;
        }
        // Steps past one item by its first byte: text through its zero, a high-bit byte alone, and
        // 1 to 30 as a count plus that many bytes, so 0x03 moves on by 4. A step beyond end just
        // finishes the loop.
        if (b >= 0x20 && b < 0x80) {
            if (!SkipText(value, end, at)) return Malformed("text not terminated"), 0;
        } else if (b & 0x80) {
            at += 1;
        } else if (b >= 1 && b <= 30) {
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
    // A high-bit byte is the value in its low 7 bits: 0x81 is 1. Otherwise it counts big-endian
    // bytes that follow: 02 01 00 is 256.
    if (b & 0x80) return b & 0x7Fu;
    if (b > 30 || b > length - at) return 0;
    std::uint32_t n = 0;
    for (std::uint8_t i = 0; i < b; ++i) n = n << 8 | value[at + i];
    return n;
}

// The result points into `value`, so it lasts only as long as the headers do.
const char* WspContentType_ParamText(const std::uint8_t* value, std::uint32_t length, std::uint32_t position) {
    std::uint32_t at = position;
    if (!value || !SkipToken(value, length, at)) return nullptr;
    const std::uint32_t start = at;
    if (!SkipText(value, length, at)) return nullptr;
    return reinterpret_cast<const char*>(value + start);
}

int BrowserSett_GetContentParam(const std::uint8_t* headers, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size) {
    if (!out || size == 0) return 0;
    // Emptied before the lookup, so a return of 0 leaves a terminated empty string from here on.
    out[0] = 0;
    if (!name) return 0;
    std::uint8_t code = 0;
    if (strcasecmp(name, "SEC") == 0) code = 0x11;
    else if (strcasecmp(name, "MAC") == 0) code = 0x12;
    else return 0;
    std::uint32_t position = 0;
    // The high bit gives the one-byte form used in the headers: 0x11 is searched as 0x91, 0x12 as
    // 0x92.
    const int kind = WspContentType_FindParam(headers, length, static_cast<std::uint8_t>(code | 0x80), &position);
    std::string text;
    if (kind == 1) {
        text = std::to_string(static_cast<long>(WspContentType_ParamInteger(headers, length, position)));
    } else if (kind == 2) {
        const char* t = WspContentType_ParamText(headers, length, position);
        if (!t) return Malformed("parameter text not terminated"), 0;
        text = t;
    } else {
        return 0;
    }
    // Size 5 keeps "1234" of "12345678" and uses the last byte for the terminator.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return 1;
}

WapSettCalls WapSettCallsForTest() { return g_calls; }
void WapSettSetMenuTextForTest(const char16_t* text) {
    // An empty text still reads successfully; only null makes the read fail.
    g_hasMenuText = text != nullptr;
    g_menuText = text ? text : u"";
}
void WapSettSetAccessForTest(int result, std::uint8_t flag) {
    g_accessResult = result;
    g_accessFlag = flag;
}

void BrowserSettStoreResetForTest() {
    g_calls = {};
    g_hasMenuText = false;
    g_menuText.clear();
    g_accessResult = 0;
    g_accessFlag = 1;
}
