// The versit text buffer: init, free and the appends (the block grows only
// when the unread bytes and the new ones no longer fit, up to the unread
// limit), and the text helpers the formats share. The property-line reader
// is in versit_line.cpp.
#include "versit_buf.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "versit_bytes.h"

namespace {

// Each public function traces its own id on entry, before its arguments are checked: 0x01 to 0x08
// for the buffer, 0x20 to 0x29 for the text helpers. The shared append() has none, so the trace
// shows which entry was called.
constexpr std::uint32_t kTraceBufInit = VERSIT_TRACE_TEXT | 0x01;
constexpr std::uint32_t kTraceBufFree = VERSIT_TRACE_TEXT | 0x02;
constexpr std::uint32_t kTraceBufAppend = VERSIT_TRACE_TEXT | 0x03;
constexpr std::uint32_t kTraceBufAppendBytes = VERSIT_TRACE_TEXT | 0x04;
constexpr std::uint32_t kTraceBufAppendStr = VERSIT_TRACE_TEXT | 0x05;
constexpr std::uint32_t kTraceBufAppendCrlf = VERSIT_TRACE_TEXT | 0x06;
constexpr std::uint32_t kTraceBufAppendChar = VERSIT_TRACE_TEXT | 0x07;
constexpr std::uint32_t kTraceBufAppendNumber = VERSIT_TRACE_TEXT | 0x08;
constexpr std::uint32_t kTraceIsCtrl = VERSIT_TRACE_TEXT | 0x20;
constexpr std::uint32_t kTraceIsDialChar = VERSIT_TRACE_TEXT | 0x21;
constexpr std::uint32_t kTraceStrnicmp = VERSIT_TRACE_TEXT | 0x22;
constexpr std::uint32_t kTraceStricmp = VERSIT_TRACE_TEXT | 0x23;
constexpr std::uint32_t kTraceUcs2Copy = VERSIT_TRACE_TEXT | 0x24;
constexpr std::uint32_t kTraceEscape = VERSIT_TRACE_TEXT | 0x25;
constexpr std::uint32_t kTraceUnescape = VERSIT_TRACE_TEXT | 0x26;
constexpr std::uint32_t kTraceNameIndex = VERSIT_TRACE_TEXT | 0x27;
constexpr std::uint32_t kTraceValueUnfold = VERSIT_TRACE_TEXT | 0x28;
constexpr std::uint32_t kTraceNibbleDigitText = VERSIT_TRACE_TEXT | 0x29;

using versit_bytes::kCr;
using versit_bytes::kLf;
using versit_bytes::lower;

// Does the work of all the public appends: 0 when the bytes were taken, 1 when not, and then the
// buffer is unchanged. It tries the free end of the block, then the room of the consumed bytes,
// then a new block. `bytes` must not point into the buffer's own block, because the second way
// moves the unread bytes before it copies.
int append(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n) {
    if (buffer == nullptr) return 1;
    // No pointer and no bytes counts as done, while a valid pointer with n = 0 is refused.
    if (bytes == nullptr) return n > 0 ? 1 : 0;
    if (n == 0) return 1;
    // A buffer whose counters break read <= length <= capacity is not
    // touched.
    if (buffer->read > buffer->length || buffer->length > buffer->capacity) return 1;
    // A null block with capacity 0, the state versit_buf_free leaves, passes this check and gets
    // its block further down.
    if (buffer->data == nullptr && buffer->capacity != 0) return 1;
    const std::uint32_t length = buffer->length;
    const std::uint32_t read = buffer->read;
    const std::uint32_t capacity = buffer->capacity;
    const std::uint32_t unread = length - read;
    // n first: unread + n must not wrap past 32 bits.
    if (n >= VERSIT_UNREAD_MAX || unread + n >= VERSIT_UNREAD_MAX) {
        SimTraceWritef("versit_buf: %u unread bytes and %u more reach the limit of %u: not appended\n",
                       static_cast<unsigned>(unread), static_cast<unsigned>(n),
                       static_cast<unsigned>(VERSIT_UNREAD_MAX));
        return 1;
    }
    // The comparison is strict, so this way leaves at least one byte unused. With capacity 16 and
    // length 10, 5 bytes fit here but 6 do not.
    if (length + n < capacity) {
        std::memcpy(buffer->data + length, bytes, n);
        buffer->length = static_cast<std::uint16_t>(length + n);
        return 0;
    }
    // With capacity 16, length 10 and read 4, 8 new bytes miss the end (18) but fit after moving:
    // the 6 unread bytes go to the front and the length becomes 14. With 10 new bytes the sum is
    // 16, not below 16, and a new block of exactly 16 is made.
    if (length + n - read < capacity) {
        // The consumed bytes at the front make room: the unread ones move
        // to the start.
        if (unread > 0) std::memmove(buffer->data, buffer->data + read, unread);
        std::memcpy(buffer->data + unread, bytes, n);
        buffer->length = static_cast<std::uint16_t>(unread + n);
        buffer->read = 0;
        return 0;
    }
    // A new block just large enough for the unread bytes and the new ones.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(unread + n));
    // Nothing has been changed yet, so a failed allocation keeps the old block and its unread
    // bytes.
    if (block == nullptr) return 1;
    if (unread > 0) std::memcpy(block, buffer->data + read, unread);
    std::memcpy(block + unread, bytes, n);
    os_block_dealloc(buffer->data);
    buffer->data = block;
    // A new block starts out full, length equal to capacity. The 16-bit fields hold the sum only
    // as long as VERSIT_UNREAD_MAX is no more than 65536.
    buffer->capacity = static_cast<std::uint16_t>(unread + n);
    buffer->length = static_cast<std::uint16_t>(unread + n);
    buffer->read = 0;
    return 0;
}

}  // namespace

