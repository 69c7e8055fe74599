// SIR framing of IrLAP frames: BOFs, transparency and the 16-bit frame
// check sum.
#include <array>

#include "irda_sir.h"

namespace {

// Each entry is the effect of one byte on the FCS, shifted out low bit first with the reflected
// CRC-CCITT polynomial. For b = 1 the value runs 0x8408, 0x4204, 0x2102, 0x1081, 0x8C48, 0x4624,
// 0x2312, 0x1189.
constexpr std::array<std::uint16_t, 256> make_fcs_table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint16_t v = static_cast<std::uint16_t>(b);
        for (int i = 0; i < 8; ++i) v = static_cast<std::uint16_t>((v & 1) ? (v >> 1) ^ 0x8408 : v >> 1);
        t[b] = v;
    }
    return t;
}
constexpr auto kFcsTable = make_fcs_table();
static_assert(kFcsTable[1] == 0x1189 && kFcsTable[255] == 0x0F78);

// Writes one byte with transparency; returns the bytes written.
std::uint16_t put_escaped(std::uint8_t* dst, std::uint8_t byte) {
    // Escaping keeps BOF and EOF values out of the frame's body: 0xC0 becomes 0x7D 0xE0. SIR_XBOF
    // is not escaped.
    if (byte == SIR_ESC || byte == SIR_BOF || byte == SIR_EOF) {
        dst[0] = SIR_ESC;
        dst[1] = static_cast<std::uint8_t>(byte ^ 0x20);
        return 2;
    }
    dst[0] = byte;
    return 1;
}

}  // namespace

std::uint16_t sir_fcs_update(std::uint16_t fcs, std::uint8_t byte) {
    // From 0xFFFF, a byte 0x00 selects entry 255: 0x00FF ^ 0x0F78 = 0x0F87.
    return static_cast<std::uint16_t>((fcs >> 8) ^ kFcsTable[(byte ^ fcs) & 0xFF]);
}

// There is no capacity argument: dst must hold extra_bofs + 2 * length + 6 bytes, the case in
// which every data and FCS byte is escaped.
std::uint16_t sir_frame_encode(std::uint8_t extra_bofs, const std::uint8_t* src, std::uint8_t* dst,
                               std::uint16_t length) {
    std::uint16_t n = 0;
    for (unsigned i = 0; i < extra_bofs; ++i) dst[n++] = SIR_XBOF;
    dst[n++] = SIR_BOF;
    std::uint16_t fcs = SIR_FCS_INIT;
    for (std::uint16_t i = 0; i < length; ++i) {
        // The sum covers the byte before escaping, matching the decoder, which sums after removing
        // the escapes.
        fcs = sir_fcs_update(fcs, src[i]);
        n = static_cast<std::uint16_t>(n + put_escaped(dst + n, src[i]));
    }
    fcs = static_cast<std::uint16_t>(~fcs);
    n = static_cast<std::uint16_t>(n + put_escaped(dst + n, static_cast<std::uint8_t>(fcs & 0xFF)));
    n = static_cast<std::uint16_t>(n + put_escaped(dst + n, static_cast<std::uint8_t>(fcs >> 8)));
    dst[n++] = SIR_EOF;
    return n;
}

// Returns the payload length without the FCS, or 0 for a rejected frame. As the FCS is stored in
// dst too, capacity must exceed the payload by 2.
std::uint16_t sir_frame_decode(const std::uint8_t* raw, std::uint16_t capacity, std::uint8_t* dst,
                               std::uint16_t raw_length) {
    if (raw == nullptr || dst == nullptr || raw_length <= 5) return 0;
    // The first byte after the last of the leading BOFs.
    std::uint16_t i = 1;
    while (i < raw_length && !(raw[i - 1] == SIR_BOF && raw[i] != SIR_BOF)) ++i;
    // No BOF followed by another byte was found, so there is no frame.
    if (i >= raw_length) return 0;
    const std::uint16_t end = static_cast<std::uint16_t>(raw_length - 1);  // the EOF is not inspected
    std::uint16_t fcs = SIR_FCS_INIT;
    std::uint16_t n = 0;
    while (i < end) {
        std::uint8_t byte = raw[i++];
        if (byte == SIR_ESC) {
            // An escape as the last byte before the EOF has nothing to take.
            if (i >= end) return 0;
            byte = static_cast<std::uint8_t>(raw[i++] ^ 0x20);
        }
        if (n >= capacity) return 0;
        dst[n++] = byte;
        fcs = sir_fcs_update(fcs, byte);
    }
    // Summing the received FCS along with the data leaves a fixed value, so the FCS need not be
    // extracted and compared.
    if (n < 2 || fcs != SIR_FCS_GOOD) return 0;
    return static_cast<std::uint16_t>(n - 2);
}
