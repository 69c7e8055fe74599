// The product mode query and the production data block.
#pragma once

#include <cstdint>

std::uint8_t mon_product_mode_query(std::uint8_t kind);
// Builds the production data block from the settings "ProductImei" (15
// digits, 14 taken) and "ProductSerial" (decimal); without them the block
// reads as 0xFF everywhere. The identity field (offset 13, two halves of 8
// bytes, the kind in the high nibble of each half's last byte): the first
// half the packed IMEI (kind 0xF), the second the serial number (kind 0xE)
// as a 32-bit value in bytes 0..3 and its low 24 bits in bytes 4..6. The
// board's production-block start; answers 1.
std::uint8_t mon_ppc_start();
std::uint8_t mon_prod_block_field_read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t length);
std::uint8_t mon_prod_code_compare(const char* code);
std::uint8_t mon_prod_identity_fetch(std::uint8_t* buffer16);
// The info record of the info server: {0, 0, 0xB4, 1, 1, 0, 8 bytes 0, the
// 8 hardware identity bytes}.
void mon_prod_info_record(std::uint8_t* out22);
// The production block's scrambling step over a caller's buffer, chained on
// the hardware identity; the same step unscrambles. 1 when the length is a
// non-zero multiple of 8, else 0 and nothing changed.
std::uint8_t mon_prod_scramble(std::uint8_t* data, std::uint32_t length);
// Test seam: the block from given bytes (38 data bytes; the checksum is
// computed), or with null the block of the settings.
void mon_prod_block_set(const std::uint8_t* data38);

