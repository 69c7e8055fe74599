/*
 * Writes and reads the decimal text of an install marker. java_marker_text sizes one block for the
 * longest possible numbers and fills it through PutNumber. java_marker_parse moves a single
 * position through the text with ReadNumber, which steps over each separator, and hands out an id
 * block only when every id has been read.
 */
#include "java_install_marker.h"

#include "os_mem.h"

namespace {

// Stands for "no folder" in a parsed marker and is also the number that closes the text.
constexpr std::uint32_t kNoFolder = 0x0FFFFFFF;

std::uint32_t PutNumber(std::uint16_t* out, std::uint32_t value) {
    // Enough for the largest 32-bit value, 4294967295.
    char digits[10];
    unsigned n = 0;
    // The body runs before the test, so that 0 is written as "0" and not as nothing.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    // The digits were found last one first: 120 was collected as 0, 2, 1.
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(digits[n - 1 - i]);
    return n;
}

// A decimal number of 1 to JAVA_MARKER_NUMBER_UNITS digits ended by `end`
// at `*at`; false otherwise.
bool ReadNumber(const std::uint16_t* text, std::uint32_t units, std::uint32_t* at, std::uint16_t end,
                std::uint32_t* value) {
    std::uint64_t v = 0;
    unsigned digits = 0;
    std::uint32_t i = *at;
    for (; i < units && text[i] != end; ++i) {
        // The digit limit also keeps `v` far from overflowing its 64 bits.
        if (text[i] < '0' || text[i] > '9' || ++digits > JAVA_MARKER_NUMBER_UNITS) return false;
        v = v * 10 + (text[i] - '0');
    }
    // Running out of units means that the separator is missing. Ten digits can still exceed 32
    // bits, as 4294967296 does, hence the range test.
    if (i >= units || digits == 0 || v > 0xFFFFFFFFu) return false;
    *value = static_cast<std::uint32_t>(v);
    *at = i + 1;
    return true;
}

}  // namespace

std::uint16_t* java_marker_text(std::uint32_t target, std::uint32_t older_copy, const std::uint32_t* ids,
                                std::uint16_t count, std::uint32_t* units_out) {
    // Each number is at most 10 digits with its separator.
    const std::uint32_t most = (4u + count) * 11u;
    // The 4 covers the three leading numbers and the closing one: two ids give room for 6 * 11 =
    // 66 units.
    auto* text = static_cast<std::uint16_t*>(os_block_alloc(most * sizeof(std::uint16_t)));
    if (!text) return nullptr;
    std::uint32_t n = 0;
    n += PutNumber(text + n, target);
    text[n++] = '\n';
    n += PutNumber(text + n, older_copy);
    text[n++] = '\n';
    n += PutNumber(text + n, count);
    text[n++] = '\n';
    for (std::uint16_t i = 0; i < count; ++i) {
        n += PutNumber(text + n, ids[i]);
        text[n++] = ',';
    }
    n += PutNumber(text + n, kNoFolder);
    if (units_out) *units_out = n;
    return text;
}

bool java_marker_parse(const std::uint16_t* text, std::uint32_t units, JavaMarker* out) {
    *out = JavaMarker{kNoFolder, kNoFolder, 0, nullptr};
    if (!text) return false;
    std::uint32_t at = 0, target = 0, older = 0, count = 0;
    if (!ReadNumber(text, units, &at, '\n', &target) || !ReadNumber(text, units, &at, '\n', &older) ||
        !ReadNumber(text, units, &at, '\n', &count))
        return false;
    // Each id takes two units at least: a count beyond the text is no marker.
    if (count > 0xFFFF || count > (units - at) / 2) return false;
    std::uint32_t* ids = nullptr;
    if (count) {
        ids = static_cast<std::uint32_t*>(os_block_alloc(count * sizeof(std::uint32_t)));
        if (!ids) return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadNumber(text, units, &at, ',', &ids[i])) {
            // `*out` still holds the empty marker set at the start, so the caller never sees the
            // freed block.
            os_block_dealloc(ids);
            return false;
        }
    }
    *out = JavaMarker{target, older, static_cast<std::uint16_t>(count), ids};
    return true;
}