// ---- Buffer ----

int versit_buf_init(VersitBuffer* buffer, std::uint16_t capacity) {
    mon_trace_point(kTraceBufInit);
    // The fields are set only on success, and a block the buffer already holds is not released
    // here: free it before a second init.
    if (buffer == nullptr || capacity == 0) return 1;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(capacity));
    if (block == nullptr) return 1;
    buffer->data = block;
    buffer->capacity = capacity;
    buffer->length = 0;
    buffer->read = 0;
    return 0;
}

void versit_buf_free(VersitBuffer* buffer) {
    mon_trace_point(kTraceBufFree);
    if (buffer == nullptr) return;
    if (buffer->data != nullptr) os_block_dealloc(buffer->data);
    // With the pointer and counters cleared, a second free does nothing. The VersitBuffer itself
    // stays the caller's.
    buffer->data = nullptr;
    buffer->read = 0;
    buffer->capacity = 0;
    buffer->length = 0;
}

int versit_buf_append(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n) {
    mon_trace_point(kTraceBufAppend);
    return append(buffer, bytes, n);
}

int versit_buf_append_bytes(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n) {
    mon_trace_point(kTraceBufAppendBytes);
    return append(buffer, bytes, n);
}

int versit_buf_append_str(VersitBuffer* buffer, const char* text, int crlf) {
    mon_trace_point(kTraceBufAppendStr);
    // A null text has length 0 and adds nothing, which append() takes as done; "" is refused by
    // it. With `crlf` the result returned is that of the line end.
    const std::uint32_t n = text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    int result = append(buffer, reinterpret_cast<const std::uint8_t*>(text), n);
    if (crlf) {
        static constexpr std::uint8_t kCrLf[2] = {kCr, kLf};
        result = append(buffer, kCrLf, 2);
    }
    return result;
}

int versit_buf_append_crlf(VersitBuffer* buffer) {
    mon_trace_point(kTraceBufAppendCrlf);
    static constexpr std::uint8_t kCrLf[2] = {kCr, kLf};
    return append(buffer, kCrLf, 2);
}

int versit_buf_append_char(VersitBuffer* buffer, char c) {
    mon_trace_point(kTraceBufAppendChar);
    const auto byte = static_cast<std::uint8_t>(c);
    return append(buffer, &byte, 1);
}

