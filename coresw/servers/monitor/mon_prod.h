// The product mode query and the production data block.
#pragma once

#include <cstdint>

std::uint8_t mon_product_mode_query(std::uint8_t kind);
// Builds the production data block from the settings "ProductImei" (15
// digits, 14 taken) and "ProductSerial" (decimal); without them the block
// reads as 0xFF everywhere. The board's production-block start; answers 1.
std::uint8_t mon_ppc_start();
std::uint8_t mon_prod_block_field_read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t length);
std::uint8_t mon_prod_code_compare(const char* code);
std::uint8_t mon_prod_identity_fetch(std::uint8_t* buffer16);
// Test seam: the block from given bytes (38 data bytes; the checksum is
// computed), or with null the block of the settings.
void mon_prod_block_set(const std::uint8_t* data38);

