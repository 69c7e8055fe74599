#include "mon_prod.h"

#include <cstdlib>
#include <cstring>

#include "SimDevice.h"

namespace {

void PutBe(std::uint8_t* p, std::uint8_t size, std::uint32_t v) {
    for (int i = size - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// ---- Production data block ----
std::uint8_t prod_block[40];

void ProdChecksum(std::uint8_t* block) {
    std::uint16_t sum = 0;
    for (int i = 0; i < 38; ++i) sum = static_cast<std::uint16_t>(sum + block[i]);
    block[38] = static_cast<std::uint8_t>(sum >> 8);
    block[39] = static_cast<std::uint8_t>(sum);
}

// The block is kept scrambled: each 8-byte unit is XORed with a running
// chaining value; the same step unscrambles it.
constexpr std::uint8_t kChain[8] = {0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x78, 0xA5, 0xC3};
std::uint8_t ScrambleStep(std::uint8_t* data, std::uint32_t length, const std::uint8_t* chain) {
    if (length == 0 || length % 8) return 0;
    for (std::uint32_t i = 0; i < length; ++i) data[i] ^= static_cast<std::uint8_t>(chain[i % 8] + i / 8);
    return 1;
}

// The emulated board's hardware identity (the energy-management ASIC's four
// identity registers).
constexpr std::uint8_t kHwIdentity[8] = {0x52, 0x37, 0x34, 0x30, 0x00, 0x01, 0x00, 0x01};

}  // namespace

// ---- Product mode and production data ----

std::uint8_t mon_product_mode_query(std::uint8_t kind) {
    switch (kind) {
        case 1: return 4;
        case 2:
        case 3: return 1;
        default: return 0;
    }
}

void mon_prod_block_set(const std::uint8_t* data38) {
    std::uint8_t plain[40];
    std::memcpy(plain, data38, 38);
    ProdChecksum(plain);
    ScrambleStep(plain, 40, kChain);
    std::memcpy(prod_block, plain, 40);
}

std::uint8_t mon_ppc_start() {
    char imei[32] = {}, serial[32] = {};
    const bool have_imei = SimPropertyGetString("ProductImei", imei, sizeof imei) == 0 && std::strlen(imei) >= 14;
    const bool have_serial = SimPropertyGetString("ProductSerial", serial, sizeof serial) == 0 && serial[0];
    if (!have_imei && !have_serial) {
        // No production data: a block whose checksum fails reads as 0xFF.
        std::memset(prod_block, 0, sizeof prod_block);
        prod_block[39] = 1;
        return 1;
    }
    std::uint8_t data[38];
    std::memset(data, 0xFF, sizeof data);
    if (have_imei) {
        // The packed IMEI (type nibble 0xA) into the identity field at 13.
        std::uint8_t packed[8];
        packed[0] = static_cast<std::uint8_t>((imei[0] - '0') << 4 | 0x0A);
        for (int i = 1; i < 7; ++i)
            packed[i] = static_cast<std::uint8_t>((imei[2 * i] - '0') << 4 | ((imei[2 * i - 1] - '0') & 0x0F));
        packed[7] = static_cast<std::uint8_t>(0xF0 | ((imei[13] - '0') & 0x0F));
        std::memcpy(data + 13, packed, 8);
    }
    if (have_serial) {
        const std::uint32_t v = static_cast<std::uint32_t>(std::strtoul(serial, nullptr, 10));
        PutBe(data + 21, 4, v);
        PutBe(data + 25, 3, v & 0xFFFFFF);
        data[28] = 0xE0;
    }
    mon_prod_block_set(data);
    return 1;
}

std::uint8_t mon_prod_block_field_read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t length) {
    if (!buffer || offset + length > 38) return 0;
    std::uint8_t work[40];
    std::memcpy(work, prod_block, 40);
    const std::uint8_t step = ScrambleStep(work, 40, kChain);
    std::uint16_t sum = 0;
    for (int i = 0; i < 38; ++i) sum = static_cast<std::uint16_t>(sum + work[i]);
    std::uint8_t result = 0;
    if (sum != (work[38] << 8 | work[39])) {
        std::memset(buffer, 0xFF, length);
    } else if (step == 1) {
        std::memcpy(buffer, work + offset, length);
        result = 1;
    }
    std::memset(work, 0xFF, sizeof work);
    return result;
}

std::uint8_t mon_prod_code_compare(const char* code) {
    if (!code) return 0;
    std::uint8_t field[5];
    if (mon_prod_block_field_read(field, 8, 5) != 1) return 0;
    for (int i = 0; i < 5; ++i) {
        if (!code[2 * i] || !code[2 * i + 1]) return 0;
        const std::uint8_t b = static_cast<std::uint8_t>(((code[2 * i] - 0x30) & 0x0F) << 4 | ((code[2 * i + 1] - 0x30) & 0x0F));
        if (b != field[i]) return 0;
    }
    return 1;
}

std::uint8_t mon_prod_identity_fetch(std::uint8_t* buffer16) {
    if (mon_prod_block_field_read(buffer16, 13, 16) != 1) std::memset(buffer16, 0xFF, 16);
    return 1;
}

void mon_prod_info_record(std::uint8_t* out22) {
    static constexpr std::uint8_t kHead[6] = {0, 0, 0xB4, 1, 1, 0};
    std::memcpy(out22, kHead, 6);
    std::memset(out22 + 6, 0, 8);
    std::memcpy(out22 + 14, kHwIdentity, 8);
}

std::uint8_t mon_prod_scramble(std::uint8_t* data, std::uint32_t length) {
    if (!data) return 0;
    return ScrambleStep(data, length, kHwIdentity);
}