int versit_buf_append_number(VersitBuffer* buffer, std::uint8_t value) {
    mon_trace_point(kTraceBufAppendNumber);
    // A value of at most 255 needs three digits and the terminator; only the digits are appended.
    char digits[4];
    const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    return append(buffer, reinterpret_cast<const std::uint8_t*>(digits), static_cast<std::uint32_t>(n));
}

// ---- Text helpers ----

int versit_is_ctrl(std::uint8_t byte) {
    mon_trace_point(kTraceIsCtrl);
    // Tab is let through, and so are the bytes from 128 up.
    return ((byte < 32 && byte != 9) || byte == 127) ? 1 : 0;
}

int versit_is_dial_char(ucs2_char c) {
    mon_trace_point(kTraceIsDialChar);
    // The pause letters count in lower case only: 'P' and 'W' are not dial characters.
    return (c == '#' || c == '*' || c == '+' || (c >= '0' && c <= '9') || c == 'p' || c == 'w') ? 1 : 0;
}

// The result tells only equal (0) from different (1), not which text comes first. A null never
// matches, not even another null, and n = 0 matches any two texts.
int versit_strnicmp(const char* a, const char* b, std::uint32_t n) {
    mon_trace_point(kTraceStrnicmp);
    if (a == nullptr || b == nullptr) return 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto ca = static_cast<std::uint8_t>(a[i]);
        const auto cb = static_cast<std::uint8_t>(b[i]);
        if (lower(ca) != lower(cb)) return 1;
        // Both bytes are equal at this point, so a zero ends both texts and nothing behind the
        // terminators is read.
        if (ca == 0) return 0;
    }
    return 0;
}

int versit_stricmp(const char* a, const char* b) {
    mon_trace_point(kTraceStricmp);
    if (a == nullptr || b == nullptr) return 1;
    for (std::uint32_t i = 0;; ++i) {
        const auto ca = static_cast<std::uint8_t>(a[i]);
        const auto cb = static_cast<std::uint8_t>(b[i]);
        if (lower(ca) != lower(cb)) return 1;
        if (ca == 0) return 0;
    }
}

// Writes n + 1 units, so the destination needs room for the terminator too. "Hi" with n = 5 gives
// H, i and four zeros. The result is n, not the number of characters copied.
std::uint16_t versit_ucs2_copy(ucs2_char* destination, const ucs2_char* source, std::uint16_t n) {
    mon_trace_point(kTraceUcs2Copy);
    if (destination == nullptr) return 0;
    std::uint32_t i = 0;
    if (source != nullptr)
        for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
    for (; i < n; ++i) destination[i] = 0;
    destination[n] = 0;
    return n;
}

// The text must be a phone memory block: when something needs escaping it is freed and a new one
// returned, so the caller must go on with the returned pointer. "a;b" has length 3 and one special
// character, so its new block holds 5 units with the added backslash and the terminator.
ucs2_char* versit_escape(ucs2_char* text) {
    mon_trace_point(kTraceEscape);
    if (text == nullptr) return nullptr;
    std::uint32_t length = 0;
    std::uint32_t special = 0;
    for (; text[length] != 0; ++length)
        if (text[length] == '\\' || text[length] == ';') ++special;
    if (special == 0) return text;
    auto* escaped = static_cast<ucs2_char*>(os_block_alloc((length + special + 1) * sizeof(ucs2_char)));
    // Without memory the text stays as it was rather than being lost.
    if (escaped == nullptr) return text;
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (text[i] == '\\' || text[i] == ';') escaped[out++] = '\\';
        escaped[out++] = text[i];
    }
    escaped[out] = 0;
    os_block_dealloc(text);
    return escaped;
}

void versit_unescape(ucs2_char* text) {
    mon_trace_point(kTraceUnescape);
    if (text == nullptr) return;
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    while (text[in] != 0) {
        // Skipping the backslash and copying the next character unseen keeps an escaped backslash
        // from starting another escape: two backslashes and a semicolon become one backslash and
        // the semicolon. A backslash before other characters stays.
        if (text[in] == '\\' && (text[in + 1] == '\\' || text[in + 1] == ';')) ++in;
        text[out++] = text[in++];
    }
    text[out] = 0;
}

