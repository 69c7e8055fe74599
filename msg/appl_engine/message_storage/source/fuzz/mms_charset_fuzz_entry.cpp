#include "mms_charset_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "mms_charset.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const char* const kNames[] = {"US-ASCII", "iso-8859-1", "UTF-8",    "utf-8",    "ISO-10646-UCS-2", "UTF-7",
                              "UTF-16BE", "utf-16le",   "UTF-16",   "utf-16",   "KOI8-R",          ""};
constexpr std::size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// The UTF-8 size against the library's decoder, which reads the whole
// length (a 0 byte as the unit 0): the units it writes before the first 0
// byte are the ones the size counts, and the next is that byte's 0.
// Returns the decoder's units (null when the size is -1).
std::vector<ucs2_char> Decoded(const std::uint8_t* bytes, std::uint32_t length, std::int32_t size) {
    std::uint32_t span = 0;
    while (span < length && bytes[span] != 0) ++span;
    if (span == 0) {
        Check(size == 0);
        return {};
    }
    std::vector<ucs2_char> reference(static_cast<std::size_t>(length) + 1, 0xAAAA);
    const std::uint16_t written = utf8_to_ucs2(bytes, length, reference.data(), length + 1);
    if (span == length) {
        // No 0 byte: the decoder's result is the size exactly.
        if (size < 0)
            Check(size == -1 && written == UTF_ERR_TRUNCATED);
        else
            Check(written == static_cast<std::uint16_t>(size / 2));
    } else if (size >= 0) {
        // (A sequence cut after the 0 byte ends the decoder with an error.)
        Check(reference[size / 2] == 0);
    }
    return reference;
}

void CheckUtf8(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint32_t span = 0;
    while (span < length && bytes[span] != 0) ++span;
    const std::int32_t size = mms_utf8_ucs2_size(bytes, length);
    Decoded(bytes, length, size);
    // Up to the 0 byte the bytes hold, without a bound; that walk does not
    // refuse a lead byte whose sequence passes the length.
    if (span < length) Check(mms_utf8_ucs2_size(bytes, 0) >= -1);

    const std::uint32_t skip = (length > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
    const std::int32_t rest = mms_utf8_ucs2_size(bytes + skip, length - skip);
    const std::vector<ucs2_char> reference = Decoded(bytes + skip, length - skip, rest);
    ucs2_char* converted = mms_utf8_to_ucs2(bytes, length);
    if (rest < 1) {
        Check(converted == nullptr);
        return;
    }
    Check(converted != nullptr);
    Check(std::memcmp(converted, reference.data(), static_cast<std::size_t>(rest)) == 0 && converted[rest / 2] == 0);
    engine_free(converted);
}

// The bytes as UCS-2 units: the UTF-8 size and conversion against the
// library's encoder.
void CheckUcs2(const std::uint8_t* bytes, std::uint32_t length) {
    const std::uint32_t units = length / 2;
    if (units == 0) return;
    auto text = std::make_unique<ucs2_char[]>(units);  // no terminator: the bound ends it
    for (std::uint32_t i = 0; i < units; ++i) text[i] = static_cast<ucs2_char>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    const std::int32_t size = mms_ucs2_utf8_size(text.get(), units);
    std::vector<std::uint8_t> reference(static_cast<std::size_t>(units) * 3 + 1);
    const std::uint16_t written =
        ucs2_to_utf8(text.get(), units, reference.data(), static_cast<std::uint32_t>(reference.size()));
    if (size < 0) {
        Check(size == -1 && written == UTF_ERR_TRUNCATED);
    } else {
        Check(written == static_cast<std::uint16_t>(size));
    }
    std::vector<ucs2_char> terminated(text.get(), text.get() + units);
    terminated.push_back(0);
    Check(mms_ucs2_utf8_size(terminated.data(), 0) == size);

    char* converted = mms_ucs2_to_utf8(text.get(), 2 * units);
    if (size <= 0) {
        Check(converted == nullptr);
        return;
    }
    Check(converted != nullptr);
    Check(std::memcmp(converted, reference.data(), static_cast<std::size_t>(size)) == 0 && converted[size] == 0);
    engine_free(converted);
}

}  // namespace

int mms_charset_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    const std::uint8_t choice = data[0];
    ++data;
    --size;
    std::string own_name;
    const char* name = nullptr;
    if (choice < 0x80) {
        const std::size_t i = choice % (kNameCount + 1);
        name = i < kNameCount ? kNames[i] : nullptr;
    } else {
        const std::size_t n = (choice & 0x0F) < size ? (choice & 0x0F) : size;
        own_name.assign(reinterpret_cast<const char*>(data), n);
        name = own_name.c_str();
        data += n;
        size -= n;
    }
    const auto length = static_cast<std::uint32_t>(size > 0xFFFF ? 0xFFFF : size);
    if (length == 0) {
        static const std::uint8_t kNone = 0;
        Check(mms_charset_to_ucs2(name, &kNone, 0) == nullptr);
        return 0;
    }
    // Exactly the text's bytes: a read past them is the sanitizer's to see.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(length));
    if (!bytes) return 0;
    std::memcpy(bytes, data, length);

    ucs2_char* converted = mms_charset_to_ucs2(name, bytes, length);
    if (converted) {
        Check(ucs2_strlen(converted) <= length);
        engine_free(converted);
    }
    // Only the low 16 bits of the maximum count.
    Check(mms_charset_to_ucs2(name, bytes, 0x10000) == nullptr);
    CheckUtf8(bytes, length);
    CheckUcs2(bytes, length);
    std::free(bytes);
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
