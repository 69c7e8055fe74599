// The versit decoders under arbitrary bytes: quoted-printable, base64 and
// its pairs, the parsed-value path of every charset (UTF-7 among them),
// UTF-8, Shift_JIS, ISO-2022-JP, the ISO-8859 columns and GSM; the
// quoted-printable and base64 encoders round-trip what they are given.
#include "versit_decode_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "versit_charset.h"
#include "versit_template.h"

namespace {

// The values are picked by the first input byte modulo DECODERS, so the count must stay last, and
// adding or moving an entry changes what saved inputs exercise.
enum Decoder : std::uint8_t {
    QP,
    BASE64,
    BASE64_PAIR,
    PARSED_VALUE,
    UTF8,
    SHIFT_JIS,
    ISO2022JP,
    EIGHT_BIT,
    GSM,
    ENCODERS,
    DECODERS,  // the count
};

// Aborts rather than asserts, so the checks also hold in a build with NDEBUG.
void check(bool holds) {
    if (!holds) std::abort();
}

// The chunk in a block of its length, with a terminator after it when
// `terminated`.
std::vector<std::uint8_t> copy(const std::uint8_t* p, std::size_t n, bool terminated) {
    std::vector<std::uint8_t> v(p, p + n);
    if (terminated) v.push_back(0);
    // push_back may have grown the block beyond the chunk. Trimming it lets a memory checker
    // notice a read just past the end, which spare capacity could hide.
    v.shrink_to_fit();
    return v;
}

void decode(std::uint8_t decoder, std::uint8_t pick, const std::uint8_t* p, std::size_t n16) {
    // Loses nothing, as the caller cuts the input to 0xFFFF bytes.
    auto n = static_cast<std::uint16_t>(n16);
    switch (decoder) {
        case QP: {
            auto v = copy(p, n, true);
            // Starts at a value the check below rejects for any shorter chunk, so a decoder that
            // forgets to set its result is caught.
            std::uint16_t out = 0xFFFF;
            check(versit_qp_decode(v.data(), n, &out) == 0);
            check(out <= n && v[out] == 0);
            break;
        }
        case BASE64: {
            auto v = copy(p, n, false);
            std::uint16_t out = versit_b64_decode(v.data(), n);
            // Four characters carry three bytes: a chunk of 10 may give at most 7.
            check(out <= n * 3u / 4u);
            // Works on what the first decoding left in the buffer, not on the original chunk.
            check(versit_b64_decode_part(v.data(), n) <= 1);
            break;
        }
        case BASE64_PAIR: {
            auto v = copy(p, n, true);
            check(versit_b64_decode_pair(v.data(), n) <= 1);
            // The decoder writes in place; a terminator must still be found within the n + 1
            // bytes, or strlen itself runs over the block.
            check(std::strlen(reinterpret_cast<char*>(v.data())) <= n);
            break;
        }
        case PARSED_VALUE: {
            auto* raw = static_cast<std::uint8_t*>(os_block_alloc(n + 1u));
            if (raw == nullptr) return;
            if (n > 0) std::memcpy(raw, p, n);
            raw[n] = 0;
            VersitProperty prop{};
            prop.raw = raw;
            prop.raw_length = n;
            prop.text_length = VERSIT_NONE;
            prop.charset = pick % 10u;
            // pick runs from 0 to 25, so the limit runs from 0 to 75 and short chunks as well as
            // cut ones occur.
            prop.maximum = static_cast<std::uint16_t>(pick * 3u);
            versit_property_values_to_ucs2(&prop);
            if (prop.text != nullptr) {
                check(prop.text_length <= prop.maximum && prop.text_length <= n);
                check(prop.text[prop.text_length] == 0);
                // The text is a block of its own, separate from raw, so both are freed.
                os_block_dealloc(prop.text);
            }
            os_block_dealloc(raw);
            break;
        }
        case UTF8: {
            auto v = copy(p, n, false);
            std::uint16_t len = 0xFFFF;
            ucs2_char* t = versit_utf8_to_ucs2(v.data(), n, &len);
            if (t != nullptr) {
                check(len <= n && t[len] == 0);
                os_block_dealloc(t);
            }
            break;
        }
        case SHIFT_JIS: {
            auto v = copy(p, n, true);
            // The sizes state the converters' bounds: at most one unit per input byte on the way
            // in, two bytes per unit on the way back, plus a terminator each.
            std::vector<ucs2_char> d(n + 1u);
            versit_sjis_to_jis16(d.data(), v.data());
            std::vector<std::uint8_t> back(2u * n + 1u);
            versit_jis16_to_sjis(back.data(), d.data());
            break;
        }
        case ISO2022JP: {
            auto v = copy(p, n, true);
            std::vector<std::uint8_t> d(n + 1u);
            versit_iso2022jp_to_sjis(d.data(), v.data());
            // Decodes again with source and target the same buffer, and has to agree with the
            // first run. It comes second because it destroys the input.
            versit_iso2022jp_to_sjis(v.data(), v.data());
            check(std::strcmp(reinterpret_cast<char*>(d.data()), reinterpret_cast<char*>(v.data())) == 0);
            break;
        }
        case EIGHT_BIT: {
            auto v = copy(p, n, false);
            std::uint32_t code = VERSIT_CS_ASCII + pick % 6u;  // 3 to 8
            ucs2_char* t = versit_8bit_decode(code, v.data(), n);
            if (t != nullptr) os_block_dealloc(t);
            // The units start as zero and the conversion may fill at most n, so d[n] remains the
            // terminator that the charset choice and the encoder below depend on, neither being
            // given a length.
            std::vector<ucs2_char> d(n + 1u);
            check(versit_8bit_to_ucs2(VERSIT_CS_ASCII + pick % 4u, v.data(), d.data(), n) <= n);
            // And back through the writers.
            std::uint8_t* bytes = versit_ucs2_encode(versit_charset_choose(d.data()), d.data());
            if (bytes != nullptr) os_block_dealloc(bytes);
            break;
        }
        case GSM: {
            auto v = copy(p, n, false);
            versit_gsm_to_latin1(v.data(), n);
            ucs2_char* t = versit_8bit_decode(VERSIT_CS_LATIN1, v.data(), n);
            if (t != nullptr) os_block_dealloc(t);
            break;
        }
        case ENCODERS: {
            std::uint8_t* enc = versit_qp_encode(p, n, pick);
            if (enc != nullptr) {
                std::size_t len = std::strlen(reinterpret_cast<char*>(enc));
                // Escaping can triple the size: 30000 bytes may become 90000, more than the
                // decoder's 16-bit length can express, so such a result is freed without the
                // comparison.
                if (len <= 0xFFFF) {
                    std::uint16_t out = 0;
                    versit_qp_decode(enc, static_cast<std::uint16_t>(len), &out);
                    // The decoder writes over its input, so enc now holds the plain bytes again.
                    // An empty chunk skips memcmp.
                    check(out == n && (n == 0 || std::memcmp(enc, p, n) == 0));
                }
                os_block_dealloc(enc);
            }
            char* b = versit_b64_encode(p, n);
            if (b != nullptr) {
                auto len = static_cast<std::uint16_t>(std::strlen(b));
                std::uint16_t out = versit_b64_decode(reinterpret_cast<std::uint8_t*>(b), len);
                check(out == n && (n == 0 || std::memcmp(b, p, n) == 0));
                os_block_dealloc(b);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Byte 0 gives decoder and variant: 23 means decoder 3, PARSED_VALUE, with pick 2. Byte 1 is the
// chunk length, 0 meaning all at once: 20 bytes with a length of 7 are decoded as 7, 7 and 6, each
// with the same decoder and pick.
int versit_decode_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::uint8_t decoder = static_cast<std::uint8_t>(data[0] % DECODERS);
    std::uint8_t pick = static_cast<std::uint8_t>(data[0] / DECODERS);
    std::size_t chunk = data[1] == 0 ? size : data[1];
    data += 2;
    size -= 2;
    if (size > 0xFFFF) size = 0xFFFF;
    // The second condition grants an input without payload one pass, so that the decoders also
    // meet a chunk of length 0.
    for (std::size_t at = 0; at < size || (at == 0 && size == 0); at += chunk) {
        std::size_t n = size - at < chunk ? size - at : chunk;
        decode(decoder, pick, data + at, n);
        if (size == 0) break;
    }
    return 0;
}