std::uint16_t versit_name_index(const char* name, int whole) {
    mon_trace_point(kTraceNameIndex);
    if (name == nullptr) return VERSIT_NONE;
    const std::size_t length = std::strlen(name);
    // The shortest name taken is one character, the dot and a three-character extension, whose
    // letters are not checked.
    if (length < 5 || name[length - 4] != '.') return VERSIT_NONE;
    const std::size_t dot = length - 4;
    std::size_t first = dot;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
    // The digits must fill the whole last path component: "cal/12.vcs" gives 12, while "cal12.vcs"
    // and "cal/.vcs" give VERSIT_NONE. A bare "12.vcs" counts only with `whole`.
    if (first > 0 && !(first < dot && (name[first - 1] == '/' || name[first - 1] == '\\'))) return VERSIT_NONE;
    if (first == 0 && !whole) return VERSIT_NONE;
    // A number that does not fit below the "none" value names no record:
    // it must not wrap onto another one.
    std::uint32_t value = 0;
    for (std::size_t i = first; i < dot; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(name[i] - '0');
        if (value >= VERSIT_NONE) return VERSIT_NONE;
    }
    return static_cast<std::uint16_t>(value);
}

// Rewrites the value in place, which works because the output never gets ahead of the input. When
// nothing is dropped the terminator lands at value[n], so the block must hold n + 1 bytes.
std::uint16_t versit_value_unfold(std::uint8_t* value, std::uint16_t n) {
    mon_trace_point(kTraceValueUnfold);
    if (value == nullptr) return 0;
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    while (in < n) {
        const std::uint8_t c = value[in];
        // A written-out line break becomes one blank, and a real LF or CR LF right behind it is
        // swallowed with it.
        if (c == '\\' && in + 1 < n && (value[in + 1] == 'n' || value[in + 1] == 'N')) {
            value[out++] = ' ';
            in += 2;
            if (in < n && value[in] == kLf) {
                in += 1;
            } else if (in + 1 < n && value[in] == kCr && value[in + 1] == kLf) {
                in += 2;
            }
            continue;
        }
        if (c == '\\' && in + 1 < n && value[in + 1] == kLf) {
            value[out++] = ' ';
            in += 2;
            continue;
        }
        // This takes a backslash before CR LF; the byte in the middle is not looked at.
        if (c == '\\' && in + 2 < n && value[in + 2] == kLf) {
            value[out++] = ' ';
            in += 3;
            continue;
        }
        if (c == kCr) {
            in += 1;
            continue;
        }
        // A folded line is joined without a blank: in "AB", CR, LF, blank, "CD" the CR is dropped
        // above and the LF and blank here, which leaves "ABCD". An LF with no blank or tab behind
        // it is kept.
        if (c == kLf && in + 1 < n && (value[in + 1] == '\t' || value[in + 1] == ' ')) {
            in += 2;
            continue;
        }
        value[out++] = c;
        in += 1;
    }
    // One trailing blank gives its place to the terminator, and the returned count still includes
    // that place: "ab " returns 3.
    if (out > 0 && value[out - 1] == ' ')
        value[out - 1] = 0;
    else
        value[out] = 0;
    return static_cast<std::uint16_t>(out);
}

int nibble_digit_text(std::uint8_t count, std::uint8_t* buffer, std::uint8_t* output) {
    mon_trace_point(kTraceNibbleDigitText);
    if (buffer == nullptr || output == nullptr) return 0;
    // Without 0xFF in the third byte neither array is touched. A count above 2 overwrites that
    // byte, so a second call on the same buffer returns 0.
    if (buffer[2] != 0xFF) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The high nibble becomes the character and the low one is dropped: 0x52 gives '5'.
        buffer[i] = static_cast<std::uint8_t>('0' + (buffer[i] >> 4));
        output[i] = buffer[i];
    }
    // The terminator has a fixed place, so `output` needs at least 16 bytes whatever the count;
    // those between the count and 15 are left as they were.
    output[15] = 0;
    return 1;
}
